#pragma once
// The screen on which a level is played: loads the level and picture files, lays out the sand
// above the board of jars, turns touches into moves, ticks the sand at 50 ticks per second of
// real time (at most 4 a frame), plays each tick's effects, and watches for the win, for a stuck
// position and for the end of the move budget. Carries the hint and rewind items.
//
// The model changes only through Board::Move, Round::Step and Round::CopyFrom. The hint search and
// the stuck check each run as a BackgroundJob: a detached thread with its own Round clone, sharing
// only a result slot polled every frame, never joined and never cancelled. A result that lands
// after the screen is gone is never read; a stuck verdict for a position since left is dropped.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppScreen.h"
#include "app/BackgroundJob.h"
#include "core/LevelData.h"
#include "core/Picture.h"
#include "core/Round.h"
#include "core/Step.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "solve/DrainSearch.h"

class Image;
class Label;
class Node;
class PieceView;
class SandView;
struct ItemChange;

class GameScreen : public AppScreen {
 public:
  static constexpr int MaxUndo = 30;
  static constexpr float TickCap = 4;
  static constexpr int HintStates = 1500;
  static constexpr int HintBudget = 160;
  // The item buttons' top edge above the safe area's bottom (centres at 120, 170 high).
  static constexpr float ItemBarTop = 205;
  // The head-up display's depth below the safe area's top; the board card starts there.
  static constexpr float HudHeight = 190;
  // The board's cell for a safe area `safeHeight` canvas units high: the sand square and the
  // board (rows + 6 cells) fill what the head-up display, the item bar and the margins leave.
  static float CellFor(float safeHeight, int rows);

  static const std::array<Color, 2> ItemColors;
  static const std::array<std::string_view, 2> ItemIcons;
  static const std::array<std::string_view, 9> Glyphs;
  // When 1 or more every frame runs exactly that many ticks and the win effects are skipped
  // (automated play).
  static inline int TurboSteps = 0;
  // How the level and picture files are read; empty: the engine's resource loader. Tests may
  // swap it.
  static inline std::function<std::optional<std::string>(const std::string& path)> LoadText;
  // Shipped level and picture files are under 10 KB; a file far larger is not a level.
  static constexpr size_t MaxLevelFileBytes = size_t{256} << 10;
  // A level's file of `kind` ("level" or "pic": "Levels/pic_07" for level 7) through LoadText,
  // at most MaxLevelFileBytes; the reward screen reads its picture the same way.
  static std::optional<std::string> ReadLevelFile(const std::string& kind, int level);
  // How the stuck check judges a position, on its worker; empty: a DrainSearch. Tests may swap it.
  static inline std::function<DrainSearch::Outcome(const ::Round& position)> StuckSearch;

  // Loads and builds the level. A missing or malformed resource throws the parse error.
  void Begin(int level);
  void AddMoves(int n);
  // Rewinds one move, charging one rewind item unless `free`.
  void Undo(bool free);
  // Performs a move for an automated player; false unless the jar is alive and the cell is
  // reachable for it.
  bool BotMove(const Step& s);
  // The jar is alive and the cell is in its reachable set now.
  bool IsLegal(const Step& s) const;
  void UseItem(int slot);
  void RequestHint();
  // The restart button: starts the level over at once before any move, else asks first.
  void Restart();
  // Holds the round while the pause dialog is open: no ticks, no win, no checks, no hint handed
  // over; game time stands still with it, so the screen's tweens (tips, hint ghost, flying
  // grains, gliding jars) wait too. Dialogs run on real time.
  void SetPaused(bool on);
  // Looks at the position again once the board is quiet: the stuck dialog may come back.
  void RecheckStuck();

  bool Settled() const;
  Vector3 CellWorld(int x, int y) const;
  Vector2 AnchorPos(int x, int y) const { return CellPos(x, y); }
  Vector2 CellPos(int x, int y) const;
  // A board point (top-left origin) in the play area's centre-based coordinates.
  Vector2 BoardToPlay(Vector2 p) const;
  static Color Tint(Color c, float k);

  // Touch handlers; positions in canvas units from the board's bottom-left corner, y up. The
  // board's touch pad calls them; the pointer event a component gets stays the base's no-op.
  void OnDown(Vector2 pos);
  using Component::OnDrag;
  void OnDrag(Vector2 pos);
  void OnUp();

  int Level = 0;
  std::optional<::Round> R;
  LevelData Data;
  bool Finished = false;

  float Progress() const;
  int MovesLeft() const;
  int MovesBought() const { return movesBought; }
  float Cell() const { return cell; }
  bool Busy() const;
  bool HintRunning() const { return hintJob.Running(); }
  bool StuckRunning() const { return stuckJob.Running(); }
  const std::vector<Step>& Moves() const { return moves; }
  size_t UndoDepth() const { return undo.size(); }
  bool Diverged() const { return diverged; }
  bool OutShown() const { return outShown; }
  bool StuckShown() const { return stuckShown; }
  float IdleFor() const { return idleFor; }
  int Total() const { return total; }
  PieceView* ViewOf(int id) const;
  SandView* Sand() const;
  Node* HintMark() const { return hintMark.Get(); }
  Node* Tutorial() const { return tutorial.Get(); }
  Node* BoardNode() const { return boardRt.Get(); }
  Node* PlayNode() const { return play.Get(); }
  int GrantedCoins() const { return granted; }
  // Whether the moves made so far still follow the level's stored solution.
  bool OnTrack() const;

  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Relayout() override;

 private:
  // Lays the level out and shows the first-time tips.
  void Build();
  // Everything on the screen, sized from the safe area now.
  void Layout();
  void BuildHud(Node* safe);
  void BuildItemBar(Node* safe);
  void ShowTutorial();
  void ShowSealTip();
  void HideTutorial();
  // Places a tip plate of the play area (tutorial bubble, seal tip) where it covers no control;
  // slot 1 is the next free place after slot 0's.
  void PlaceTip(Node* tip, Vector2 size, int slot);
  void RefreshCounts();
  void ApplyMove(int jar, int x, int y);
  // Puts the dragged jar down without a move and takes its drain marks away.
  void EndDrag();
  // Marks, in the dragged jar's colour, the intake cells where it would drain now.
  void ShowDrainMarks();
  void UpdateDrainMarks();
  void TickEffects();
  void Win();
  // Takes a finished stuck check's verdict and starts a due one once the board has been quiet.
  void StuckCheck();
  void SpendHint(const Step& s);
  // Shows a hint's move: the jar pulses, a ghost waits on its cell.
  void MarkHint(const Step& s);
  void ClearHint();
  void UpdateHud();
  bool AnyJarGliding() const;
  Vector2 BoardPos(Vector2 p) const;

  Picture pic;
  int total = 0;
  Ref<Node> play, boardRt;
  Ref<SandView> sandView;
  float cell = 100;
  std::map<int, Ref<PieceView>> views;
  std::vector<::Round> undo;
  std::vector<Step> moves;
  bool diverged = false;
  float accum = 0;
  float idleFor = 0;
  bool checkStuck = false;
  bool stuckShown = false;
  int moveLimit = 0;
  int extraMoves = 0;
  int movesBought = 0;
  bool outShown = false;
  bool paused = false;
  float timeScaleBeforePause = 1;
  Ref<Label> movesText;
  Ref<Image> movesPill;
  Ref<Node> progressFill;
  Ref<Label> progressText;
  std::array<Ref<Label>, 2> itemCounts;
  std::array<Ref<Node>, 2> itemButtons;
  Ref<Label> walletCoins;
  Ref<Node> hintMark;
  std::optional<Step> hintShown;
  Ref<Node> tutorial;
  BackgroundJob<std::optional<Step>> hintJob;
  BackgroundJob<DrainSearch::Outcome> stuckJob;
  std::optional<::Round> stuckPosition;  // the position the running stuck check judges
  Ref<PieceView> dragging;
  Ref<Node> drainMarks;
  std::set<int> reach;
  std::vector<int> reachOrder;
  Vector2 grabOffset;
  int dragTarget = 0;
  int granted = 0;
  Event<const ItemChange&>::Token inventoryToken = 0;
  bool subscribed = false;
};
