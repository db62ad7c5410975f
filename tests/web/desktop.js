// A desktop window (1280 x 800, mouse): home, Play, through the prologue to level 1, and Pip's
// hint asked for with a click: its ghost jar shows on the cell of the stored solution's first move.
const h = require("./harness");
const { readLevel, cellAt, toLevelOne, Cols } = require("./level");

h.run("web desktop", async (browser, url) => {
  const page = await h.openPage(browser, h.Desktop);
  const { ms, board } = await toLevelOne(page, url);
  console.log("web desktop: navigation to the home screen's first frame took " + ms + " ms");
  const hint = await h.steadyNode(page, h.Screens + "Game//Hint", "the hint button");
  await h.tap(page, h.centre(hint));
  const ghost = await h.until(page, "Pip's hint", (q) => window.mjNodeRect(q), h.Screens + "Game//HintGhost");
  const level = readLevel(1);
  const first = level.solution[0];
  const [x, y] = cellAt(board, level.rows, first.x, first.y);
  const [gx, gy] = h.centre(ghost);
  const half = board.w / Cols / 2;
  if (Math.abs(gx - x) > half || Math.abs(gy - y) > half)
    h.fail("the hint's ghost is at (" + Math.round(gx) + ", " + Math.round(gy) + "), not on cell " + first.x + "," + first.y +
           " at (" + Math.round(x) + ", " + Math.round(y) + ")");
  await h.screenshot(page, "desktop_hint");
  h.noErrors(page, "after the hint");
});
