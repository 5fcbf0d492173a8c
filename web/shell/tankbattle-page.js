// Starts the game in the page: the canvas, where the program's output goes
// (the trace to the console's log, the game's log at its levels), the
// loading line, and a failure shown on the page itself, not only in the
// console: a start the game refused (a bad address, a TCP server), a
// browser that cannot run it, or a crash.
"use strict";

var Module = (function () {
  const status = document.getElementById("status");
  const failure = document.getElementById("failure");
  const canvas = document.getElementById("canvas");

  function showError(text) {
    Module.tbFailed = true;
    status.style.display = "none";
    failure.textContent = text;
    failure.style.display = "block";
    document.title = "Tank battle: " + text;
  }

  if (typeof WebAssembly !== "object") {
    showError("This browser cannot run the game (no WebAssembly).");
  }

  return {
    canvas: canvas,
    // Trace lines (trace=console) come on standard output.
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => {
      if (text) status.textContent = text.replace(/\(([0-9]+)\/([0-9]+)\)/, (m, a, b) =>
        "(" + Math.round((100 * a) / Math.max(1, b)) + "%)");
    },
    tbShowError: showError,
    tbLockStore: (name) => window.tbLockSettingsStore(name),
    tbOnPageEvent: (name, detail) => {
      if (name === "first-frame") {
        status.style.display = "none";
        Module.tbFirstFrameAt = performance.now();
        canvas.focus();
      } else if (name === "failed") {
        showError("The game could not start: " + (Module.tbLastError || "exit code " + detail));
      } else if (name === "ended") {
        Module.tbEnded = Number(detail);
      }
      window.dispatchEvent(new CustomEvent("tankbattle", {detail: {name: name, detail: detail}}));
    },
    onAbort: (what) => showError("The game stopped: " + what),
  };
})();

// An error nothing caught ends the game's frames: say so.
window.addEventListener("error", (event) => {
  Module.tbShowError((Module.tbFirstFrameAt ? "The game stopped: " : "The game could not start: ") + event.message);
});
