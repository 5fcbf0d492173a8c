// What the page's tests and its benchmark share: Debian's Chromium found on
// the PATH (or TB_CHROMIUM) and driven by playwright-core, the development
// server with a WebSocket port, and the page's static server, all on
// 127.0.0.1 with ports the OS picks, all stopped when the test ends.
//
// Paths come from the environment ctest sets (TB_PAGE_DIR, TB_SERVER_EXE),
// with the build tree's defaults beside this file.

import {spawn, spawnSync} from "node:child_process";
import {existsSync} from "node:fs";
import path from "node:path";
import {fileURLToPath} from "node:url";
import {after, before} from "node:test";
import {chromium} from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "..", "..");
export const pageDir = process.env.TB_PAGE_DIR || path.join(root, "build", "web", "page");
export const serverExe = process.env.TB_SERVER_EXE || path.join(root, "build", "default", "server", "tankbattle-server");

// How long a step may take on a loaded two-core machine before it counts as
// broken; a sound run takes a fraction of it.
export const kStepMs = 45000;

export function findChromium() {
  if (process.env.TB_CHROMIUM) return process.env.TB_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], {encoding: "utf8"});
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  throw new Error("no Chromium on the PATH (scripts/install-deps web installs Debian's; TB_CHROMIUM names another)");
}

// Nothing the browser does may leave this machine: no updates, sync,
// metrics or QUIC probes. The sandbox stays on unless we run as root, where
// Chromium refuses to start with it.
export async function launchBrowser() {
  const isRoot = typeof process.getuid === "function" && process.getuid() === 0;
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !isRoot,
    args: [
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
      "--disable-default-apps",
      "--disable-extensions",
      "--enable-unsafe-swiftshader",
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
}

// A child process whose stdout is watched for a line; killed at the end.
class Child {
  constructor(cmd, args, name) {
    this.name = name;
    this.out = "";
    this.proc = spawn(cmd, args, {stdio: ["ignore", "pipe", "pipe"]});
    this.exited = new Promise((resolve) => this.proc.on("exit", (code, signal) => resolve({code, signal})));
    const take = (chunk) => {
      this.out += chunk.toString();
    };
    this.proc.stdout.on("data", take);
    this.proc.stderr.on("data", take);
  }

  async waitFor(pattern, ms = kStepMs) {
    const deadline = Date.now() + ms;
    for (;;) {
      const m = this.out.match(pattern);
      if (m) return m;
      if (this.proc.exitCode !== null) throw new Error(`${this.name} exited: ${this.out}`);
      if (Date.now() > deadline) throw new Error(`${this.name}: no ${pattern} within ${ms} ms: ${this.out}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async stop() {
    if (this.proc.exitCode === null && this.proc.signalCode === null) {
      this.proc.kill("SIGTERM");
      const timer = setTimeout(() => this.proc.kill("SIGKILL"), 5000);
      await this.exited;
      clearTimeout(timer);
    }
  }
}

// The development server on 127.0.0.1 with a WebSocket port; `wsPort` 0
// picks one. Resolves once it listens on both.
export async function startServer({bots = 0, wsPort = 0, extra = []} = {}) {
  if (!existsSync(serverExe)) throw new Error(`no development server at ${serverExe} (./tankbattle build)`);
  const child = new Child(serverExe, ["--host", "127.0.0.1", "--port", "0", "--ws-port", String(wsPort),
                                      "--bots", String(bots), "--seed", "7", ...extra], "tankbattle-server");
  const m = await child.waitFor(/listening on ws:\/\/([0-9.]+):([0-9]+)/);
  child.wsUrl = `ws://${m[1]}:${m[2]}/game`;
  child.wsPort = Number(m[2]);
  return child;
}

// The page's static server on 127.0.0.1.
export async function startPageServer(dir = pageDir) {
  const child = new Child("python3", [path.join(root, "tools", "web_serve.py"), "--port", "0", "--dir", dir],
                          "web_serve");
  const m = await child.waitFor(/serving (http:\/\/\S+\/)/);
  child.url = m[1];
  return child;
}

// Collects a page's console: the trace's JSON lines (console.log) apart
// from the log (the other levels).
export function watchConsole(page) {
  const seen = {trace: [], log: [], errors: []};
  page.on("console", (msg) => {
    const text = msg.text();
    if (msg.type() === "log" && text.startsWith("{")) {
      try {
        seen.trace.push(JSON.parse(text));
        return;
      } catch {
        // not a trace line
      }
    }
    seen.log.push(text);
  });
  page.on("pageerror", (e) => seen.errors.push(String(e)));
  return seen;
}

// Polls `probe` until it returns something truthy.
export async function waitUntil(what, probe, ms = kStepMs) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`no ${what} within ${ms} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export function pageBuilt() {
  return existsSync(path.join(pageDir, "tankbattle.wasm")) && existsSync(path.join(pageDir, "index.html"));
}

// Exits with ctest's "skipped" code when the page has not been built.
export function skipUnlessBuilt() {
  if (!pageBuilt()) {
    console.log(`the page is not built in ${pageDir} (./tankbattle web --build-only builds it): skipped`);
    process.exit(77);
  }
}

// A phone held sideways: touch, no mouse, twice the pixels of its points.
export const kPhone = {viewport: {width: 844, height: 390}, deviceScaleFactor: 2, hasTouch: true, isMobile: true};
export const kDesktop = {viewport: {width: 1136, height: 640}, deviceScaleFactor: 1};

// Opens the page at `query` in a new context (or `context`) and waits for
// its first frame. The console is watched from the start.
export async function openGame(browser, query, {device = kPhone, context = null, pageUrl} = {}) {
  const ctx = context || (await browser.newContext(device));
  const page = await ctx.newPage();
  const seen = watchConsole(page);
  await page.goto(pageUrl + query);
  await page.waitForFunction(() => window.Module && (Module.tbFirstFrameAt || Module.tbFailed), null,
                             {timeout: kStepMs});
  return {ctx, page, seen};
}

// The latest trace line that passes `test`, waited for.
export function traceWhere(seen, what, test, ms = kStepMs) {
  return waitUntil(what, () => [...seen.trace].reverse().find(test), ms);
}

export function logWhere(seen, what, text, ms = kStepMs) {
  return waitUntil(what, () => seen.log.find((l) => l.includes(text)), ms);
}

export function localTank(line) {
  return line && Array.isArray(line.tanks) ? line.tanks.find((t) => t.local) : undefined;
}

// Fingers on the canvas, several at once, as the browser's own touch events
// (touchstart, touchmove, touchend with their changed and remaining
// touches). The DevTools protocol's touch input cannot lift one finger of
// two but the first, so these are the page's own events, at CSS pixels.
export class Fingers {
  static async on(page) {
    const f = new Fingers();
    f.page = page;
    f.down = new Map();
    return f;
  }

  async send(type, changed) {
    const all = [...this.down.entries()].map(([id, p]) => ({id, x: p.x, y: p.y}));
    await this.page.evaluate(({type, changed, all}) => {
      const canvas = document.getElementById("canvas");
      const touch = (p) => new Touch({identifier: p.id, target: canvas, clientX: p.x, clientY: p.y,
                                      pageX: p.x, pageY: p.y, screenX: p.x, screenY: p.y});
      const remaining = all.filter((p) => type !== "touchend" || !changed.some((c) => c.id === p.id));
      canvas.dispatchEvent(new TouchEvent(type, {bubbles: true, cancelable: true,
        touches: remaining.map(touch), targetTouches: remaining.map(touch), changedTouches: changed.map(touch)}));
    }, {type, changed, all});
  }

  async start(id, x, y) {
    this.down.set(id, {x, y});
    await this.send("touchstart", [{id, x, y}]);
  }

  // Moves finger `id` by (dx, dy) in `steps` events a little apart.
  async drag(id, dx, dy, steps = 8) {
    const p = this.down.get(id);
    for (let i = 1; i <= steps; ++i) {
      const q = {x: p.x + (dx * i) / steps, y: p.y + (dy * i) / steps};
      this.down.set(id, q);
      await this.send("touchmove", [{id, ...q}]);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  async end(id) {
    const p = this.down.get(id);
    await this.send("touchend", [{id, ...p}]);
    this.down.delete(id);
  }
}

// How many distinct colours a screenshot holds (a blank page has one or
// two), decoded by the browser itself.
export async function screenshotColours(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 7) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  }, png.toString("base64"));
}

// What a test file runs against, started before its first test and stopped
// after its last: the development server (unless `server` is false; its
// options otherwise), the page's server and the browser. The fields are
// filled once the tests run; a test may replace the server.
export function stack(server = {}) {
  const s = {server: null, web: null, browser: null};
  before(async () => {
    if (server !== false) s.server = await startServer(server);
    s.web = await startPageServer();
    s.browser = await launchBrowser();
  });
  after(async () => {
    await s.browser?.close();
    await s.web?.stop();
    await s.server?.stop();
  });
  return s;
}
