// What the browser tests share: the served site (tools/web-serve.py on a free port of
// 127.0.0.1), Debian's headless chromium through the pinned DevTools client, the page's console
// gathered, the node probe the web build exports (where a node is on the page, in CSS pixels,
// and what its label says), touches and clicks, canvas pixels, and waits on conditions with
// generous deadlines (never on time alone). Each test script calls run(name, body) once.
const { spawn } = require("child_process");
const fs = require("fs");
const path = require("path");

const Root = path.resolve(__dirname, "../..");
const Site = process.env.MJ_WEB_SITE || path.join(Root, "build-web/site");
const Client = process.env.MJ_WEB_CLIENT || path.join(Root, "build-web/webtest/node_modules");
const Shots = process.env.MJ_WEB_SHOTS || path.join(Root, "build-web/shots");
const Deadline = 120000;  // generous: swiftshader on two loaded cores
const Skipped = 77;       // CTest's skip code: no web build outside CI

const Phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const Desktop = { width: 1280, height: 800, deviceScaleFactor: 1, isMobile: false, hasTouch: false };

const Screens = "[App]/Canvas/Screens/";

class Failure extends Error {}

function fail(message) {
  throw new Failure(message);
}

// Starts tools/web-serve.py on a free port; resolves to { url, stop }.
function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(Root, "tools/web-serve.py"), Site, "0"], { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ url: m[0], stop: () => server.kill() });
    });
    server.on("exit", (code) => reject(new Failure("the web server stopped before serving (exit " + code + ")")));
  });
}

async function launch() {
  const puppeteer = require(path.join(Client, "puppeteer-core"));
  const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-background-networking", "--disable-component-update", "--no-first-run",
                "--disable-default-apps", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args, protocolTimeout: Deadline * 2 });
}

// In the page: the probe's answer for a node query in CSS pixels ({x, y, w, h}, top-left
// origin), or null while there is no such active node (or no game yet).
function installProbe() {
  // The game's module once the probe can take `query`, else null.
  const ask = (query) => {
    const m = window.Module;
    if (!m || !m._mj_probe_find || !m.HEAPU8) return null;
    const bytes = new TextEncoder().encode(query);
    const at = m._mj_probe_query();
    m.HEAPU8.set(bytes, at);
    m.HEAPU8[at + bytes.length] = 0;
    return m;
  };
  // The text of the label on the node, or null.
  window.mjNodeText = (query) => {
    const m = ask(query);
    if (!m || !m._mj_probe_text()) return null;
    const at = m._mj_probe_query();
    return new TextDecoder().decode(m.HEAPU8.slice(at, m.HEAPU8.indexOf(0, at)));
  };
  window.mjNodeRect = (query) => {
    const m = ask(query);
    if (!m || !m._mj_probe_find()) return null;
    const r = m._mj_probe_rect() >> 2;
    const [x, y, w, h] = Array.from(m.HEAPF32.subarray(r, r + 4));
    const canvas = m.canvas;
    const box = canvas.getBoundingClientRect();
    const kx = box.width / canvas.width, ky = box.height / canvas.height;
    return { x: box.left + x * kx, y: box.top + (canvas.height - y - h) * ky, w: w * kx, h: h * ky };
  };
  // The canvas after the next frame is drawn, its region r (CSS pixels) scaled to w x h and
  // handed to read(context).
  const copyOf = (r, w, h, read) => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const canvas = window.Module.canvas;
      const box = canvas.getBoundingClientRect();
      const kx = canvas.width / box.width, ky = canvas.height / box.height;
      const copy = document.createElement("canvas");
      copy.width = w;
      copy.height = h;
      const g = copy.getContext("2d", { willReadFrequently: true });
      g.imageSmoothingEnabled = false;
      g.drawImage(canvas, (r.x - box.left) * kx, (r.y - box.top) * ky, r.w * kx, r.h * ky, 0, 0, w, h);
      resolve(read(g));
    }));
  });
  // The canvas's pixels (rgba) at points given in CSS pixels.
  window.mjPixels = (points) => {
    const canvas = window.Module.canvas;
    const box = canvas.getBoundingClientRect();
    return copyOf({ x: box.left, y: box.top, w: box.width, h: box.height }, canvas.width, canvas.height, (g) =>
      points.map(([x, y]) => Array.from(g.getImageData(Math.round((x - box.left) * canvas.width / box.width),
                                                       Math.round((y - box.top) * canvas.height / box.height), 1, 1).data)));
  };
  // Region r sampled at n x n points (rgba), to compare with another.
  window.mjRegion = (r, n) => copyOf(r, n, n, (g) => g.getImageData(0, 0, n, n).data);
}

// A page at `viewport` whose console errors, page errors and messages are gathered.
async function openPage(browser, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(installProbe);
  page.mj = { errors: [], lines: [] };
  page.on("console", (m) => {
    page.mj.lines.push(m.text());
    if (m.type() === "error") page.mj.errors.push(m.text());
  });
  page.on("pageerror", (e) => page.mj.errors.push(e.message));
  return page;
}

function noErrors(page, when) {
  if (page.mj.errors.length) fail(when + ", the page reported: " + page.mj.errors.join(" | "));
}

// Waits until fn(arg) is truthy in the page; fails saying `what` did not happen.
async function until(page, what, fn, arg, deadline = Deadline) {
  try {
    return await (await page.waitForFunction(fn, { timeout: deadline, polling: 100 }, arg)).jsonValue();
  } catch (e) {
    if (e.name !== "TimeoutError") throw e;
    fail(what + " did not happen within " + deadline / 1000 + " s" +
         (page.mj.errors.length ? "; the page reported: " + page.mj.errors.join(" | ") : ""));
  }
}

const nodeRect = (page, query) => page.evaluate((q) => window.mjNodeRect(q), query);

// The node's rectangle once it is active and has stopped moving (its entrance played): within a
// pixel of where it was a poll before, as a button that breathes stays.
function steadyNode(page, query, what) {
  return until(page, what, (q) => {
    const r = window.mjNodeRect(q);
    const last = window.mjLastRect;
    window.mjLastRect = r;
    return r && last && ["x", "y", "w", "h"].every((k) => Math.abs(r[k] - last[k]) < 1) && r;
  }, query);
}

const centre = (r) => [r.x + r.w / 2, r.y + r.h / 2];

// Two frames drawn: what the last input did has reached the game.
const frames = (page, n = 2) => page.evaluate((count) => new Promise((resolve) => {
  const step = (left) => (left ? requestAnimationFrame(() => step(left - 1)) : resolve());
  step(count);
}), n);

async function tap(page, [x, y]) {
  if (page.viewport().hasTouch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
  await frames(page);
}

// Loads the page and waits for the home screen's Play button; returns the milliseconds from
// navigation to the home screen's first frame.
async function openHome(page, url) {
  const start = Date.now();
  await page.goto(url);
  await until(page, "the game's start", () => document.getElementById("cover").style.display === "none");
  await until(page, "the home screen", (q) => window.mjNodeRect(q), Screens + "Home//Play");
  const ms = Date.now() - start;
  noErrors(page, "on the way to the home screen");
  return ms;
}

// Checks the pixels at points: [[x, y], test(rgba) -> bool, "what it should be"] each.
async function expectPixels(page, where, checks) {
  const got = await page.evaluate((points) => window.mjPixels(points), checks.map((c) => c[0]));
  checks.forEach(([at, test, what], i) => {
    if (!test(got[i])) fail(where + ": at (" + at.map(Math.round).join(", ") + ") expected " + what + ", found rgba " + got[i].join(","));
  });
}

const green = ([r, g, b]) => g > 120 && g > r + 30 && g > b + 30;

async function screenshot(page, name) {
  fs.mkdirSync(Shots, { recursive: true });
  const file = path.join(Shots, name + ".png");
  await page.screenshot({ path: file });
  return file;
}

// Runs one test: body(browser, url) against a fresh server and browser. On a failure each open
// page's screenshot is kept as failure_<n>.png beside the others.
function run(name, body) {
  if (!fs.existsSync(path.join(Site, "moonlit-jars.wasm")) || !fs.existsSync(path.join(Client, "puppeteer-core"))) {
    const message = "no web build in " + Site + " or no DevTools client (tools/web-test.sh prepares both)";
    if (process.env.CI) {
      console.error(name + ": " + message);
      process.exit(1);
    }
    console.log(name + ": skipped, " + message);
    process.exit(Skipped);
  }
  (async () => {
    const server = await serve();
    const browser = await launch();
    try {
      await body(browser, server.url);
    } catch (e) {
      const pages = await browser.pages().catch(() => []);
      for (const [i, page] of pages.entries()) await screenshot(page, "failure_" + name.replace(/\W+/g, "_") + "_" + i).catch(() => {});
      throw e;
    } finally {
      await browser.close();
      server.stop();
    }
  })().then(() => console.log(name + ": passed"), (e) => {
    console.error(name + ": " + (e instanceof Failure ? e.message : e.stack));
    process.exit(1);
  });
}

module.exports = { Deadline, Phone, Desktop, Screens, fail, openPage, noErrors, until, nodeRect, steadyNode, centre,
                   frames, tap, openHome, expectPixels, green, screenshot, run };
