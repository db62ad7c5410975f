#pragma once
// Keys and pointers as the back-end reports them. Key states are latched per frame
// (GetKeyDown is true on the one frame the key went down). Pointer actions are queued and routed
// to the interface by the frame loop (see EventSystem). Positions are window pixels, origin
// bottom-left, y up. Letter keys follow the keyboard layout (the letter printed on the key);
// Ctrl is either control key. Text editing (typed text, Backspace, Ctrl+V) is also kept as one
// ordered list per frame, key repeats included, so fast typing loses nothing.

#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

enum class Key { Escape, F11, Return, Backspace, Left, Right, Up, Down, Space, Ctrl, H, V, Z, Count };

// One step of text editing, in the order the keyboard produced it.
struct TextEdit {
  enum class Kind { Type, Erase, Paste };
  Kind kind = Kind::Type;
  std::string text;  // what was typed (Type only)
};

enum class PointerAction { Down, Move, Up, Scroll };

struct PointerInput {
  PointerAction action = PointerAction::Down;
  Vector2 position;
  int pointerId = 0;
  Vector2 scrollDelta;  // wheel steps, y up
};

class Input {
 public:
  static bool GetKeyDown(Key key) { return down[static_cast<int>(key)]; }
  static bool GetKey(Key key) { return held[static_cast<int>(key)]; }
  static bool GetKeyUp(Key key) { return up[static_cast<int>(key)]; }
  // The device back key (Escape on desktop) went down this frame.
  static bool BackPressed() { return GetKeyDown(Key::Escape); }
  static Vector2 mousePosition() { return mouse; }

  // Back-end side. A repeat (a held key's auto-repeat) changes no key state; it only adds its
  // text edit: Backspace erases, V with Ctrl held pastes.
  static void FeedKey(Key key, bool pressed, bool repeat = false);
  static void QueuePointer(const PointerInput& p);
  // A mouse wheel turned by `notches` (fractions from smooth wheels and touchpads; y up = away
  // from the user) with the pointer at `screen`: queued as WheelStepsPerNotch wheel steps each,
  // the usual three lines a desktop scrolls per notch.
  static void QueueWheel(Vector2 screen, Vector2 notches);
  static constexpr float WheelStepsPerNotch = 3;
  static void QueueText(const std::string& utf8);
  // A paste the host saw without a key (a browser's paste event: its menu, a phone's paste):
  // pastes the clipboard like Ctrl+V.
  static void QueuePaste() { edits.push_back({TextEdit::Kind::Paste, {}}); }
  // The text edits since the last frame, in order (for the focused input field).
  static const std::vector<TextEdit>& TextEdits() { return frameEdits; }

  // The platform's clipboard text ("" when empty or unavailable). Each back-end provides the
  // source: SDL's clipboard on desktop, a web host its own, the headless back-end a test's text.
  static std::string ClipboardText() { return clipboard ? clipboard() : std::string(); }
  static void SetClipboardSource(std::function<std::string()> source) { clipboard = std::move(source); }

  static void Reset();

 private:
  friend class Engine;
  static void BeginFrame();  // latches queued key changes into this frame's states
  static inline bool down[static_cast<int>(Key::Count)] = {};
  static inline bool up[static_cast<int>(Key::Count)] = {};
  static inline bool held[static_cast<int>(Key::Count)] = {};
  static inline bool pendingDown[static_cast<int>(Key::Count)] = {};
  static inline bool pendingUp[static_cast<int>(Key::Count)] = {};
  static inline std::vector<PointerInput> pointerQueue;
  static inline std::vector<TextEdit> edits, frameEdits;
  static inline bool ctrlLive = false;  // a control key is down right now, not as of the frame's start
  static inline std::function<std::string()> clipboard;
  static inline Vector2 mouse;
};
