// A host page's bridge object for the demo host page: it answers from a
// file of canned answers, the one tankbattle-hostdemo reads (its format is
// at the top of hostext/scripted_host_bridge.h), as a host app would:
// getters return at once, requests and events are answered later through
// the callback the game passes. Nothing of the file's content is logged.
"use strict";

window.tbCannedHostBridge = function (script) {
  const values = script.values || {};
  const answers = script.answers || {};
  const events = script.events || {};
  const items = Object.assign({}, script.items || {});
  const observers = {};
  const later = (fn) => setTimeout(fn, 0);
  const text = (v) => (typeof v === "string" ? v : JSON.stringify(v));
  const unanswered = (name) => console.info("[ScriptedHost] No canned answer|" + name);

  const bridge = {};
  const getter = (name) => () => (name in values ? values[name] : undefined);
  for (const name of ["getRoomId", "getExtUUID", "getExtName", "getExtVersion", "getExtPType", "getHostName",
                      "getHostPlatform", "getHostVersion", "getUserNickName", "getUserAvatarUrl", "getUserSex",
                      "getExtType", "getLumoUid", "getLoginLumoUid", "getForegroundState", "getAppearState",
                      "getUserLevel"]) {
    // A getter the file does not set is left to the stub.
    if (name in values) bridge["gameExt_Bridge_" + name] = getter(name);
  }
  const textRequests = ["getExtInfo", "getMoreUserInfo", "getUserInfo", "getViewerLatencyMode", "getStreamerInfo",
                        "getGiftConfig", "getHostInfo", "getLiveRoomBarrageFeatureInfo",
                        "getLiveRoomEffectFeatureInfo", "getLiveRoomPlayerFeatureInfo", "getLiveRoomUIFeatureInfo",
                        "getLiveRoomStreamFeatureInfo", "getLiveRoomOrientationFeatureInfo", "getToken",
                        "getLiveInfo", "getSubscriberSummary", "getInitialParam", "getTid", "currentChannelInfo"];
  const codeRequests = ["setViewerLatencyMode", "setLiveRoomBarrageFeature", "setLiveRoomEffectFeature",
                        "setLiveRoomPlayerFeature", "setLiveRoomUIFeature", "setLiveRoomStreamFeature",
                        "setLiveRoomOrientationFeature", "share", "getSubscribeInfo", "sendGift", "advancedSendGift",
                        "openUrl", "reportText", "showLogin"];
  // The request id comes first and the callback last.
  for (const name of textRequests.concat(codeRequests)) {
    bridge["gameExt_Bridge_" + name] = (id, ...rest) => {
      const answer = rest[rest.length - 1];
      if (!(name in answers)) return unanswered(name);
      const value = answers[name];
      later(() => answer(id, codeRequests.includes(name) ? value : text(value)));
    };
  }
  bridge.gameExt_Bridge_getItem = (id, key, answer) => {
    const found = Object.prototype.hasOwnProperty.call(items, key);
    const value = found ? items[key] : "";
    later(() => answer(id, found ? 1 : 0, value));
  };
  bridge.gameExt_Bridge_commonOperate = (id, param, answer) => {
    let key;
    try {
      key = JSON.parse(param).key;
    } catch (e) {
      key = undefined;
    }
    const byKey = answers.commonOperate || {};
    if (typeof key !== "string" || !(key in byKey)) return unanswered(typeof key === "string" ? key : "commonOperate");
    const a = byKey[key];
    later(() => answer(id, a.code, "text" in a ? text(a.text) : ""));
  };
  const send = (list, id, callback) => {
    for (const event of list || []) later(() => callback(id, text(event)));
  };
  bridge.gameExt_Bridge_observerOn = (id, topic, callback) => {
    observers[topic] = {id: id, callback: callback};
    send((events.observerOn || {})[topic], id, callback);
  };
  bridge.gameExt_Bridge_onMessage = (id, topic, callback) => send((events.onMessage || {})[topic], id, callback);
  bridge.gameExt_Bridge_onLayoutChange = (id, callback) => send(events.onLayoutChange, id, callback);
  bridge.gameExt_Bridge_onBarrageChange = (id, callback) => send(events.onBarrageChange, id, callback);
  bridge.gameExt_Bridge_observerOff = (topic) => { delete observers[topic]; };
  bridge.gameExt_Bridge_observerEmit = (topic, message) => {
    const o = observers[topic];
    if (o) later(() => o.callback(o.id, message));
  };
  bridge.gameExt_Bridge_setItem = (key, value) => { items[key] = value; };
  bridge.gameExt_Bridge_removeItem = (key) => { delete items[key]; };
  for (const name of ["offMessage", "offBarrageChange", "mutePlay", "unmutePlay", "leadSubscribe", "leadBarrage",
                      "openFeedbackForm", "logout", "setLayout", "localControlPanelVisible"]) {
    bridge["gameExt_Bridge_" + name] = () => {};
  }
  return bridge;
};
