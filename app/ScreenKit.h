#pragma once
// Pieces the shell's screens share: the safe-area root, clearing a screen to build it again, and a
// named solid button placed in one call.
#include <functional>
#include <string>

#include "engine/Math.h"

class Node;

namespace ScreenKit {

// "Safe": stretched over `screen`, then fitted to the device's safe area.
Node* SafeRoot(Node* screen);

// Takes everything a screen built off it at once (tweens killed; freed at the end of the frame),
// so it can build again at a new size.
void Clear(Node* screen);

// A solid button named `name`, placed by anchor, position and size.
Node* NamedButton(Node* parent, const std::string& name, const std::string& label, Color accent, float font,
                  Vector2 anchor, Vector2 pos, Vector2 size, std::function<void()> onClick);

}  // namespace ScreenKit
