#pragma once
// The game's logo, shared by the boot and home screens: the art picture "logo" when it exists,
// else the drawn form — the "MOONLIT" title in gold with its gradient over a ruby "JARS" ribbon.
// The boot screen centres it above the status line; the home screen hangs it from the top edge,
// where the drawn title breathes.
#include <string_view>

class Node;

namespace Logo {

inline constexpr std::string_view Title = "MOONLIT";
inline constexpr std::string_view Ribbon = "JARS";

// Builds the logo under `parent` (the screen's safe area), placed for the home screen when `home`
// is set, else for the boot screen. Returns the picture ("Logo") or the title's node.
Node* Build(Node* parent, bool home);

}  // namespace Logo
