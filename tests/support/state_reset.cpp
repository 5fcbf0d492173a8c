/*
 * Returns the client's process-wide state to a clean start through static reset calls, whose order
 * matters because tearing down one part can still reach another. The full reset wraps the battle
 * one, with the connection handled before it and the input and platform state after it.
 */
#include "tests/support/state_reset.h"

#include "battle/bullet_move.h"
#include "battle/record_check.h"
#include "engine/core/engine.h"
#include "engine/core/main_thread.h"
#include "engine/fx/audio_source.h"
#include "engine/input/input.h"
#include "engine/platform/device.h"
#include "engine/platform/settings.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_camera.h"
#include "framework/deferred_runner.h"
#include "framework/vk_object_pool_manager.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "world/battle_hud.h"
#include "world/link_timing.h"
#include "world/player_creation_hook.h"
#include "world/tank_actor_manager.h"
#include "world/tank_templates.h"

namespace testsupport {

// Makes no reset call for the network manager, posted callbacks, input or settings, so a test that
// changes those needs ResetClientState.
void ResetBattleState() {
    engine::Engine::Reset();
    world::TankActorManager::Reset();
    battle::BulletMove::ResetStatics();
    world::BattleHud::Reset();
    world::LinkTiming::Reset();
    world::TankTemplates::Reset();
    world::PlayerCreationHook::ClearCreateHook();
    battle::ResetRefusedRecords();
    net::PBNetworkWrapper::Reset();
    framework::VkObjectPoolManager::Reset();
    // Cleared after the engine's objects, so that a task queued by an OnDestroy goes too.
    framework::DeferredRunner::Reset();
    engine::AudioSource::ClearPlayed();
}

void ResetClientState() {
    net::NetworkManager::Reset();
    ResetBattleState();
    // Follows both the connection and the battle, so that callbacks posted during their teardown
    // do not reach the next test.
    engine::MainThread::Reset();
    engine::Input::Reset();
    engine::UICamera::ResetState();
    engine::Screen::Reset();
    engine::Device::Reset();
    engine::Settings::Reset();
}

}  // namespace testsupport
