// The page's speed and size in Debian's headless Chromium, as a phone held
// sideways would load and play it (844 x 390 CSS pixels; the browser here
// draws WebGL on the CPU, so the pixel ratio is 1 to leave out the work a
// phone's GPU does):
//
//   transfer_mb       what the browser downloads, as the page server sends
//                     it (gzip), in MB
//   first_frame_s     navigation to the first frame drawn (median of runs)
//   first_frame_4x_s  the same with the browser's CPU slowed down 4 times
//   frame_work_4x_ms  main-loop work (the game's frame, drawing calls
//                     included) per battle frame with 10 tanks (the player and nine bots)
//                     and the shells they fire, CPU slowed down 4 times
//   fps               frames run a second in that battle, CPU at full speed
//
//   node bench/web/page_bench.mjs [--runs N] [--out FILE]
//
// Writes the figures as one benchmark, BM_WebPage, in the JSON form of the
// native benchmarks, for scripts/bench-table.

import {writeFileSync} from "node:fs";
import * as h from "../../tests/web/harness.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const runs = Number(option("--runs", "5"));
const out = option("--out", "");

const device = {viewport: {width: 844, height: 390}, deviceScaleFactor: 1, hasTouch: true, isMobile: true};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function withPage(browser, throttle, fn) {
  const ctx = await browser.newContext(device);
  const page = await ctx.newPage();
  const cdp = await ctx.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", {cacheDisabled: true});
  if (throttle > 1) await cdp.send("Emulation.setCPUThrottlingRate", {rate: throttle});
  let bytes = 0;
  cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
  try {
    return await fn(page, () => bytes);
  } finally {
    await ctx.close();
  }
}

async function firstFrame(browser, web, query, throttle) {
  return withPage(browser, throttle, async (page, bytes) => {
    await page.goto(web.url + query);
    const at = await page.waitForFunction(() => window.Module && Module.tbFirstFrameAt, null, {timeout: 60000});
    // The page's own resources are in once the first frame is drawn.
    return {seconds: (await at.jsonValue()) / 1000, bytes: bytes()};
  });
}

// Frames and main-loop work over `seconds` of the battle.
async function battle(page, seen, seconds) {
  await page.evaluate(() => [Module._tb_page_take_work_ms(), Module._tb_page_take_max_work_ms()]);
  const frames0 = await page.evaluate(() => Module._tb_page_frames());
  const t0 = Date.now();
  const bullets = [];
  const tanks = [];
  while (Date.now() - t0 < seconds * 1000) {
    await page.waitForTimeout(250);
    const l = seen.trace.at(-1);
    if (l && l.tanks) {
      bullets.push(l.bullets.length);
      tanks.push(l.tanks.length);
    }
  }
  const [work, frames] = await page.evaluate(() => [Module._tb_page_take_work_ms(), Module._tb_page_frames()]);
  const elapsed = (Date.now() - t0) / 1000;
  const n = frames - frames0;
  return {workPerFrame: work / Math.max(1, n), fps: n / elapsed, bullets: median(bullets), tanks: median(tanks)};
}

async function main() {
  h.skipUnlessBuilt();
  const server = await h.startServer({bots: 10, extra: ["--bot-skill", "hard", "--spawn-protection", "0",
                                                       "--match-seconds", "600"]});
  const web = await h.startPageServer();
  const browser = await h.launchBrowser();
  try {
    const idle = `?server=${encodeURIComponent(server.wsUrl)}&mute`;
    const plain = [], slow = [];
    let transfer = 0;
    for (let i = 0; i < runs; ++i) {
      const r = await firstFrame(browser, web, idle, 1);
      plain.push(r.seconds);
      transfer = Math.max(transfer, r.bytes);
      slow.push((await firstFrame(browser, web, idle, 4)).seconds);
    }
    // A trace line a second tells the tanks and shells; each is a console
    // message the browser hands to this script, a few milliseconds of the
    // page's main loop that a player's page does not spend.
    const play = `?server=${encodeURIComponent(server.wsUrl)}&mute&script=join&trace=console&trace-every=60`;
    const measure = (throttle) => withPage(browser, throttle, async (page) => {
      const seen = h.watchConsole(page);
      await page.goto(web.url + play);
      // A dead tank's object may be gone for a while: nine of the ten will do to start.
      await h.traceWhere(seen, "the battle", (l) => l.login_state === 10 && l.tanks.length >= 9, 60000);
      await page.waitForTimeout(2000);
      return battle(page, seen, 6);
    });
    const slowBattle = await measure(4);
    const fullBattle = await measure(1);
    const figures = {
      transfer_mb: transfer / 1e6,
      first_frame_s: median(plain),
      first_frame_4x_s: median(slow),
      frame_work_4x_ms: slowBattle.workPerFrame,
      fps: fullBattle.fps,
    };
    console.log(`page: ${(transfer / 1e6).toFixed(2)} MB to transfer; first frame ${median(plain).toFixed(2)} s ` +
                `(4x slower CPU: ${median(slow).toFixed(2)} s), medians of ${runs}`);
    console.log(`battle, ${slowBattle.tanks} tanks and ${slowBattle.bullets} shells in flight (medians): ` +
                `${slowBattle.workPerFrame.toFixed(2)} ms of main-loop work a frame at 4x slower CPU ` +
                `(${slowBattle.fps.toFixed(1)} frames a second there); ${fullBattle.fps.toFixed(1)} frames a ` +
                `second and ${fullBattle.workPerFrame.toFixed(2)} ms a frame at full speed`);
    if (out) {
      const bench = {name: "BM_WebPage", run_name: "BM_WebPage", run_type: "iteration", iterations: runs,
                     tanks: slowBattle.tanks, bullets: slowBattle.bullets, ...figures};
      writeFileSync(out, JSON.stringify({context: {}, benchmarks: [bench]}, null, 2));
    }
  } finally {
    await browser.close();
    await web.stop();
    await server.stop();
  }
}

main().catch((e) => {
  console.error(`page_bench: ${e.stack || e}`);
  process.exit(1);
});
