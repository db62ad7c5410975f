#pragma once
// The backdrop behind every screen: a night-sky gradient (the home screen's is a little deeper).
// A stand-in for the castle scenery with its silhouettes and ambience.
class Node;

namespace Scenery {
// Creates "Scenery" stretched as the first child of `screen`; returns it.
Node* Build(Node* screen, bool home);
}
