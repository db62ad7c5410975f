// Loads the served web build at a phone's viewport (390 x 844, device scale 3, touch) in
// headless chromium and waits for the home screen: the game's start-up reported ready, no page
// error, and the Play button's green where the home screen puts it. Usage: smoke.js URL SHOT.png
const puppeteer = require("puppeteer-core");

const DeadlineMs = 90000;  // generous: swiftshader on a loaded machine

async function main() {
  const [url, shot] = process.argv.slice(2);
  const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-background-networking", "--disable-component-update", "--no-first-run",
                "--disable-default-apps", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
  const errors = [];
  let ready = false;
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    page.on("console", (m) => {
      if (m.text().includes("[Boot] ready")) ready = true;
      if (m.type() === "error") errors.push(m.text());
    });
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(url);
    const end = Date.now() + DeadlineMs;
    while (!ready && errors.length === 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 250));
    if (errors.length) throw new Error("the page reported: " + errors.join("; "));
    if (!ready) throw new Error("the game did not report ready in time");
    // A few frames more, so the home screen has drawn and its intro has settled.
    await page.waitForFunction(() => document.getElementById("cover").style.display === "none", { timeout: DeadlineMs });
    await new Promise((r) => setTimeout(r, 3000));
    await page.screenshot({ path: shot });
    // The Play button: green, left of its label in the lower fifth of the screen.
    const pixel = await page.evaluate(() => new Promise((resolve) => {
      const canvas = document.getElementById("canvas");
      requestAnimationFrame(() => {
        const copy = document.createElement("canvas");
        copy.width = canvas.width;
        copy.height = canvas.height;
        const g = copy.getContext("2d");
        g.drawImage(canvas, 0, 0);
        resolve(Array.from(g.getImageData(Math.round(canvas.width * 0.28), Math.round(canvas.height * 0.8), 1, 1).data));
      });
    }));
    const [r, g, b] = pixel;
    if (!(g > 150 && g > r + 40 && g > b + 40)) throw new Error("no green Play button where expected: rgba " + pixel.join(","));
    console.log("web smoke: the home screen is up at a phone's viewport; screenshot " + shot);
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error("web smoke: " + e.message);
  process.exit(1);
});
