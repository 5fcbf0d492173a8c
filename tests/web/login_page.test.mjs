// The page on a phone held sideways and on a desktop: the login screen
// drawn (sharp: at the device's pixel ratio), the nickname typed through the
// page's own text field (what opens a phone's keyboard), the device
// language from the browser's list, and the failures a page must show on
// itself.

import assert from "node:assert/strict";
import {test} from "node:test";
import * as h from "./harness.mjs";

h.skipUnlessBuilt();

const s = h.stack({bots: 0});

const query = (extra = "") => `?server=${encodeURIComponent(s.server.wsUrl)}&trace=console&trace-every=15${extra}`;

test("a phone shows the login screen at its pixel ratio, and its keyboard types the nickname", async () => {
  const {ctx, page, seen} = await h.openGame(s.browser, query(), {pageUrl: s.web.url});
  await h.traceWhere(seen, "the login screen", (l) => l.scenes.includes("UILogin") && l.login_state === 0);
  assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [844 * 2, 390 * 2]);
  assert.ok(await h.screenshotColours(page, await page.screenshot()) > 20, "the screenshot is blank");
  await h.logWhere(seen, "the device language", "device language English");

  // The page's own field lies over the game's nickname field.
  const box = await h.waitUntil("the nickname's page field", () => page.evaluate(() => {
    const el = (Module.tbFields || [])[0];
    if (!el || el.style.display !== "block") return null;
    const r = el.getBoundingClientRect();
    return {x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width};
  }));
  assert.ok(box.w > 100 && box.x > 300 && box.x < 544, `the field is at ${JSON.stringify(box)}`);
  await page.touchscreen.tap(box.x, box.y);
  assert.equal(await page.evaluate(() => document.activeElement === Module.tbFields[0]), true);
  await page.keyboard.type("Thumbs");
  await page.keyboard.press("Enter");
  // Return submits the field as the game's own Return does: the join.
  await h.logWhere(seen, "the join", "join as Thumbs");
  await h.traceWhere(seen, "the battle", (l) => l.login_state === 10 && l.scenes.includes("UIBattle"));
  assert.equal(await page.evaluate(() => Module.tbFields[0].style.display), "none");
  assert.deepEqual(seen.errors, []);
  await ctx.close();
});

test("the canvas follows a resize and a turn of the phone, and so does the UI", async () => {
  const {ctx, page, seen} = await h.openGame(s.browser, query(), {pageUrl: s.web.url});
  await h.traceWhere(seen, "the wide UI", (l) => l.ui && l.ui.root_height === 640);
  // 4:3, as a tablet: the UI grows taller so the whole width fits.
  await page.setViewportSize({width: 640, height: 480});
  await h.traceWhere(seen, "the 4:3 UI", (l) => l.ui && l.ui.root_height === 852 &&
                                                JSON.stringify(l.ui.virtual_screen) === "[1136,852]");
  assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [1280, 960]);
  // Turned upright: the design turns portrait (640 wide) and fits the
  // width, 640 / (780 / 1688) units tall.
  await page.setViewportSize({width: 390, height: 844});
  await h.traceWhere(seen, "the upright UI", (l) => l.ui && Math.abs(l.ui.root_height - 1385) <= 1);
  assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [780, 1688]);
  await page.setViewportSize(h.kPhone.viewport);
  await h.traceWhere(seen, "the wide UI again", (l) => l.ui && l.ui.root_height === 640);
  await ctx.close();
});

test("a browser without WebGL still shows the game, drawn on the CPU", async () => {
  const ctx = await s.browser.newContext(h.kPhone);
  await ctx.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/i.test(kind) ? null : getContext.call(this, kind, ...rest);
    };
  });
  const {page, seen} = await h.openGame(s.browser, query(), {pageUrl: s.web.url, context: ctx});
  await h.logWhere(seen, "the software renderer", "software renderer");
  await h.traceWhere(seen, "the login screen", (l) => l.scenes.includes("UILogin"));
  assert.ok(await h.screenshotColours(page, await page.screenshot()) > 20, "the screenshot is blank");
  await ctx.close();
});

test("a desktop browser gets no page fields: keys go to the canvas", async () => {
  const {ctx, page, seen} = await h.openGame(s.browser, query(), {pageUrl: s.web.url, device: h.kDesktop});
  await h.traceWhere(seen, "the login screen", (l) => l.scenes.includes("UILogin"));
  assert.equal(await page.evaluate(() => (Module.tbFields || []).some((f) => f.style.display === "block")), false);
  await ctx.close();
});

test("the device language is the first of the browser's languages that has texts", async () => {
  for (const [locale, languages, expected] of [
    ["fr-FR", ["fr-FR", "en-US"], "French"],
    ["it-IT", ["it-IT", "de-DE"], "German"],
    ["hu-HU", ["hu-HU"], "Unknown"],
  ]) {
    const ctx = await s.browser.newContext({...h.kPhone, locale});
    await ctx.addInitScript((list) => Object.defineProperty(navigator, "languages", {get: () => list}), languages);
    const {page, seen} = await h.openGame(s.browser, query(), {pageUrl: s.web.url, context: ctx});
    await h.logWhere(seen, `${expected} for ${languages}`, `device language ${expected}`);
    await page.close();
    await ctx.close();
  }
  // The page's address wins over the browser, as --language does.
  const {ctx, seen} = await h.openGame(s.browser, query("&language=Japanese"), {pageUrl: s.web.url});
  await h.logWhere(seen, "Japanese", "device language Japanese");
  await ctx.close();
});

test("the feedback form posts through the browser's fetch", async () => {
  const url = new URL("feedback/feedback.php", s.web.url).href;
  const {ctx, seen} = await h.openGame(s.browser, query(`&feedback-url=${encodeURIComponent(url)}&script=feedback`),
                                       {pageUrl: s.web.url});
  await h.logWhere(seen, "the server's answer", "[UIEvaluate] received");
  await s.web.waitFor(/feedback: rate=3&lang=English&comment=great\+game\+%26\+more\+%C3%A9t%C3%A9/);
  await ctx.close();
});

test("what the page cannot start with is said on the page", async () => {
  for (const [q, text] of [
    ["?server=127.0.0.1:7777", "the page speaks WebSocket only"],
    ["?router=127.0.0.1:7777", "the page speaks WebSocket only"],
    ["?feedback-url=http://example.invalid/", "only an address on the page's own server"],
    ["?script=../../etc/passwd", "the name of a script shipped with the page"],
    ["?server=ws://127.0.0.1:1/game&seconds=abc", "--seconds"],
  ]) {
    const {ctx, page} = await h.openGame(s.browser, q, {pageUrl: s.web.url});
    const shown = await page.evaluate(() => {
      const f = document.getElementById("failure");
      return f.style.display === "block" ? f.textContent : "";
    });
    assert.ok(shown.includes(text), `${q}: the page shows '${shown}'`);
    await ctx.close();
  }
});
