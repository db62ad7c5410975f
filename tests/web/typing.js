// A phone's keyboard for the gift code (390 x 844, touch): a tap on the field gives the focus to
// the page's hidden input, which a phone needs before it shows its keyboard; what is typed there,
// a Backspace included, edits the field, and Return ends the editing and takes the keyboard away.
const h = require("./harness");

const Field = "KestrelSdkGiftCode/OpenAnim/RedeemCodePanel/Bg";

h.run("web phone typing", async (browser, url) => {
  const page = await h.openPage(browser, h.Phone);
  await h.openHome(page, url);
  const gift = await h.steadyNode(page, h.Screens + "Home//GiftCode", "the gift code button");
  await h.tap(page, h.centre(gift));
  const field = await h.steadyNode(page, Field, "the gift code field");
  // A finger rests a few frames on the glass, as in a real tap: the field has the focus when it
  // lifts.
  await page.touchscreen.touchStart(...h.centre(field));
  await h.frames(page, 3);
  await page.touchscreen.touchEnd();
  await h.until(page, "the focus on the keyboard's input", () => document.activeElement && document.activeElement.id === "keyboard");
  await page.keyboard.type("MOONX");
  await page.keyboard.press("Backspace");
  await h.until(page, "MOON in the field", (q) => window.mjNodeText(q) === "MOON", Field + "/Fill/Text");
  await h.screenshot(page, "phone_gift_code_typed");
  await page.keyboard.press("Enter");
  await h.until(page, "the keyboard's going", () => document.activeElement === window.Module.canvas);
  if ((await page.evaluate((q) => window.mjNodeText(q), Field + "/Fill/Text")) !== "MOON")
    h.fail("Return changed the field's text");
  h.noErrors(page, "after typing the code");
});
