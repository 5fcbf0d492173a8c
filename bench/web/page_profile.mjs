// Where the page's battle frame goes: the same battle as page_bench.mjs
// (10 tanks, hard bots), sampled by the browser's own CPU profiler, and
// the functions that took most of a frame, by their own time and with
// what they call. Build the page with function names for a readable
// profile (-DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs in a build of the
// web preset of its own, then TB_PAGE_DIR naming its page folder).
//
//   node bench/web/page_profile.mjs [--throttle N] [--seconds S] [--top N]
//        [--trace-every N] [--noprof] [--gl] [--out FILE.cpuprofile]
//
// --gl counts the WebGL calls of a frame as well (every call wrapped, so
// leave it out when the times matter); --noprof only measures the work.
import * as h from "../../tests/web/harness.mjs";
import {writeFileSync} from "node:fs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const throttle = Number(option("--throttle", "1"));
const seconds = Number(option("--seconds", "6"));
const top = Number(option("--top", "60"));

const device = {viewport: {width: 844, height: 390}, deviceScaleFactor: 1, hasTouch: true, isMobile: true};

const server = await h.startServer({bots: 10, extra: ["--bot-skill", "hard", "--spawn-protection", "0",
                                                     "--match-seconds", "600"]});
const web = await h.startPageServer();
const browser = await h.launchBrowser();
try {
  const ctx = await browser.newContext(device);
  const page = await ctx.newPage();
  const cdp = await ctx.newCDPSession(page);
  if (throttle > 1) await cdp.send("Emulation.setCPUThrottlingRate", {rate: throttle});
  if (args.includes("--gl")) await page.addInitScript(() => {
    window.tbGl = {};
    for (const C of [WebGLRenderingContext, window.WebGL2RenderingContext].filter(Boolean)) {
      for (const k of Object.getOwnPropertyNames(C.prototype)) {
        const d = Object.getOwnPropertyDescriptor(C.prototype, k);
        if (typeof d.value !== "function") continue;
        const f = d.value;
        C.prototype[k] = function (...a) { window.tbGl[k] = (window.tbGl[k] || 0) + 1; return f.apply(this, a); };
      }
    }
  });
  const seen = h.watchConsole(page);
  const play = `?server=${encodeURIComponent(server.wsUrl)}&mute&script=join&trace=console&trace-every=${option("--trace-every", "60")}`;
  await page.goto(web.url + play);
  await h.traceWhere(seen, "the battle", (l) => l.login_state === 10 && l.tanks.length >= 9, 60000);
  await page.waitForTimeout(2000);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", {interval: 50});
  await page.evaluate(() => [Module._tb_page_take_work_ms()]);
  const f0 = await page.evaluate(() => Module._tb_page_frames());
  if (!args.includes("--noprof")) await cdp.send("Profiler.start");
  await page.waitForTimeout(seconds * 1000);
  const {profile} = args.includes("--noprof") ? {profile: {nodes: [], samples: [], timeDeltas: []}}
                                               : await cdp.send("Profiler.stop");
  const [work, f1] = await page.evaluate(() => [Module._tb_page_take_work_ms(), Module._tb_page_frames()]);
  const frames = f1 - f0;
  if (args.includes("--gl")) {
    await page.evaluate(() => { window.tbGl = {}; window.tbF0 = Module._tb_page_frames(); });
    await page.waitForTimeout(2000);
    const [g, n] = await page.evaluate(() => [window.tbGl, Module._tb_page_frames() - window.tbF0]);
    let sum = 0;
    for (const [k, v] of Object.entries(g).sort((a, b) => b[1] - a[1])) { console.log("gl", (v / n).toFixed(1), k); sum += v; }
    console.log("gl calls per frame", (sum / n).toFixed(1));
  }
  const l = seen.trace.at(-1);
  console.log(`frames ${frames}, work ${(work / frames).toFixed(3)} ms/frame, tanks ${l.tanks.length} bullets ${l.bullets.length}`);
  if (option("--out", "")) writeFileSync(option("--out", ""), JSON.stringify(profile));
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const self = new Map(), total = new Map();
  let all = 0;
  for (let i = 0; i < profile.samples.length; ++i) {
    const dt = profile.timeDeltas[i] / 1000;
    let id = profile.samples[i];
    const node = byId.get(id);
    const name = (n) => n.callFrame.functionName || `(${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber})`;
    self.set(name(node), (self.get(name(node)) || 0) + dt);
    const onStack = new Set();
    while (id !== undefined) {
      onStack.add(name(byId.get(id)));
      id = parent.get(id);
    }
    for (const s of onStack) total.set(s, (total.get(s) || 0) + dt);
    if (!["(idle)", "(program)", "(garbage collector)"].includes(name(node))) all += dt;
  }
  const per = (ms) => (ms / frames).toFixed(4);
  console.log(`busy ${per(all)} ms/frame`);
  console.log("--- self (ms per frame)");
  for (const [k, v] of [...self].sort((a, b) => b[1] - a[1]).slice(0, top)) console.log(per(v), k);
  console.log("--- total (ms per frame)");
  for (const [k, v] of [...total].sort((a, b) => b[1] - a[1]).slice(0, top)) console.log(per(v), k);
  await ctx.close();
} finally {
  await browser.close();
  await web.stop();
  await server.stop();
}
