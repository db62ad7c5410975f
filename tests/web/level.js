// Reaching level 1 and playing a level as a player does: Play tapped on the home screen, the
// prologue tapped through, then the level's stored solution, each jar dragged by one pointer from
// its anchor cell to the step's cell where the board is on the page, the next drag only once the
// sand has come to rest. The board is found through the node probe; the jars are followed from
// the level file, since a jar moves only when dragged.
const fs = require("fs");
const path = require("path");
const h = require("./harness");

const Cols = 6;
const Board = h.Screens + "Game//Board";

function readLevel(n) {
  const file = path.join(__dirname, "../../Assets/Resources/Levels", "level_" + String(n).padStart(2, "0") + ".txt");
  const level = { rows: 0, jars: [], solution: [] };
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const [key, ...rest] = line.trim().split(/\s+/);
    if (key === "rows") level.rows = Number(rest[0]);
    if (key === "piece") level.jars.push({ x: Number(rest[1]), y: Number(rest[2]) });
    if (key === "solution") {
      level.solution = rest.map((s) => {
        const [jar, x, y] = s.split(/[:,]/).map(Number);
        return { jar, x, y };
      });
    }
  }
  return level;
}

// The centre of board cell (x, y), row 0 at the top, in CSS pixels.
function cellAt(board, rows, x, y) {
  return [board.x + (x + 0.5) * board.w / Cols, board.y + (y + 0.5) * board.h / rows];
}

// Drags with the mouse or one finger, in a few moves, a frame apart.
async function drag(page, from, to) {
  const touch = page.viewport().hasTouch;
  const steps = 6;
  if (touch) await page.touchscreen.touchStart(...from);
  else {
    await page.mouse.move(...from);
    await page.mouse.down();
  }
  await h.frames(page);
  for (let i = 1; i <= steps; i++) {
    const at = [from[0] + (to[0] - from[0]) * i / steps, from[1] + (to[1] - from[1]) * i / steps];
    if (touch) await page.touchscreen.touchMove(...at);
    else await page.mouse.move(...at);
    await h.frames(page, 1);
  }
  if (touch) await page.touchscreen.touchEnd();
  else await page.mouse.up();
  await h.frames(page);
}

// At rest: no grain in flight, the jars still, and no grain of the sand moved over four frames,
// twice running. The sand is sampled once a grain (90 x 90); a drifting mote's faint glow is
// not a grain moving, a grain is a strong change.
function atRest(page, jars) {
  return h.until(page, "the sand coming to rest", async (q) => {
    const still = () => !window.mjNodeRect(q.grain) && window.mjNodeRect(q.sand);
    const jars = () => JSON.stringify(q.jars.map((j) => window.mjNodeRect(j)));
    const picture = () => window.mjRegion(window.mjNodeRect(q.sand), 90);
    const moved = (a, b) => {
      for (let i = 0; i < a.length; i += 4)
        if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2])) > 48) return true;
      return false;
    };
    if (!still()) return false;
    const placed = jars();
    let last = await picture();
    for (let round = 0; round < 2; round++) {
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const now = await picture();
      if (!still() || placed !== jars() || moved(last, now)) return false;
      last = now;
    }
    return true;
  }, { grain: h.Screens + "Game//Grain", sand: h.Screens + "Game//Sand", jars: jars.map((_, i) => h.Screens + "Game//Piece" + i) },
  5 * h.Deadline);  // on two cores a phone's frames are few, and the sand's ticks per frame capped
}

// Taps through the story until the game board is up, answering any choice with its first option.
async function throughStory(page) {
  await h.until(page, "the prologue", (q) => window.mjNodeRect(q), h.Screens + "Story//Box");
  const end = Date.now() + h.Deadline;
  while (!(await h.nodeRect(page, Board))) {
    if (Date.now() > end) h.fail("the prologue did not lead to level 1 within " + h.Deadline / 1000 + " s");
    const target = (await h.nodeRect(page, h.Screens + "Story//Choice0")) || (await h.nodeRect(page, h.Screens + "Story/Safe/Box"));
    if (target) await h.tap(page, h.centre(target));
    await h.frames(page, 6);
  }
}

// From a fresh page to level 1's board (its rectangle): the home screen, Play, the prologue.
// atHome(page, playRect) looks at the home screen first. Returns { ms, board }, ms from the
// navigation to the home screen's first frame.
async function toLevelOne(page, url, atHome) {
  const ms = await h.openHome(page, url);
  const play = await h.steadyNode(page, h.Screens + "Home//Play", "the Play button settling");
  if (atHome) await atHome(page, play);
  await h.tap(page, h.centre(play));
  await throughStory(page);
  return { ms, board: await h.steadyNode(page, Board, "the board of level 1") };
}

// Plays level n's stored solution on the open game screen.
async function playSolution(page, n) {
  const level = readLevel(n);
  const board = await h.steadyNode(page, Board, "the game board of level " + n);
  for (const [i, step] of level.solution.entries()) {
    await atRest(page, level.jars);
    const jar = level.jars[step.jar];
    await drag(page, cellAt(board, level.rows, jar.x, jar.y), cellAt(board, level.rows, step.x, step.y));
    // The jar glides to the step's cell, or the move was not taken.
    const want = cellAt(board, level.rows, step.x, step.y);
    await h.until(page, "move " + (i + 1) + " of level " + n + " (jar " + step.jar + " to " + step.x + "," + step.y + ")",
                  (q) => {
                    const r = window.mjNodeRect(q.jar);
                    return !r || (Math.abs(r.x + r.w / 2 - q.want[0]) < q.half && Math.abs(r.y + r.h / 2 - q.want[1]) < q.half);
                  }, { jar: h.Screens + "Game//Piece" + step.jar, want, half: board.w / Cols / 2 });
    jar.x = step.x;
    jar.y = step.y;
  }
}

module.exports = { readLevel, cellAt, toLevelOne, playSolution, Board, Cols };
