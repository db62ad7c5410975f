#pragma once
// The desktop's keyboard shortcuts on the game screen: Ctrl+Z presses the Rewind item button and
// H the Pip's Hint button, exactly as a click would (so an empty slot opens the buy-item dialog).
// They act only while the game screen is current, no dialog or gift-code panel is open and no
// pointer is held down (a jar may be in the player's hand). The controller polls them each
// frame, after the back key.

class App;

namespace Shortcuts {
void Poll(App& app);
}  // namespace Shortcuts
