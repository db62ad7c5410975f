// What a player sees when the game cannot run: a download of the game's files that fails, and
// a browser without WebGL 2, each show the page's own message over the canvas, never a blank page.
const h = require("./harness");

// The cover's message once the page has given up, or a failure saying what it showed.
async function messageShown(page, what) {
  return h.until(page, what + " showing the page's message", () => {
    const cover = document.getElementById("cover");
    return cover.classList.contains("failed") && getComputedStyle(cover).display !== "none" &&
           document.getElementById("message").textContent;
  });
}

// Fails every request for the game's file ending in `ending`.
const failing = (ending) => async (page) => {
  await page.setRequestInterception(true);
  page.on("request", (r) => (new URL(r.url()).pathname.endsWith(ending) ? r.abort("failed") : r.continue()));
};

const cases = [
  { what: "a failed download of the game's data", expect: /did not download/, prepare: failing(".data") },
  { what: "a failed download of the game's code", expect: /did not download/, prepare: failing(".wasm") },
  {
    what: "a browser without WebGL",
    expect: /needs WebGL 2/,
    prepare: (page) => page.evaluateOnNewDocument(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return /webgl/.test(type) ? null : getContext.call(this, type, ...rest);
      };
    }),
  },
];

h.run("web failures", async (browser, url) => {
  for (const c of cases) {
    const page = await h.openPage(browser, h.Phone);
    await c.prepare(page);
    await page.goto(url);
    const text = await messageShown(page, c.what);
    if (!c.expect.test(text)) h.fail(c.what + " showed \"" + text + "\", expected a message matching " + c.expect);
    console.log("web failures: " + c.what + ": \"" + text + "\"");
    await page.close();
  }
});
