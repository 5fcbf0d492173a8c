#include "tests/support/state_reset.h"

#include "battle/battle_hud.h"
#include "battle/player_creation.h"
#include "battle/record_check.h"
#include "battle/tank_actor_manager.h"
#include "battle/tank_templates.h"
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

namespace testsupport {

void ResetBattleState() {
    engine::Engine::Reset();
    battle::TankActorManager::Reset();
    battle::BattleHud::Reset();
    battle::TankTemplates::Reset();
    battle::PlayerCreateHelper::ClearCreateHook();
    battle::ResetRefusedRecords();
    net::PBNetworkWrapper::Reset();
    framework::VkObjectPoolManager::Reset();
    framework::DeferredRunner::Reset();
    engine::AudioSource::ClearPlayed();
}

void ResetClientState() {
    net::NetworkManager::Reset();
    ResetBattleState();
    engine::MainThread::Reset();
    engine::Input::Reset();
    engine::UICamera::ResetState();
    engine::Screen::Reset();
    engine::Device::Reset();
    engine::Settings::Reset();
}

}  // namespace testsupport
