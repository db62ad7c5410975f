// A phone (390 x 844, device scale 3, touch): home, Play, through the prologue, level 1 won by
// touch drags at the jars, the reward; then a reload brings the progress and the coins back
// from IndexedDB. Screenshots of home, the level and the reward, each checked at known pixels.
const h = require("./harness");
const { toLevelOne, playSolution } = require("./level");

const SaveFile = "/data/moonlitjars_save.json";

// The save as IndexedDB holds it (what a reload finds), or null.
function storedSave(page) {
  return page.evaluate((file) => new Promise((resolve) => {
    const open = indexedDB.open("/data");
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) return resolve(null);
      const get = db.transaction(["FILE_DATA"], "readonly").objectStore("FILE_DATA").get(file);
      get.onerror = () => resolve(null);
      get.onsuccess = () => {
        const entry = get.result;
        resolve(entry && entry.contents ? JSON.parse(new TextDecoder().decode(entry.contents)) : null);
      };
    };
  }), SaveFile);
}

h.run("web phone", async (browser, url) => {
  const page = await h.openPage(browser, h.Phone);
  const { ms, board } = await toLevelOne(page, url, async (_, play) => {
    await h.screenshot(page, "phone_home");
    await h.expectPixels(page, "home", [[[play.x + play.w * 0.12, play.y + play.h / 2], h.green, "the Play button's green"]]);
  });
  console.log("web phone: navigation to the home screen's first frame took " + ms + " ms");
  await h.screenshot(page, "phone_level_1");
  // The intake row's cell under no jar at the start (column 5, row 0): pale gold.
  await h.expectPixels(page, "level 1", [
    [[board.x + board.w * (5 + 0.25) / 6, board.y + board.h * 0.25 / 4], ([r, g, b]) => r > 150 && g > 120 && b < r, "the pale gold intake row"],
  ]);
  await playSolution(page, 1);

  const title = await h.steadyNode(page, h.Screens + "Reward//Title", "the reward of level 1");
  await h.screenshot(page, "phone_reward_1");
  await h.expectPixels(page, "reward", [[[title.x + title.w * 0.2, title.y + title.h / 2], ([r, g, b]) => r > 70 && r > g + 40 && r > b + 40,
                                         "the title ribbon's red"]]);
  h.noErrors(page, "after level 1");

  const won = await h.until(page, "the win's save", async (file) => {
    const m = window.Module;
    try {
      const save = JSON.parse(m.FS.readFile(file, { encoding: "utf8" }));
      return save.level >= 2 ? save : null;
    } catch (e) {
      return null;
    }
  }, SaveFile);
  const end = Date.now() + h.Deadline;
  let stored = null;
  while (!stored || stored.level !== won.level || stored.coins !== won.coins) {
    if (Date.now() > end) h.fail("IndexedDB never held the won level: it holds " + JSON.stringify(stored && { level: stored.level, coins: stored.coins }));
    stored = await storedSave(page);
    if (!stored || stored.level !== won.level) await h.frames(page, 10);
  }

  await page.reload();
  await h.until(page, "the game's start after the reload", () => document.getElementById("cover").style.display === "none");
  await h.until(page, "the home screen after the reload", (q) => window.mjNodeRect(q), h.Screens + "Home//Play");
  const back = await page.evaluate((file) => JSON.parse(window.Module.FS.readFile(file, { encoding: "utf8" })), SaveFile);
  if (back.level !== won.level || back.coins !== won.coins)
    h.fail("after the reload the save holds level " + back.level + " and " + back.coins + " coins, not level " + won.level + " and " + won.coins);
  h.noErrors(page, "after the reload");
  console.log("web phone: level 1 won by touch; level " + back.level + " and " + back.coins + " coins came back from IndexedDB");
});
