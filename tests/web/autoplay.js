// ?autoplay-until=3: the bot plays a fresh save in the browser through the real screens until
// level 3 is won, with no error in the console.
const h = require("./harness");

h.run("web autoplay", async (browser, url) => {
  const page = await h.openPage(browser, h.Desktop);
  await page.goto(url + "?autoplay-until=3");
  const won = () => page.mj.lines.find((l) => /^Level +3 won/.test(l));
  const end = Date.now() + 3 * h.Deadline;
  while (!won()) {
    h.noErrors(page, "before level 3 was won");
    if (Date.now() > end) h.fail("level 3 was not won within " + 3 * h.Deadline / 1000 + " s; the bot printed: " +
                                 page.mj.lines.filter((l) => /^Level /.test(l)).join(" | "));
    await h.frames(page, 10);
  }
  await h.frames(page, 10);
  h.noErrors(page, "after level 3 was won");
  console.log("web autoplay: " + page.mj.lines.filter((l) => /^Level /.test(l)).join(" | "));
});
