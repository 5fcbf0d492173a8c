// The link as a phone's player meets it: the development server killed
// mid-match shows the link down on the battle screen, and once a server is
// back on the same address the page joins the match again by itself.

import assert from "node:assert/strict";
import {test} from "node:test";
import * as h from "./harness.mjs";

h.skipUnlessBuilt();

const s = h.stack({bots: 1});

test("a killed server shows the link down; after a restart the match is joined again", async () => {
  const q = `?server=${encodeURIComponent(s.server.wsUrl)}&trace=console&trace-every=10&script=join`;
  const {seen} = await h.openGame(s.browser, q, {pageUrl: s.web.url});
  await h.traceWhere(seen, "the battle with an echo",
                     (l) => l.login_state === 10 && l.connected && l.hud && l.hud.ping && l.hud.ping.color !== "grey");

  const port = s.server.wsPort;
  s.server.proc.kill("SIGKILL");
  await s.server.exited;
  const down = await h.traceWhere(seen, "the link shown down", (l) => !l.connected && l.hud && l.hud.ping &&
                                                                      l.hud.ping.text === "--");
  assert.equal(down.hud.ping.color, "grey");
  await h.logWhere(seen, "the reconnect", "connection lost; reconnecting");

  s.server = await h.startServer({bots: 1, wsPort: port});
  await h.logWhere(seen, "the join again", "reconnected: joining the match again");
  const back = await h.traceWhere(seen, "the battle again", (l) => l.frame > down.frame && l.login_state === 10 &&
                                                                    l.connected && h.localTank(l) && l.hud &&
                                                                    l.hud.ping && l.hud.ping.color !== "grey");
  assert.deepEqual(back.scenes, ["UIBattle", "SceneTemplate"]);
  await s.server.waitFor(/Newcomer joined as tank/);
  assert.deepEqual(seen.errors, []);
});
