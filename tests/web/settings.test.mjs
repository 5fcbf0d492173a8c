// The page's settings in the browser's storage: a reload plays on as the
// same user, and two tabs never play as one (the second keeps a copy of its
// own in memory and saves nothing), with the browser's locks and without
// them (plain http from another machine has none).

import assert from "node:assert/strict";
import {test} from "node:test";
import * as h from "./harness.mjs";

h.skipUnlessBuilt();

const s = h.stack({bots: 0});

const storeKey = () => `tankbattle:settings.json@${s.server.wsUrl}`;
const query = () => `?server=${encodeURIComponent(s.server.wsUrl)}&trace=console&trace-every=15&script=join`;

async function storedUserId(page) {
  const text = await page.evaluate((key) => localStorage.getItem(key), storeKey());
  return text ? JSON.parse(text).UserUUID : undefined;
}

// The local tank's handle once the battle is on.
async function joined(seen) {
  const l = await h.traceWhere(seen, "the battle", (l) => l.login_state === 10 && l.connected && h.localTank(l));
  return h.localTank(l).handle;
}

test("a reload keeps the user id", async () => {
  const ctx = await s.browser.newContext(h.kPhone);
  const first = await h.openGame(s.browser, query(), {pageUrl: s.web.url, context: ctx});
  await h.logWhere(first.seen, "the first join", "join as Newcomer (new player)");
  await joined(first.seen);
  const id = await h.waitUntil("the stored user id", () => storedUserId(first.page));

  const again = h.watchConsole(first.page);
  await first.page.reload();
  await h.logWhere(again, "the join with the stored id", "join as Newcomer (stored user id)");
  await joined(again);
  assert.equal(await storedUserId(first.page), id);
  await s.server.waitFor(/Newcomer is back on tank/);
  await ctx.close();
});

for (const locks of [true, false]) {
  test(`two tabs play as two users (${locks ? "with" : "without"} the browser's locks)`, async () => {
    const ctx = await s.browser.newContext(h.kPhone);
    if (!locks) await ctx.addInitScript(() => { delete Navigator.prototype.locks; });
    const first = await h.openGame(s.browser, query(), {pageUrl: s.web.url, context: ctx});
    const firstTank = await joined(first.seen);
    const id = await h.waitUntil("the stored user id", () => storedUserId(first.page));

    const second = await h.openGame(s.browser, query(), {pageUrl: s.web.url, context: ctx});
    await h.logWhere(second.seen, "the store in use", "in use in another tab");
    await h.logWhere(second.seen, "the second join", "join as Newcomer (new player)");
    const secondTank = await joined(second.seen);
    assert.notEqual(secondTank, firstTank);
    // The second tab's user id is its own, kept in memory: the first
    // tab's stays stored, and the first tab plays on beside the second.
    assert.equal(await storedUserId(second.page), id);
    await h.traceWhere(first.seen, "the second tab's tank in the first", (l) =>
      l.login_state === 10 && h.localTank(l)?.handle === firstTank && l.tanks.some((t) => t.handle === secondTank));
    await ctx.close();
  });
}
