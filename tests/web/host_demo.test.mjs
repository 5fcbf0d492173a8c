// The extension facade in a host page: with the demo host page's bridge
// object answering from the canned answers file, every caller receives
// what the desktop demo's callers receive from the same file; in a page
// with no bridge object the stub answers.

import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {existsSync} from "node:fs";
import path from "node:path";
import {test} from "node:test";
import * as h from "./harness.mjs";

h.skipUnlessBuilt();

const demoExe = process.env.TB_HOSTDEMO_EXE || path.join(h.root, "build", "default", "hostext", "tankbattle-hostdemo");

const s = h.stack(false);

async function demoPage(query) {
  const page = await s.browser.newPage();
  const seen = h.watchConsole(page);
  await page.goto(s.web.url + "hostdemo.html" + query);
  await page.waitForFunction(() => window.tbDemoDone === true, null, {timeout: h.kStepMs});
  const text = await page.evaluate(() => document.getElementById("output").textContent);
  await page.close();
  return {lines: text.trimEnd().split("\n"), seen};
}

test("the host page's bridge answers as the canned answers file does on a desktop", async () => {
  assert.ok(existsSync(demoExe), `no ${demoExe} (./tankbattle build)`);
  const desktop = spawnSync(demoExe, [path.join(h.root, "hostext", "demo", "canned_answers.json")],
                            {encoding: "utf8"});
  assert.equal(desktop.status, 0, desktop.stderr);
  const {lines, seen} = await demoPage("");
  assert.deepEqual(lines, desktop.stdout.trimEnd().split("\n"));
  assert.ok(seen.log.some((l) => l.includes("the host page's bridge answers")));
  // Secrets are masked in the page as on the desktop.
  assert.ok(lines.some((l) => l.startsWith("GetToken -> ")));
  assert.deepEqual(seen.errors, []);
});

test("without a bridge object the stub answers: its values, no answer to any request", async () => {
  const {lines} = await demoPage("?bridge=none");
  for (const line of ['GetRoomId = ""', 'GetExtPType = "mock"', "GetUserLevel = -1", "IsMobilePlatform = true"]) {
    assert.ok(lines.includes(line), `no '${line}' in ${lines.join("|")}`);
  }
  assert.ok(!lines.some((l) => l.startsWith("GetUserInfo ->")), "a request was answered");
  assert.match(lines.at(-1), /^issued 43 requests and subscriptions; 41 handlers still waiting/);
});
