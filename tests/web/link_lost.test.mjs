// The link as a phone's player meets it: the development server killed
// mid-match shows the link down on the battle screen, and once a server is
// back on the same address the page joins the match again by itself.

import assert from "node:assert/strict";
import {after, before, test} from "node:test";
import * as h from "./harness.mjs";

h.skipUnlessBuilt();

let server, web, browser;
before(async () => {
  server = await h.startServer({bots: 1});
  web = await h.startPageServer();
  browser = await h.launchBrowser();
});
after(async () => {
  await browser?.close();
  await web?.stop();
  await server?.stop();
});

test("a killed server shows the link down; after a restart the match is joined again", async () => {
  const q = `?server=${encodeURIComponent(server.wsUrl)}&trace=console&trace-every=10&script=join`;
  const {seen} = await h.openGame(browser, q, {pageUrl: web.url});
  await h.traceWhere(seen, "the battle with an echo",
                     (l) => l.login_state === 10 && l.connected && l.hud && l.hud.ping && l.hud.ping.color !== "grey");

  const port = server.wsPort;
  server.proc.kill("SIGKILL");
  await server.exited;
  const down = await h.traceWhere(seen, "the link shown down", (l) => !l.connected && l.hud && l.hud.ping &&
                                                                      l.hud.ping.text === "--");
  assert.equal(down.hud.ping.color, "grey");
  await h.logWhere(seen, "the reconnect", "connection lost; reconnecting");

  server = await h.startServer({bots: 1, wsPort: port});
  await h.logWhere(seen, "the join again", "reconnected: joining the match again");
  const back = await h.traceWhere(seen, "the battle again", (l) => l.frame > down.frame && l.login_state === 10 &&
                                                                    l.connected && h.localTank(l) && l.hud &&
                                                                    l.hud.ping && l.hud.ping.color !== "grey");
  assert.deepEqual(back.scenes, ["UIBattle", "SceneTemplate"]);
  await server.waitFor(/Newcomer joined as tank/);
  assert.deepEqual(seen.errors, []);
});
