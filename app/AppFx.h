#pragma once
// The effects the shell's own screens and dialogs play (pop in, pop out, star burst), routed to
// the effects library when it is built in; without it a pop-in is a plain scale tween, a pop-out
// ends at once and a burst plays nothing, so the game stays playable.
#include <functional>

class Node;

namespace AppFx {
void PopIn(Node* t, float delay = 0);
void PopOut(Node* t, std::function<void()> done);
void StarBurst(Node* at, int count, float radius);
}  // namespace AppFx
