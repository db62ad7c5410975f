#pragma once
// Draws one jar of the game screen's board: rounded tiles joined by bridges, the fill rising row
// by row from the bottom, the fill percentage, the colour glyph and the wax seal; animates lift,
// glide, pop, shake, thaw, restore and the hint pulse. Reads its jar from the screen's live round
// by id each frame and never changes the model.
#include <string>
#include <vector>

#include "core/Piece.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

class GameScreen;
class Image;
class Label;
class Node;

class PieceView : public Component {
 public:
  static PieceView* Create(GameScreen* game, Node* board, const Piece& piece, float cell, Color color,
                           const std::string& glyph);

  void Lift(bool on);
  void Follow(Vector2 finger, Vector2 snapped);
  void Sync();
  void Pop();
  void Shake();
  void Thaw();
  void Restore();
  void Pulse(bool on);
  Node* Ghost(Vector2 at);

  // The jar drawn (the live one of the game screen's round).
  const Piece& P() const;
  int Id() const { return id; }
  bool Lifted() const { return lifted; }
  bool Gone() const { return gone; }
  // Still on its way to its cell (a jar just dropped, a rewind): the screen counts it as activity.
  bool Gliding() const;
  Vector2 Target() const { return target; }
  Node* Ice() const { return ice.Get(); }
  Label* Pct() const { return pct.Get(); }
  Label* LockText() const { return lockText.Get(); }
  const std::vector<Ref<Image>>& Fills() const { return fills; }
  const std::vector<int>& FillRows() const { return fillRow; }

  // Places a cell-sized part: centred at (dx × cell, −dy × cell) from the jar's centre,
  // (cell − 2 × shrink) square.
  static void Place(Node* node, int dx, int dy, float cell, float shrink);

  void OnDestroy() override;

 private:
  Vector2 Home() const;
  void Build(const Piece& piece, Color color, const std::string& glyph);

  Ref<GameScreen> game;
  Ref<Node> board;
  int id = 0;
  float cell = 100;
  std::vector<Ref<Image>> fills;
  std::vector<int> fillRow;
  Ref<Label> pct;
  Ref<Label> lockText;
  Ref<Node> ice;
  int lastLock = -1;
  Vector2 target;
  bool lifted = false;
  bool gone = false;
  int lastFill = -1;
  int height = 1;
  Color bodyColour;  // the tiles' face, which the hint ghost must read on
};
