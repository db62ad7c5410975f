#pragma once
// The frame every dialog shares: a dim backdrop that swallows touches, a dark gold-framed plate
// ("Body") with a ribbon title, an optional close button, pop-in and pop-out, and one global
// stack that says whether a dialog is open and which is on top. Dialogs live under the
// controller's "Modals" layer. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

class Image;
class Node;

class Modal : public Component {
 public:
  static Modal* Open(const std::string& title, Color accent, Vector2 size, bool dismissable = true);
  // The top dialog, or null.
  static Modal* Top();
  static size_t Count();
  // Removes every dialog at once; their OnDispose runs, their OnClose never does.
  static void CloseAll();
  // Fits every open dialog's frame into the safe area again (the window changed size).
  static void FitAll();
  // Canvas units kept clear between a frame and the safe area's edges.
  static constexpr float Margin = 12;

  // The back key: closes when dismissable.
  void Back();
  // Animated close; a second call is ignored.
  void Close();
  bool Closing() const { return closing; }

  Node* Body() const { return body.Get(); }
  bool Dismissable = true;
  std::function<void()> OnClose;
  std::function<void()> OnDispose;

  void OnDestroy() override;

  static void Reset();

 private:
  void Dispose();
  // Centres the frame (the body with its ribbon and close button) in the safe area, scaled down
  // when it would not fit there.
  void Fit();
  static inline std::vector<Ref<Modal>> stack;
  Ref<Node> body;
  Ref<Image> dim;
  bool closing = false;
};
