// Two tabs must not play as one user. Before the game's first frame the page
// takes a lock on its settings store's name and keeps it while the tab
// lives; a tab that cannot have it plays with settings of its own in memory
// (engine/platform/settings_web.cpp).
//
// With the browser's Web Locks (pages served from https or from this
// machine) the lock goes with the tab. Without them (plain http from
// another machine: a phone on the local network) the tabs ask each other
// over a BroadcastChannel: a tab that holds the store answers, and of two
// tabs that start together the one with the lower number wins.
"use strict";

window.tbLockSettingsStore = function (name) {
  // A reload lets go of its lock as the old page goes; give that a moment.
  const kReloadGraceMs = 1500;
  const kAnswerMs = 400;
  if (navigator.locks && navigator.locks.request) {
    return new Promise((resolve) => {
      const hold = () => new Promise(() => {});
      navigator.locks.request(name, {ifAvailable: true}, (lock) => {
        if (lock) {
          resolve(true);
          return hold();
        }
        const give = new AbortController();
        const timer = setTimeout(() => give.abort(), kReloadGraceMs);
        navigator.locks.request(name, {signal: give.signal}, () => {
          clearTimeout(timer);
          resolve(true);
          return hold();
        }).catch(() => resolve(false));
        return undefined;
      }).catch(() => resolve(true));
    });
  }
  if (typeof BroadcastChannel !== "function") return Promise.resolve(true);
  return new Promise((resolve) => {
    const channel = new BroadcastChannel("tankbattle-settings");
    const me = Math.random();
    let owner = false;
    let lost = false;
    channel.onmessage = (event) => {
      const m = event.data || {};
      if (m.name !== name) return;
      if (m.type === "ask") {
        if (owner) channel.postMessage({type: "held", name: name});
        else if (!lost && m.me < me) lost = true;
      } else if (m.type === "held") {
        lost = true;
      }
    };
    channel.postMessage({type: "ask", name: name, me: me});
    setTimeout(() => {
      owner = !lost;
      resolve(owner);
    }, kAnswerMs);
  });
};
