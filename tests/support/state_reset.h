#pragma once

// The client's static registries cleared, so that the next test, benchmark
// or fuzz input starts clean.

namespace testsupport {

// What a run of the battle leaves behind: the engine's objects first (their
// OnDestroy still sees the registries), then the tanks and bullets, the HUD
// registration, the tank templates and creation hook, the refused-record
// log, the codec's subscribers, the pools, deferred tasks and the record of
// sounds played.
void ResetBattleState();

// The whole client: the connection first (its completion thread may call
// into the objects), the battle as above, then the posted callbacks, the
// input, the UI camera's touches, the screen, the device and the settings.
void ResetClientState();

}  // namespace testsupport
