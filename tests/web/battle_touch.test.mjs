// A match played with fingers in the page: the join over ws://, the left
// stick driving while a second finger on the right aims and fires when it
// lets go, both at once, as on a phone. Read from the page's trace in the
// console and from the development server's log.

import assert from "node:assert/strict";
import {test} from "node:test";
import * as h from "./harness.mjs";

h.skipUnlessBuilt();

const s = h.stack({bots: 0, extra: ["--log-level", "debug"]});

test("two fingers: the left one drives, the right one aims and fires on release", async () => {
  const q = `?server=${encodeURIComponent(s.server.wsUrl)}&trace=console&trace-every=5&script=join`;
  const {page, seen} = await h.openGame(s.browser, q, {pageUrl: s.web.url});
  const joined = await h.traceWhere(seen, "the battle", (l) => l.login_state === 10 && l.connected && h.localTank(l));
  assert.deepEqual(joined.scenes, ["UIBattle", "SceneTemplate"]);
  await s.server.waitFor(/Newcomer joined as tank/);
  const start = h.localTank(joined);

  const {width, height} = h.kPhone.viewport;
  const fingers = await h.Fingers.on(page);
  // The left finger lands in the left stick's area and pushes right.
  await fingers.start(0, width * 0.2, height * 0.7);
  await fingers.drag(0, 80, 0);
  const driving = await h.traceWhere(seen, "the tank driving", (l) => {
    const t = h.localTank(l);
    return t && Math.hypot(t.pos[0] - start.pos[0], t.pos[2] - start.pos[2]) > 1.0;
  });
  const heading = h.localTank(driving).hull;

  // While it drives, a second finger on the right pulls up: the gun turns
  // that way, away from the hull.
  const beforeShot = seen.trace.length;
  await fingers.start(1, width * 0.75, height * 0.7);
  await fingers.drag(1, 0, -60);
  await h.traceWhere(seen, "the gun aimed", (l) => {
    const t = h.localTank(l);
    return t && Math.abs(t.gun - heading) > 0.5;
  });
  // The server's bullet in flight: the only tank is ours, and none flew
  // before the finger let go. (The spent shell refills within a second, at
  // a tick of its own, so the row may show it for too short a moment.)
  assert.ok(seen.trace.slice(beforeShot).every((l) => l.bullets.length === 0), "a bullet before the release");
  const released = seen.trace.length;
  await fingers.end(1);
  await h.waitUntil("the bullet", () => seen.trace.slice(released).some((l) => l.bullets.length > 0));
  // The left finger, still down, still drives.
  const shot = seen.trace.at(-1);
  const shotAt = h.localTank(shot).pos;
  await h.traceWhere(seen, "the tank still driving", (l) => {
    const t = h.localTank(l);
    return t && l.frame > shot.frame && Math.hypot(t.pos[0] - shotAt[0], t.pos[2] - shotAt[2]) > 0.5;
  });

  await fingers.end(0);
  // Every move the page sent was the server's too.
  assert.doesNotMatch(s.server.out, /rejected|corrected/);
  assert.deepEqual(seen.errors, []);
});
