#pragma once
// After a won level: the restored sand picture flashes into the character's living portrait, the
// level's outro plays line by line (the trust outro when it earns the keepsake, which is recorded
// once), a new riddle clue flies onto its door's plaque, the coins just paid fly into the wallet,
// and the buttons lead on (riddle door, finale, map or next level; home).
//
// Reveal (taps ignored) -> outro lines (a tap shows the next) -> clue (taps ignored) -> buttons.
// The coins are already in the save when the screen opens; the wallet only catches the display
// up. The reveal and the line pops run on the scaled clock, the clue on the unscaled one.
// The screen is a component on the controller's full-canvas node; call Begin right after adding
// it. Main thread only.
#include <memory>
#include <vector>

#include "app/AppScreen.h"
#include "engine/Object.h"
#include "story/Story.h"

class CanvasGroup;
class Image;
class Label;
class Node;
class SandGrid;
class SandView;

class RewardScreen : public AppScreen {
 public:
  // Builds the screen for the won `level` (`coins` already granted) and starts the reveal.
  void Begin(int level, int coins);
  // The next outro line; past the last, the clue when the level lights one, else the buttons.
  void Next();
  void ShowClue(const Story::Riddle* riddle, const Story::Clue* clue);
  void ShowButtons();

  int Level() const { return level; }
  int Coins() const { return coins; }
  // What the wallet shows now, and the coins the flight throws for a win of `coins`.
  int WalletShows() const;
  static int FlightCoins(int coins);
  // The wallet after `landed` of `n` coins of `coins` have arrived, from `shown`; the saved count
  // `saved` once all have.
  static int WalletAfter(int shown, int coins, int landed, int n, int saved);

  int PointerEvents() const override;
  void OnPointerClick(const PointerEvent&) override;
  void OnDestroy() override;

  // State, read by tests and the bot.
  int level = 0;
  int coins = 0;
  int index = -1;
  bool trusted = false;
  std::vector<Story::Line> lines;
  Ref<Node> box, nameTag;
  Ref<Label> body, nameText;
  Ref<Node> buttons;
  Ref<Node> wallet;
  Ref<Label> walletText;
  int shownCoins = 0;
  bool ready = false;
  bool clueShown = false;

 private:
  void Build();
  void BuildStage(Node* safe);
  void BuildBox(Node* safe);
  void Reveal();
  void ShowLine(const Story::Line& line);
  void SetBody(const std::string& text, bool narration);
  void PopBox();
  void CoinLanded(int n);
  void ShowButtonRow();
  static std::string PlaqueText(const Story::Riddle& riddle, int lit);

  Ref<Node> stage, plaque;
  Ref<CanvasGroup> portraitGroup;
  Ref<Image> flash;
  Ref<SandView> sandView;
  Ref<Label> plaqueText;
  std::unique_ptr<SandGrid> sand;  // the picture's grains, drawn by sandView
  int landed = 0;
  int walletValue = 0;
};
