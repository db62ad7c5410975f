/*
 * Builds random jar levels for a sand picture, rates them and checks finished ones. Make tiles the
 * board, colours the tiles by the order in which Demand sees grains reach the bottom, repairs that
 * colouring, then deals out capacities and locks, without proving that the level can be won.
 * Evaluate looks for that proof with a solver, measures how often a weaker search loses, and
 * writes solution and metrics into the level. Verify replays a stored solution and names the first
 * problem. Adding, removing or reordering a random draw changes what a given seed produces.
 */
#include "solve/LevelGen.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "core/Board.h"
#include "core/Numbers.h"
#include "core/Round.h"
#include "core/SandGrid.h"
#include "solve/Solver.h"

// One per thread, so generators running in parallel do not overwrite each other's code. A success
// does not clear it: read it only after Make has returned nothing.
thread_local std::string LevelGen::LastFail;

namespace {

constexpr int32_t Cols = Balance::Cols;
constexpr int32_t FullMask = (1 << Cols) - 1;

int32_t Nearest(double v) { return static_cast<int32_t>(Numbers::Nearest(v)); }

// Indices 0..n-1 ordered by key, ties by index.
template <typename Key>
std::vector<int32_t> OrderBy(const std::vector<Key>& keys) {
  std::vector<int32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  // The stable sort is what settles ties by index; an unstable one could order equal keys
  // differently per standard library and so change the level a seed gives.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return keys[a] < keys[b]; });
  return order;
}

// A jar in the making. The row and column helpers read cells[0], so a tile must hold its start
// cell from the moment it is created.
struct Tile {
  std::vector<int32_t> cells;  // start cell first
  int32_t color = 0;
  // When the colour is wanted, as a fraction of the demand sequence: near 0 for the first grains
  // out, 1.0 for a jar coloured after the demand ran out.
  double need = 0;
  // Bit x is set when some cell of the tile's top row can stand in intake column x; filled in step
  // 13.
  int32_t mask = 0;
  int32_t MinRow() const {
    int32_t r = cells[0] / Cols;
    for (int32_t c : cells) r = std::min(r, c / Cols);
    return r;
  }
  int32_t MinCol() const {
    int32_t r = cells[0] % Cols;
    for (int32_t c : cells) r = std::min(r, c % Cols);
    return r;
  }
  int32_t MaxCol() const {
    int32_t r = cells[0] % Cols;
    for (int32_t c : cells) r = std::max(r, c % Cols);
    return r;
  }
  double AvgRow() const {
    double sum = 0;
    for (int32_t c : cells) sum += c / Cols;
    return sum / static_cast<double>(cells.size());
  }
};

std::optional<LevelData> Fail(const char* code) {
  LevelGen::LastFail = code;
  return std::nullopt;
}

}  // namespace

// Size 1 has weight 0.25 and size j has weight j, so big jars dominate. With max 3 the total is
// 5.25: size 1 comes up about 5% of the time, size 2 38% and size 3 57%. A max of 1 or less
// consumes no random number.
int32_t LevelGen::PickSize(int32_t max, SeededRandom& random) {
  if (max <= 1) return 1;
  double total = 0.25;
  for (int32_t j = 2; j <= max; ++j) total += j;
  double v = random.NextDouble() * total - 0.25;
  if (v < 0) return 1;
  for (int32_t j = 2; j <= max; ++j) {
    v -= j;
    if (v <= 0) return j;
  }
  // Reached only if rounding leaves a sliver of v after the last subtraction.
  return max;
}

// Simulates an ideal drain: each pass offers one grain per column from the bottom row, left to
// right, and then lets the sand fall. The result lists colours in the order they come out. The
// pass limit ends the loop even if some grains never reach the bottom.
std::vector<int32_t> LevelGen::Demand(const Picture& picture) {
  SandGrid g = SandGrid::FromPicture(picture);
  std::vector<int32_t> sequence;
  for (int pass = 0; pass < 100000 && g.Grains() > 0; ++pass) {
    for (int32_t x = 0; x < g.W; ++x) {
      const int32_t c = g.At(x, g.H - 1);
      if (c != 0 && g.TakeBottom(x, c, 1)) sequence.push_back(c);
    }
    g.Fall();
  }
  return sequence;
}

// Returns nothing, with the reason in LastFail, as soon as a step cannot be met; the caller has to
// try again with further random numbers. The steps depend on their order: later ones rely on what
// earlier ones established, such as each colour owning a tile.
std::optional<LevelData> LevelGen::Make(const Picture& picture, const Balance::LevelSpec& spec, SeededRandom& random) {
  const int32_t rows = spec.rows;
  const int32_t K = picture.K;
  if (rows < 2 || K < 1 || K > 9) return Fail("L76");
  const int32_t cells = Cols * rows;
  std::vector<bool> blocked(cells, false);
  LevelData level;

  // 1. The intake row stays free.
  for (int32_t x = 0; x < Cols; ++x) blocked[x] = true;

  // 2. Stones: at most one per column, in row 3 or below.
  {
    std::vector<bool> columnHasStone(Cols, false);
    int32_t placed = 0;
    // The attempt limit keeps an unreachable count from looping forever; the level then simply has
    // fewer stones.
    for (int attempt = 0; attempt < 200 && placed < spec.stones; ++attempt) {
      const int32_t col = random.Next(Cols);
      // With 8 rows this draws 3 to 7. With 3 rows or fewer it gives row 3, which the next line
      // rejects, so such a board gets no stones.
      const int32_t row = 3 + random.Next(std::max(1, rows - 3));
      if (row >= rows || columnHasStone[col] || blocked[col + Cols * row]) continue;
      blocked[col + Cols * row] = true;
      columnHasStone[col] = true;
      level.Stones.push_back(col + Cols * row);
      ++placed;
    }
  }

  // 3. Holes: free cells no jar may take.
  {
    int32_t made = 0;
    for (int attempt = 0; attempt < 200 && made < spec.holes; ++attempt) {
      // Starting at Cols skips the intake row. Holes are not stored in the level: they only keep
      // tiles out, which leaves empty room for jars to slide.
      const int32_t cell = Cols + random.Next((rows - 1) * Cols);
      if (!blocked[cell]) {
        blocked[cell] = true;
        ++made;
      }
    }
  }

  // 4-5. Tiles grown from free cells visited in a random order.
  std::vector<int32_t> owner(cells);
  // -2 is blocked, -1 still free, and 0 or more the index of the tile that owns the cell.
  for (int32_t i = 0; i < cells; ++i) owner[i] = blocked[i] ? -2 : -1;
  std::vector<Tile> tiles;
  {
    std::vector<int32_t> freeCells;
    std::vector<int64_t> keys;
    for (int32_t i = 0; i < cells; ++i) {
      if (owner[i] == -1) {
        freeCells.push_back(i);
        keys.push_back(random.Next());
      }
    }
    for (int32_t k : OrderBy(keys)) {
      const int32_t start = freeCells[k];
      if (owner[start] != -1) continue;
      // A target, not a promise: a tile boxed in by its neighbours stops growing early.
      const int32_t size = PickSize(spec.maxPiece, random);
      const int32_t id = static_cast<int32_t>(tiles.size());
      tiles.push_back(Tile{{start}});
      Tile& tile = tiles.back();
      owner[start] = id;
      while (static_cast<int32_t>(tile.cells.size()) < size) {
        std::vector<int32_t> frontier;
        for (int32_t c : tile.cells) {
          const int32_t x = c % Cols, y = c / Cols;
          // A free cell touching two cells of the tile is listed twice and so is twice as likely
          // to be picked, which favours compact shapes.
          if (x > 0 && owner[c - 1] == -1) frontier.push_back(c - 1);
          if (x < Cols - 1 && owner[c + 1] == -1) frontier.push_back(c + 1);
          if (y > 0 && owner[c - Cols] == -1) frontier.push_back(c - Cols);
          if (y < rows - 1 && owner[c + Cols] == -1) frontier.push_back(c + Cols);
        }
        if (frontier.empty()) break;
        std::vector<int32_t> flat;
        for (int32_t f : frontier) {
          const int32_t fy = f / Cols;
          const bool known = std::any_of(tile.cells.begin(), tile.cells.end(), [&](int32_t c) { return c / Cols == fy; });
          if (known) flat.push_back(f);
        }
        // Flat candidates lie in a row the tile already occupies, so a high spec.flat gives wide,
        // low jars. When there are none, no random number is drawn.
        if (!flat.empty() && random.NextDouble() < static_cast<double>(spec.flat)) frontier = std::move(flat);
        const int32_t pick = frontier[random.Next(static_cast<int32_t>(frontier.size()))];
        tile.cells.push_back(pick);
        owner[pick] = id;
      }
    }
  }
  // The check below also guarantees step 11 a donor: with more tiles than colours, some colour
  // must own at least two.
  const int32_t T = static_cast<int32_t>(tiles.size());

  // 6.
  if (T < K + 3) return Fail("L76");

  // 7. Demand and its per-colour positions.
  const std::vector<int32_t> counts = picture.ColorCounts();
  const std::vector<int32_t> D = Demand(picture);
  const int32_t n = static_cast<int32_t>(D.size());
  int32_t U = 0;
  for (const Tile& t : tiles) U += static_cast<int32_t>(t.cells.size());
  // Per colour, the ascending indices in D at which its grains come out. Index 0 stays empty
  // because colours start at 1.
  std::vector<std::vector<int32_t>> positions(K + 1);
  for (int32_t i = 0; i < n; ++i) {
    if (D[i] >= 1 && D[i] <= K) positions[D[i]].push_back(i);
  }
  // For each colour, how many of its positions are already spoken for by coloured tiles.
  std::vector<size_t> cursor(K + 1, 0);

  // 8. Depth order V.
  std::vector<int32_t> V;
  {
    std::vector<double> keys(T);
    for (int32_t t = 0; t < T; ++t) {
      const double r = random.NextDouble();
      // The top row decides, and the noise mostly shuffles tiles of similar depth: one-row tiles
      // in rows 1 and 2 get keys of 1.1 to 1.4 and 2.2 to 2.5.
      keys[t] = tiles[t].MinRow() + 0.1 * tiles[t].AvgRow() + 0.3 * r;
    }
    V = OrderBy(keys);
  }
  std::vector<int32_t> place(T);
  // The inverse of V, from tile to depth rank. Both describe where tiles lie, so they stay valid
  // when step 10 swaps colours.
  for (int32_t i = 0; i < T; ++i) place[V[i]] = i;

  // 9. The shallowest jars get the colours that reach the bottom of the sand first.
  for (int32_t t : V) {
    int32_t c = 0;
    for (int32_t k = 1; k <= K; ++k) {
      if (cursor[k] >= positions[k].size()) continue;
      // Picks the colour whose next unclaimed grain comes out earliest.
      if (c == 0 || positions[k][cursor[k]] < positions[c][cursor[c]]) c = k;
    }
    // The demand is used up, as rounding can cause, so the remaining tiles take random colours and
    // count as needed last.
    if (c == 0) {
      c = 1 + random.Next(K);
      tiles[t].need = 1.0;
    } else {
      tiles[t].need = positions[c][cursor[c]] / static_cast<double>(std::max(1, n));
    }
    tiles[t].color = c;
    // Moves the colour's cursor on by the tile's share of the grains. With 600 grains over 60
    // cells, a 3-cell tile claims 30 positions.
    const double advance = Numbers::Nearest(static_cast<double>(n) / U * static_cast<double>(tiles[t].cells.size()));
    cursor[c] = std::min(positions[c].size(), cursor[c] + static_cast<size_t>(std::max(0.0, advance)));
  }

  // 10. Scramble the order in which colours are needed.
  {
    const float x = spec.invert * static_cast<float>(T);
    // For 30 tiles and invert 0.5, m is 9 swaps and h is 3, so each tile trades with one lying 1
    // to 5 ranks deeper.
    const int32_t m = Nearest(static_cast<double>(x) * 0.6);
    const float invert6 = spec.invert * 6.0f;
    const int32_t h = Nearest(static_cast<double>(invert6));
    if (m > 0) {
      int32_t swaps = 0;
      for (int attempt = 0; attempt < 500 && swaps < m; ++attempt) {
        const int32_t i = random.Next(T);
        const int32_t p = place[i];
        const int32_t d = random.Next(h + 2);
        const int32_t q = p + d + 1;
        if (q >= T) continue;
        const int32_t j = V[q];
        // Equal colours would change nothing, so they do not count as a swap. Need travels with
        // the colour, because it tells when that colour is wanted.
        if (tiles[i].color != tiles[j].color) {
          std::swap(tiles[i].color, tiles[j].color);
          std::swap(tiles[i].need, tiles[j].need);
          ++swaps;
        }
      }
    }
  }

  // Scans afresh on each call, since the steps below keep recolouring tiles.
  auto tilesOf = [&](int32_t c) {
    std::vector<int32_t> list;
    for (int32_t t = 0; t < T; ++t) {
      if (tiles[t].color == c) list.push_back(t);
    }
    return list;
  };

  // 11. Every colour gets at least one jar.
  for (int32_t c = 1; c <= K; ++c) {
    if (!tilesOf(c).empty()) continue;
    int32_t donor = 0;
    size_t most = 0;
    for (int32_t k = 1; k <= K; ++k) {
      const size_t count = tilesOf(k).size();
      if (count > most) {
        most = count;
        donor = k;
      }
    }
    if (most < 2) return Fail("L127");
    const std::vector<int32_t> donorTiles = tilesOf(donor);
    std::vector<int64_t> keys;
    for (size_t i = 0; i < donorTiles.size(); ++i) keys.push_back(random.Next());
    // Only the colour changes; the tile keeps the need of its former colour, which steps 13 and 15
    // then use.
    tiles[donorTiles[OrderBy(keys).front()]].color = c;
  }

  // 12. Some jar right under the intake row can drain at the start.
  {
    std::set<int32_t> showing;
    // The rows at the bottom of the picture that suction reaches, limited to the picture's height.
    const int32_t suction = std::clamp(Balance::Suction, 0, picture.H);
    for (int32_t y = picture.H - suction; y < picture.H; ++y) {
      for (int32_t x = 0; x < picture.W; ++x) showing.insert(picture.Cells[x + y * picture.W]);
    }
    std::vector<int32_t> R1;
    for (int32_t t = 0; t < T; ++t) {
      if (tiles[t].MinRow() == 1) R1.push_back(t);
    }
    if (R1.empty()) return Fail("L138");
    const bool any = std::any_of(R1.begin(), R1.end(), [&](int32_t t) { return showing.count(tiles[t].color) > 0; });
    if (!any) {
      std::vector<int32_t> S;
      for (int32_t t = 0; t < T; ++t) {
        if (showing.count(tiles[t].color) > 0) S.push_back(t);
      }
      if (S.empty()) return Fail("L142");
      const int32_t a = R1[random.Next(static_cast<int32_t>(R1.size()))];
      const int32_t b = S[random.Next(static_cast<int32_t>(S.size()))];
      // Exchanging colours, rather than overwriting one, keeps the number of tiles per colour, so
      // step 11 still holds.
      std::swap(tiles[a].color, tiles[b].color);
    }
  }

  // 13. Every colour can reach every intake column.
  for (Tile& t : tiles) {
    const int32_t left = t.MinCol();
    const int32_t width = t.MaxCol() - left + 1;
    const int32_t top = t.MinRow();
    t.mask = 0;
    for (int32_t c : t.cells) {
      if (c / Cols != top) continue;
      const int32_t o = c % Cols - left;
      // The tile's left edge can stand at 0 to Cols - width, so a top cell at offset o reaches
      // columns o to o + Cols - width. On a board 6 wide, a 2-wide tile whose only top cell is the
      // right one reaches 1 to 5 and misses column 0.
      for (int32_t bit = o; bit <= o + Cols - width; ++bit) t.mask |= 1 << bit;
    }
  }
  // The intake columns that colour c reaches with its tiles together, leaving out tile `skip`; -1
  // leaves out none.
  auto coverage = [&](int32_t c, int32_t skip) {
    int32_t m = 0;
    for (int32_t t = 0; t < T; ++t) {
      if (t != skip && tiles[t].color == c) m |= tiles[t].mask;
    }
    return m;
  };
  for (int32_t c = 1; c <= K; ++c) {
    if (coverage(c, -1) == FullMask) continue;
    const std::vector<int32_t> mine = tilesOf(c);
    std::vector<int32_t> partners;
    for (int32_t u = 0; u < T; ++u) {
      // A partner reaches all columns by itself, and its own colour can spare it. Trading it away
      // therefore completes c without breaking a colour that was already covered.
      if (tiles[u].color != c && tiles[u].mask == FullMask && coverage(tiles[u].color, u) == FullMask) partners.push_back(u);
    }
    const double ref = tiles[mine.front()].need;
    // Prefers the partner wanted at nearly the same time, so the trade disturbs the order of need
    // as little as possible.
    std::stable_sort(partners.begin(), partners.end(),
                     [&](int32_t a, int32_t b) { return std::abs(tiles[a].need - ref) < std::abs(tiles[b].need - ref); });
    bool done = false;
    for (int32_t u : partners) {
      for (int32_t v : mine) {
        const int32_t old = tiles[u].color;
        // Tried in place, because coverage reads the tiles directly; the second swap undoes it
        // when either colour falls short.
        std::swap(tiles[u].color, tiles[v].color);
        if (coverage(c, -1) == FullMask && coverage(old, -1) == FullMask) {
          std::swap(tiles[u].need, tiles[v].need);
          done = true;
          break;
        }
        std::swap(tiles[u].color, tiles[v].color);
      }
      if (done) break;
    }
    if (!done) return Fail("L164");
  }

  // 14. Capacities: each colour's grains shared by cell count.
  std::vector<int32_t> cap(T, 0);
  for (int32_t c = 1; c <= K; ++c) {
    const std::vector<int32_t> mine = tilesOf(c);
    int32_t S = 0;
    for (int32_t t : mine) S += static_cast<int32_t>(tiles[t].cells.size());
    const int32_t g = c < static_cast<int32_t>(counts.size()) ? counts[c] : 0;
    int32_t remaining = g;
    const int32_t count = static_cast<int32_t>(mine.size());
    for (int32_t i = 0; i < count; ++i) {
      const int32_t t = mine[i];
      int32_t give;
      if (i == count - 1) {
        // The last jar takes the rounding remainder, so the capacities add up to exactly the
        // colour's grains, as Verify demands. 100 grains over jars of 3, 2 and 2 cells give 43, 29
        // and 28.
        give = remaining;
      } else {
        const int32_t v = Nearest(static_cast<double>(g) * static_cast<double>(tiles[t].cells.size()) / S);
        // Holds back one grain for each jar still to come. With fewer grains than jars the last
        // one is left with 0 and the level fails: 2 grains over three equal jars give 1, 1, 0.
        give = std::max(1, std::min(v, remaining - (count - i - 1)));
      }
      if (give < 1) return Fail("L179");
      remaining -= give;
      if (remaining < 0) return Fail("L179");
      cap[t] = give;
    }
  }

  // 15. Seals go to jars needed late.
  std::vector<bool> sealed(T, false);
  {
    std::vector<int32_t> late;
    for (int32_t t = 0; t < T; ++t) {
      // Jars wanted in the first 15% of the demand are not sealed.
      if (tiles[t].MinRow() > 0 && tiles[t].need >= 0.15) late.push_back(t);
    }
    std::stable_sort(late.begin(), late.end(), [&](int32_t a, int32_t b) { return tiles[a].need > tiles[b].need; });
    if (static_cast<int32_t>(late.size()) < spec.frozen) return Fail("L189");
    // Seals are drawn from the later half of the candidates, or from more if that half is too
    // small. With 10 candidates and 2 seals, any of the 5 latest may be chosen.
    const int32_t take = std::max(spec.frozen, static_cast<int32_t>(late.size()) / 2);
    std::vector<int64_t> keys;
    for (int32_t i = 0; i < take; ++i) keys.push_back(random.Next());
    const std::vector<int32_t> order = OrderBy(keys);
    for (int32_t i = 0; i < spec.frozen; ++i) sealed[late[order[i]]] = true;
  }
  // The highest lock, rising with the level: 1 at level 13, 2 at 18, 3 at 23 and 4 from 28 on. It
  // can drop to 0 or below for early levels, where the lower limit in step 16 still gives a sealed
  // jar a lock of 1.
  const int32_t ceiling = std::min(4, (spec.level - 13) / 5 + 1);

  // 16. The jars.
  for (int32_t t = 0; t < T; ++t) {
    const Tile& tile = tiles[t];
    // The anchor is the corner of the bounding box and need not be a cell of the jar; the offsets
    // from it are never negative.
    const int32_t ax = tile.MinCol();
    const int32_t ay = tile.MinRow();
    std::vector<int32_t> dx, dy;
    for (int32_t c : tile.cells) {
      dx.push_back(c % Cols - ax);
      dy.push_back(c / Cols - ay);
    }
    Piece p;
    p.Color = tile.color;
    p.X = ax;
    p.Y = ay;
    p.Cap = cap[t];
    p.SetShape(std::move(dx), std::move(dy));
    if (sealed[t]) {
      const double r = random.NextDouble();
      // Later need means a higher lock, varied by a factor of 0.6 to 1.2. With need 0.5 and
      // ceiling 4 the product is 1.2 to 2.4, so the lock is 1 or 2.
      p.Lock = std::max(1, std::min(ceiling, Nearest(tile.need * ceiling * (0.6 + 0.6 * r))));
    }
    level.Pieces.push_back(std::move(p));
  }

  // 17.
  level.Level = spec.level;
  level.Rows = rows;
  // Solution and metrics are left for Evaluate to fill in.
  return level;
}

// A weighted sum in which moves that drain count 0.25 and the others 0.1. With 4 colours, 20
// pieces, 2 stones, 8 rows, dead 0.5, macro 30, 50 moves and 1 sealed jar it is 24 + 50 + 12 + 32
// + 15 + 7.5 + 2 + 8 = 150.5.
double LevelGen::Score(int32_t colors, int32_t pieces, int32_t stones, int32_t rows, double dead, int32_t macro,
                       int32_t moves, int32_t frozen) {
  return colors * 6.0 + pieces * 2.5 + stones * 6.0 + rows * 4.0 + frozen * 8.0 + dead * 30.0 + macro * 0.25 +
         std::max(0, moves - macro) * 0.1;
}

// Reads Data, Dead, Macro and Solution, so those must be set first.
double LevelGen::Score(const Result& result, int32_t colors) {
  const LevelData& d = result.Data;
  const int32_t frozen =
      static_cast<int32_t>(std::count_if(d.Pieces.begin(), d.Pieces.end(), [](const Piece& p) { return p.Lock > 0; }));
  return Score(colors, static_cast<int32_t>(d.Pieces.size()), static_cast<int32_t>(d.Stones.size()), d.Rows,
               result.Dead, result.Macro, static_cast<int32_t>(result.Solution.size()), frozen);
}

std::string LevelGen::Result::ToString() const {
  // Without a macro count of its own, the result shows the metrics text the level already carries.
  if (Macro == 0 && !Data.Metrics.empty()) return Data.Metrics;
  return "score=" + LevelData::F(Score) + " moves=" + std::to_string(Solution.size()) +
         " macro=" + std::to_string(Macro) + " dead=" + LevelData::F(Dead) +
         " pieces=" + std::to_string(Data.Pieces.size());
}

// Counts the solution's draining moves by replaying it. WouldDrain has to be asked before the
// move, and the sand settled after it, because each answer depends on the sand the earlier steps
// left. The steps are not checked here.
int32_t LevelGen::CountMacro(const LevelData& data, const Picture& picture, const std::vector<Step>& solution) {
  Round r = Round::FromLevel(data, picture);
  int32_t sum = 0;
  for (const Step& step : solution) {
    Piece& p = r.Board.Get(step.Piece);
    if (r.WouldDrain(p, step.X, step.Y)) ++sum;
    r.Board.Move(p, step.X, step.Y);
    r.Settle(Solver::SettleTicks);
  }
  return sum;
}

// Returns nothing when no solution is found in time or too few playouts finish, and then leaves
// `data` unchanged. Both searches run against the clock, so a slower machine may reject a level
// that a faster one accepts.
std::optional<LevelGen::Result> LevelGen::Evaluate(LevelData& data, const Picture& picture, int32_t playouts,
                                                   int32_t seed) {
  const Round start = Round::FromLevel(data, picture);
  Solver solver;
  solver.Deadline = Solver::DeadlineIn(TimeLimitSeconds);
  std::optional<std::vector<Step>> solution = solver.Solve(start);
  if (!solution) return std::nullopt;

  Solver player;
  // A shallow search with a small budget stands in for a player who looks only a little ahead; its
  // share of losses becomes Dead.
  player.MaxDepth = 3;
  player.MaxStates = 800;
  player.Deadline = Solver::DeadlineIn(PlayoutSeconds);
  SeededRandom random(seed);
  int32_t counted = 0, failed = 0;
  for (int32_t i = 0; i < playouts; ++i) {
    int32_t macro = 0;
    const bool won = player.Playout(start, random, macro);
    // A playout that ends past the deadline is dropped, since its loss may come from lack of time
    // rather than from the level.
    if (player.Late()) break;
    ++counted;
    if (!won) ++failed;
  }
  // Asks for three finished playouts, or for all of them when fewer were requested.
  if (playouts > 0 && counted < std::min(3, playouts)) return std::nullopt;

  Result result;
  result.Data = data;
  result.Solution = *solution;
  result.Macro = CountMacro(data, picture, *solution);
  result.Dead = counted > 0 ? static_cast<double>(failed) / counted : 0.0;
  // Needs the fields set above, and ToString in turn needs this score. The level is copied into
  // the result a second time below so that it carries the new solution and metrics.
  result.Score = Score(result, picture.K);
  data.Solution = *solution;
  data.Metrics = result.ToString();
  result.Data = data;
  return result;
}

// Returns an empty text for a good level, otherwise the first problem found.
std::string LevelGen::Verify(const LevelData& data, const Picture& picture) {
  // Checks the board itself first, so a broken file is reported rather than crashing the replay.
  const int32_t rows = data.Rows;
  // The upper limit also bounds the size of the occupancy table.
  if (rows < 1 || rows > 4096) return "rows " + std::to_string(rows) + " out of range";
  // -1 is free, -2 a stone, otherwise the index of the piece on the cell.
  std::vector<int32_t> occ(static_cast<size_t>(Cols) * rows, -1);
  for (int32_t s : data.Stones) {
    if (s < 0 || s >= Cols * rows) return "stone " + std::to_string(s) + " outside the board";
    occ[s] = -2;
  }
  for (size_t i = 0; i < data.Pieces.size(); ++i) {
    const Piece& p = data.Pieces[i];
    if (p.Color < 1 || p.Color > picture.K) {
      return "piece " + std::to_string(i) + " has colour " + std::to_string(p.Color) + " outside 1.." +
             std::to_string(picture.K);
    }
    for (int32_t k = 0; k < p.Size(); ++k) {
      const int32_t x = p.X + p.Dx()[k], y = p.Y + p.Dy()[k];
      if (x < 0 || y < 0 || x >= Cols || y >= rows) return "piece " + std::to_string(i) + " outside the board";
      int32_t& cell = occ[x + Cols * y];
      if (cell != -1) return "piece " + std::to_string(i) + " overlaps another piece or a stone";
      cell = static_cast<int32_t>(i);
    }
  }

  Round r = Round::FromLevel(data, picture);
  // Each colour's capacities must match its grains exactly; a difference either way is reported.
  const std::vector<int32_t> debt = r.ColorDebt(picture.K);
  for (int32_t i = 1; i <= picture.K; ++i) {
    if (debt[i] != 0) return "colour " + std::to_string(i) + " capacity off by " + std::to_string(debt[i]);
  }
  r.Settle(Solver::SettleTicks);
  for (size_t i = 0; i < data.Solution.size(); ++i) {
    const Step& step = data.Solution[i];
    const std::string at = "step " + std::to_string(i) + ": ";
    if (step.Piece < 0 || step.Piece >= static_cast<int32_t>(r.Board.Pieces.size())) {
      return at + "no piece " + std::to_string(step.Piece);
    }
    Piece& p = r.Board.Get(step.Piece);
    if (!p.Alive) return at + "piece " + std::to_string(step.Piece) + " is gone";
    const std::vector<int32_t> reach = r.Board.Reachable(p);
    // Tested before flattening, because a step to column Cols in row 0 would otherwise have the
    // same index as column 0 in row 1 and could pass as reachable.
    const bool inside = step.X >= 0 && step.X < Cols && step.Y >= 0 && step.Y < rows;
    if (!inside || std::find(reach.begin(), reach.end(), step.X + Cols * step.Y) == reach.end()) {
      return at + step.ToString() + " not reachable";
    }
    r.Board.Move(p, step.X, step.Y);
    if (!r.Settle(Solver::SettleTicks)) return at + "sand never settled";
  }
  if (r.Sand.Grains() > 0) return "solution leaves " + std::to_string(r.Sand.Grains()) + " grains";
  return "";
}
