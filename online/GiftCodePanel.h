#pragma once
// The gift-code entry panel: the packaged template "UI/KestrelSdkGiftCode" instantiated on a
// canvas of its own above the game's dialogs (below the toasts, which carry the answers). The
// player types a code into "OpenAnim/RedeemCodePanel/Bg" and presses "OpenAnim/ClaimBtn"; the
// code goes to GiftCodeService. While a request waits the panel cannot be closed (by
// "OpenAnim/CloseBtn" or the back key) until the service answers or gives up waiting.
// At most one panel is on show. Main thread only.
//
// The template holds the tree, the layout, the colours and the texts; what its format cannot
// say — the game's generated plate, ribbon and candy-button sprites — is added here when the
// panel is built, so the panel matches the game's other dialogs.

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

class Button;
class InputField;
class CanvasScaler;
class Image;
class Node;
enum class RedeemOutcome;

class GiftCodePanel : public Component {
 public:
  static constexpr const char* TemplatePath = "UI/KestrelSdkGiftCode";

  // The panel on show, or null.
  static inline GiftCodePanel* open = nullptr;

  // Shows the panel; nothing when one is on show. A missing template is logged ("[GiftCode] ").
  static void Open();
  // Removes the panel on show at once, busy or not (log-out).
  static void CloseIfOpen();

  // The back key while a panel is on show: the close step, and the press counts as handled for
  // this frame. Safe to call more than once a frame (the first call acts); true when a panel
  // took the press. The panel runs it from its own Update, which comes after the controller's
  // (components update in creation order), so the controller's back handling should call it
  // first and stop when it returns true.
  static bool HandleBack();
  // Frame number on which a panel took the back key (-1: never).
  static inline int BackHandledFrame = -1;

  // The found controls.
  Ref<InputField> input;
  Ref<Button> claim;
  Ref<Button> close;

  // The claim and close steps (the buttons' actions). A close pops the panel out; it is no longer
  // `open` from that moment.
  void Claim();
  void Close();
  // Input and close usable unless a request waits (and has not timed out); claim only when idle.
  void Refresh();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // No panel, nothing handled (tests).
  static void Reset();

 private:
  void Bind();
  void Dress();
  void OnFinished(RedeemOutcome outcome);
  void FocusInput();
  // Takes the panel off: no more answers, `open` forgotten, the tree destroyed — at once, or
  // after the dialogs' pop-out.
  void Remove(bool animated);
  void FitScaler();
  void FollowText();
  void KeepFocus();

  Ref<Node> caret;
  Ref<CanvasScaler> scaler;
  float templateMatch = 0;
  bool subscribed = false;
  bool closing = false;
  bool focusedLastFrame = false;
  // Left unfocused after a success; the panel does not take the focus back until it is pressed.
  bool resting = false;
  uint64_t finishedToken = 0;
  std::string shownText;
  float caretSince = 0;
  float closedAt = 0;
};
