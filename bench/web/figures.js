// The browser's figures for tools/web-bench.sh, in headless chromium, each measured inside the
// page: the time from navigation to the first frame that shows the home screen (its Play
// button's green, phone viewport), the cost of each frame's work from the bot's start to its win
// of level 1 at a player's pace (four sand ticks per frame, the most a player's frame steps: the jars drain after every move), and
// the hint benchmark's line. Usage: figures.js URL   (the site, with hint.html beside the game)
const puppeteer = require("puppeteer-core");

const DeadlineMs = 240000;

// Runs in the page before its scripts: times every animation-frame callback (the game's frame:
// events, the engine's step, drawing) while the bot plays level 1, notes when the Play button's
// green first shows, and asks the bot for the game's tick cap per frame.
function instrument() {
  window.mjFrames = [];
  window.mjGaps = [];  // from one frame's start to the next: what the player sees, compositing included
  let previous = null;
  window.mjHomeAt = null;
  let counting = false;
  const log = console.log.bind(console);
  console.log = (text, ...rest) => {
    if (/^Autoplay: a fresh save/.test(text)) counting = true;
    if (/^Level +1 won/.test(text)) counting = false;
    log(text, ...rest);
  };
  const raf = window.requestAnimationFrame.bind(window);
  const probe = document.createElement("canvas");
  probe.width = probe.height = 1;
  const g = probe.getContext("2d", { willReadFrequently: true });
  const homeShows = () => {
    const c = document.getElementById("canvas");
    if (!c || c.width < 2) return false;
    g.drawImage(c, Math.round(c.width * 0.28), Math.round(c.height * 0.8), 1, 1, 0, 0, 1, 1);
    const [r, gr, b] = g.getImageData(0, 0, 1, 1).data;
    return gr > 150 && gr > r + 40 && gr > b + 40;
  };
  window.requestAnimationFrame = (callback) => raf((t) => {
    const start = performance.now();
    callback(t);
    if (counting) {
      window.mjFrames.push(performance.now() - start);
      if (previous !== null) window.mjGaps.push(start - previous);
    }
    previous = start;
    if (window.mjHomeAt === null && window.mjCountHome && homeShows()) window.mjHomeAt = performance.now();
  });
  let module;
  Object.defineProperty(window, "Module", {
    configurable: true,
    get: () => module,
    set: (m) => {
      if (m && Array.isArray(m.arguments) && m.arguments.includes("--autoplay")) m.arguments.push("--turbo", "4");
      module = m;
    },
  });
}

async function waitFor(page, test, what) {
  const end = Date.now() + DeadlineMs;
  while (!(await test())) {
    if (Date.now() > end) throw new Error("timed out waiting for " + what + (page.mjLines ? "; the page said: " + page.mjLines.slice(0, 8).join(" | ") : ""));
    await new Promise((r) => setTimeout(r, 100));
  }
}

function spread(list) {
  const s = [...list].sort((a, b) => a - b);
  return { n: s.length, median: s[Math.floor(s.length / 2)], p99: s[Math.min(s.length - 1, Math.floor(s.length * 0.99))] };
}

async function open(browser, url, viewport, lines) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(instrument);
  page.mjLines = lines;
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("page error: " + e.message));
  await page.goto(url);
  return page;
}

async function main() {
  const url = process.argv[2];
  const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-default-apps", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args, protocolTimeout: DeadlineMs });
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  try {
    // A fresh profile: nothing cached, so this is a first load.
    let lines = [];
    let page = await open(browser, url, phone, lines);
    await page.evaluate(() => { window.mjCountHome = true; });
    await waitFor(page, () => page.evaluate(() => window.mjHomeAt !== null), "the home screen");
    const home = await page.evaluate(() => window.mjHomeAt);
    console.log(`first frame of the home screen: ${(home / 1000).toFixed(2)} s after navigation (target under 3 s)`);
    await page.close();

    lines = [];
    page = await open(browser, url + "?autoplay-until=1", phone, lines);
    await waitFor(page, async () => lines.some((l) => /^Level +1 won/.test(l)), "the bot's win of level 1");
    const f = spread(await page.evaluate(() => window.mjFrames));
    const gap = spread(await page.evaluate(() => window.mjGaps));
    console.log(`a frame while the bot plays level 1 at four ticks per frame: median ${f.median.toFixed(2)} ms, ` +
                `p99 ${f.p99.toFixed(2)} ms over ${f.n} frames; from frame to frame median ${gap.median.toFixed(1)} ms, ` +
                `p99 ${gap.p99.toFixed(1)} ms (${lines.find((l) => /^Level +1 won/.test(l))})`);
    await page.close();

    lines = [];
    page = await open(browser, url + "hint.html", { width: 800, height: 600 }, lines);
    await waitFor(page, async () => lines.some((l) => /^hint bench: (positions|no )/.test(l)), "the hint benchmark");
    console.log(lines.find((l) => /^hint bench: /.test(l)));
    const errors = lines.filter((l) => /^page error/.test(l));
    if (errors.length) throw new Error(errors.join("; "));
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error("web bench: " + e.message);
  process.exit(1);
});
