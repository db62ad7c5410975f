#pragma once
// The riddle doors' two dialogs. The door panel shows a riddle's inscription and clues and takes
// the answer: the options in a fixed order per riddle (a Fisher-Yates shuffle on the seeded
// generator, seed id x 7919 + 17), planted answers sealed in wax late in the game, a taunt for a
// planted pick, a toast for any other wrong pick, and for the right one the reveal, a pause of
// OpenDelay unscaled seconds and "Open the Door!", which hands the riddle to AfterRiddle. The
// journal lists every door with its progress and opens at the page that wants attention.
//
// The panel keeps no state between openings: it reads the story and the save afresh and writes
// only SaveData::riddlesSolved. The dialog frame and the controller's after-riddle step belong to
// the controller, which sets the two hooks at start-up. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "story/Story.h"

class Label;
class Node;

class RiddlePanel {
 public:
  static constexpr float OpenDelay = 0.9f;
  static constexpr int SeedMul = 7919, SeedAdd = 17;
  // Door panels with more clues than fit: the answers end ClueFitBottom below the body's top and
  // the rows share the ClueBand units below ClueBandTop.
  static constexpr float ClueFitBottom = 1520, ClueBandTop = -452, ClueBand = 508;

  // A narrow handle on one open dialog frame.
  struct Dialog {
    Ref<Node> root;  // the dialog's own node; the panel names it
    Ref<Node> body;  // the plate the content goes on
    std::function<void()> close;                // the frame's animated close
    std::function<void(bool)> setDismissable;  // whether the back key may close it

    Node* Body() const { return body.Get(); }
    bool Alive() const { return root.Alive(); }
    void Close() const {
      if (close) close();
    }
    void SetDismissable(bool on) const {
      if (setDismissable) setDismissable(on);
    }
  };
  using DialogPtr = std::shared_ptr<Dialog>;

  // Opens a dialog frame (title ribbon, accent, size, close button when dismissable); null when
  // none can be opened. Unset: the panels open nothing.
  static inline std::function<DialogPtr(const std::string& title, Color accent, Vector2 size, bool dismissable)>
      OpenDialog;
  // The controller's step after a door was opened by "Open the Door!".
  static inline std::function<void(const Story::Riddle*)> AfterRiddle;

  // The room's name, or "Riddle " + id when it has none.
  static std::string RoomName(const Story::Riddle& riddle);
  // The door panel, named "Riddle " + id; null for no riddle or no frame.
  static DialogPtr Open(const Story::Riddle* riddle);
  // One clue row (880 x 116) at (x, y) from the body's top centre; returns its node.
  static Node* ClueRow(Node* body, const Story::Clue& clue, float x, float y);
  static void Answers(const DialogPtr& dialog, Node* area, const Story::Riddle* riddle);
  // The right answer was picked (`at`: its button).
  static void Solve(const DialogPtr& dialog, Node* area, const Story::Riddle* riddle, Node* at);
  // The opened-door view in `area`.
  static void Solved(Node* area, const Story::Riddle* riddle);
  // The riddle journal, named "Journal"; null without a frame.
  static DialogPtr Journal();

  // The option indexes in the order the door shows them; the same on every opening and device.
  static std::vector<int> Order(const Story::Riddle& riddle);

  // Journal: whether a page shows its riddle, how tall it is, and where the view opens.
  static bool Revealed(const Story::Riddle& riddle);
  static float PageHeight(const Story::Riddle& riddle);
  static float JournalOffset();

  // The speech bubble a planted pick raises over the inscription; owned by one door panel.
  class TauntBubble {
   public:
    explicit TauntBubble(Node* parent);
    void Show(const Story::Line& line);
    void Hide();

    Ref<Node> root;  // the bubble plate "Taunt"
    Ref<Node> tag;   // the speaker ribbon
    Ref<Label> text;
  };

  // Forgets both hooks (tests).
  static void Reset();
};
