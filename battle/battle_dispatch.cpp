#include "battle/battle_dispatch.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "battle/bullet_move.h"
#include "battle/record_check.h"
#include "battle/tank_actor.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/math/rotation.h"
#include "framework/vk_object_pool_manager.h"
#include "engine/physics/shapes.h"
#include "rules/game_rules.h"
#include "world/i_battle_hud.h"
#include "world/i_tank_movement.h"
#include "world/rank_item.h"
#include "world/tank_templates.h"

namespace battle {

namespace {

// Far above any real match (ten players); a list longer than this is cut.
constexpr int kMaxTanksPerMessage = 64;
constexpr int kMaxBulletsPerMessage = 512;
// Distinct tank handles the registry takes before refusing new ones.
constexpr std::size_t kMaxRegisteredTanks = 1024;
// How far from where a shot started its shooter may be shown.
constexpr float kShooterReach = 2.0f;

// `record` must lie inside the message `owner` holds. Nothing is copied, so whoever holds the
// result sees the same object as the other holders of the message.
template <typename Record>
std::shared_ptr<Record> Share(const world::MessagePtr& owner, Record* record) {
    // Aliasing: the record keeps its whole message alive.
    return std::shared_ptr<Record>(owner, record);
}

// Cuts the list instead of dropping it: 70 tanks against a limit of 64 give one refusal, and the
// first 64 are still handled.
int Bounded(int size, int limit, const char* kind) {
    if (size <= limit) return size;
    RefuseRecord(kind);
    return limit;
}

glm::vec3 ToVec(const GSProto::PBVector3& p) { return {p.x(), p.y(), p.z()}; }

}  // namespace

// A command with no case here, or one whose payload is absent, is ignored without a refusal;
// RefuseRecord is for content that is present but fails a check. Handlers that share records get
// `owner`, the others just the message.
void BattleDispatch::Dispatch(const world::MessagePtr& owner) {
    const GSProto::SCMessage& msg = *owner;
    switch (msg.icmd()) {
        case GSProto::CMD_MOVE:
            // CMD_MOVE concerns the local tank alone and is dropped while there is none; the other
            // tanks' moves come with CMD_REPLICATE_MOVE.
            if (!msg.has_scmove() || !mLocal.mLocalPlayer) return;
            if (!IsValid(msg.scmove())) {
                RefuseRecord("CMD_MOVE_SC");
                return;
            }
            if (engine::Ref<world::ITankMovement> mv = mLocal.Movement()) {
                mv->SetServerMove(Share(owner, owner->mutable_scmove()));
            }
            return;
        case GSProto::CMD_PLAYER_APPEAR:
            if (msg.has_scappear()) OnPlayerAppear(owner);
            return;
        case GSProto::CMD_GAME_FINISH:
            OnGameFinish(msg);
            return;
        case GSProto::CMD_REPLICATE_MOVE:
            if (msg.has_screplicatemove()) OnReplicateMove(owner);
            return;
        case GSProto::CMD_BULLET_APPEAR:
            if (msg.has_scbulletappear()) OnBulletAppear(owner);
            return;
        case GSProto::CMD_BULLET_MOVE:
            if (msg.has_scbulletmove()) OnBulletMove(owner);
            return;
        case GSProto::CMD_BULLET_DISAPPEAR:
            OnBulletDisappear(msg);
            return;
        case GSProto::CMD_DEATH:
            OnDeath(msg);
            return;
        case GSProto::CMD_RELIVE:
            if (msg.has_screlive()) OnRelive(owner);
            return;
        default:
            return;
    }
}

void BattleDispatch::OnPlayerAppear(const world::MessagePtr& msg) {
    auto* list = msg->mutable_scappear()->mutable_szplayerlist();
    const int n = Bounded(list->size(), kMaxTanksPerMessage, "CMD_PLAYER_APPEAR_SC");
    for (int i = 0; i < n; ++i) {
        GSProto::PlayerAppear* record = list->Mutable(i);
        if (!IsValid(*record)) {
            RefuseRecord("PlayerAppear");
            continue;
        }
        // A remote tank under the local tank's handle would take the local
        // tank's registry entry and every message meant for it.
        engine::Ref<TankActor> existing = world::TankActorManager::GetPlayer(record->objecthandle()).As<TankActor>();
        if (existing && existing->mLocalPlayer) {
            RefuseRecord("PlayerAppear (local handle)");
            continue;
        }
        if (!existing && world::TankActorManager::TankCount() >= kMaxRegisteredTanks) {
            RefuseRecord("PlayerAppear (registry full)");
            continue;
        }
        engine::PrefabPtr prefab = world::TankTemplates::GetTank(record->colorid());
        if (!prefab) {
            RefuseRecord("PlayerAppear (no tank template)");
            continue;
        }
        engine::Ref<engine::GameObject> go = engine::Object::Instantiate(prefab);
        engine::Ref<TankActor> tank = go ? go->GetComponent<TankActor>() : engine::Ref<TankActor>{};
        if (!tank) {
            RefuseRecord("PlayerAppear (template without TankActor)");
            continue;
        }
        tank->mLocalPlayer = false;
        tank->mOtherPlayer = Share(msg, record);
        tank->mEntityHandle = record->objecthandle();
        // An appear brings a tank that has just joined or come back.
        tank->mSpawnedNow = true;
        // The registry forgets the tank it held under this handle; left in
        // the scene, every repeated appear would add a tank for good.
        if (existing) {
            if (existing->mHeadName) engine::Object::Destroy(existing->mHeadName);
            engine::Object::Destroy(engine::Ref<engine::GameObject>(&existing->GetGameObject()));
        }
        world::TankActorManager::AddPlayer(tank);
    }
}

void BattleDispatch::OnGameFinish(const GSProto::SCMessage& msg) {
    if (!msg.has_scgameresult() || !msg.scgameresult().has_result()) return;
    const GSProto::PlayerGameResult& result = msg.scgameresult().result();
    // The three figures go into an item of their own, so what the HUD receives does not hold on to
    // the message.
    auto item = std::make_shared<world::RankItem>();
    item->mDeathCount = result.ideathcount();
    item->mRankIndex = result.irank();
    item->mRankKill = result.ikillcount();
    if (world::IBattleHud* hud = world::BattleHud::Current()) hud->OpenResult(item);
}

// Creates nothing: a record reaches only a tank that is already registered, and an unknown handle
// is passed over without a refusal.
void BattleDispatch::OnReplicateMove(const world::MessagePtr& msg) {
    auto* list = msg->mutable_screplicatemove()->mutable_szmovelist();
    for (int i = 0; i < list->size(); ++i) {
        GSProto::ReplicateMoveItem* item = list->Mutable(i);
        if (!IsValid(*item)) {
            RefuseRecord("ReplicateMoveItem");
            continue;
        }
        engine::Ref<TankActor> tank = world::TankActorManager::GetPlayer(item->entityhandle()).As<TankActor>();
        // The local tank is left out because its server moves arrive through SetServerMove; taking
        // them here too would also play it as a simulated tank.
        if (!tank || tank->mLocalPlayer) continue;
        if (engine::Ref<world::ITankMovement> mv = tank->Movement()) mv->AddSimulateMove(Share(msg, item));
    }
}

void BattleDispatch::OnBulletAppear(const world::MessagePtr& msg) {
    if (!mLocal.mBullet) return;
    auto* list = msg->mutable_scbulletappear()->mutable_szbulletlist();
    const int n = Bounded(list->size(), kMaxBulletsPerMessage, "CMD_BULLET_APPEAR_SC");
    for (int i = 0; i < n; ++i) {
        GSProto::BulletBaseInfo* record = list->Mutable(i);
        if (!IsValid(*record)) {
            RefuseRecord("BulletBaseInfo");
            continue;
        }
        // The player's own shot is shown already, its shell flying: it
        // becomes the server's bullet, without a second flash.
        const std::optional<engine::Ref<BulletMove>> own = mLocal.TakeOwnShot(*record);
        engine::Ref<BulletMove> bullet = own ? *own : engine::Ref<BulletMove>{};
        if (own && !bullet) continue;  // its shell has gone already: nothing more to show
        if (bullet) engine::Log::Debug("battle", "own shot {} is bullet {}", bullet->OwnShot(), record->bullethandle());
        if (!bullet) {
            engine::Ref<engine::GameObject> go = framework::VkObjectPoolManager::AquireObject(mLocal.mBullet);
            bullet = go ? go->GetComponent<BulletMove>() : engine::Ref<BulletMove>{};
            if (!bullet) {
                // A template without its behaviour is a scene fault, not the server's.
                if (go) engine::Object::Destroy(go);
                RefuseRecord("BulletBaseInfo (template without BulletMove)");
                continue;
            }
            go->SetActive(false);
            mLocal.PlayShotEffects(ToVec(record->pos()));
            go->GetTransform().SetPosition(ToVec(record->pos()));
            go->SetActive(true);
        }
        EndShootersShield(*record);
        bullet->mBulletEntityHandle = record->bullethandle();
        bullet->AddMoveInfo(Share(msg, record));
        // A live bullet under the same handle could never be removed again:
        // no later report can name it.
        if (engine::Ref<BulletMove> earlier = world::TankActorManager::GetBullet(record->bullethandle()).As<BulletMove>()) {
            framework::VkObjectPoolManager::ReleaseObject(engine::Ref<engine::GameObject>(&earlier->GetGameObject()));
        }
        world::TankActorManager::AddBullet(bullet);
    }
}

void BattleDispatch::OnBulletMove(const world::MessagePtr& msg) {
    auto* list = msg->mutable_scbulletmove()->mutable_szbulletlist();
    for (int i = 0; i < list->size(); ++i) {
        GSProto::BulletBaseInfo* record = list->Mutable(i);
        if (!IsValid(*record)) {
            RefuseRecord("BulletBaseInfo");
            continue;
        }
        // Moves for a handle with no registered bullet are skipped; only OnBulletAppear creates
        // bullets.
        if (engine::Ref<BulletMove> bullet = world::TankActorManager::GetBullet(record->bullethandle()).As<BulletMove>()) {
            bullet->AddMoveInfo(Share(msg, record));
        }
    }
}

void BattleDispatch::OnBulletDisappear(const GSProto::SCMessage& msg) {
    if (!msg.has_scbulletdisappear()) return;
    for (const GSProto::BulletHitInfo& hit : msg.scbulletdisappear().szhitlist()) {
        engine::Ref<BulletMove> bullet = world::TankActorManager::GetBullet(hit.entityhandle()).As<BulletMove>();
        // A shell ends once; a second report of it must not take its damage
        // again. Handle 0 is no tank: the shell ended on a wall or by age.
        if (!bullet) continue;
        if (hit.targethandle() != 0) {
            if (engine::Ref<TankActor> target = world::TankActorManager::GetPlayer(hit.targethandle()).As<TankActor>()) {
                target->TakeHit(-engine::Rotate(bullet->GetTransform().Rotation(), glm::vec3(1.0f, 0.0f, 0.0f)));
            }
        }
        bullet->HitTarget(world::TankActorManager::GetPlayer(hit.targethandle()));
    }
}

void BattleDispatch::EndShootersShield(const GSProto::BulletBaseInfo& record) {
    // Where the shooter stood: a muzzle's length back along the shell's
    // heading, and up to the longest start a shell may have had on its line
    // before it was announced. The nearest tank shown there fired it; the
    // tanks shown run a little behind the server, hence the reach.
    const glm::vec3 dir = engine::Rotate(engine::HeadingRotation(record.rotation()), glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::vec3 origin = ToVec(record.pos()) - dir * rules::kMuzzleDistance;
    const glm::vec3 farthest = origin - dir * (rules::kBulletSpeed * static_cast<float>(rules::kMaxShotLagSeconds));
    world::TankActorManager::GetAllTank(mTanks);
    engine::Ref<TankActor> shooter;
    float best = kShooterReach * kShooterReach;
    for (const engine::Ref<world::ITankActor>& entry : mTanks) {
        engine::Ref<TankActor> tank = entry.As<TankActor>();
        if (!tank || !tank->GetGameObject().ActiveInHierarchy()) continue;
        const glm::vec3 d = tank->GetTransform().Position() - engine::ClosestPointOnSegment(origin, farthest, tank->GetTransform().Position());
        const float d2 = d.x * d.x + d.z * d.z;
        if (d2 <= best) {
            best = d2;
            shooter = tank;
        }
    }
    mTanks.clear();
    if (shooter) shooter->EndSpawnShield();
}

void BattleDispatch::OnDeath(const GSProto::SCMessage& msg) {
    if (!msg.has_scdeath()) return;
    const GSProto::CMD_DEATH_SC& death = msg.scdeath();
    engine::Ref<TankActor> victim = world::TankActorManager::GetPlayer(death.entityhandle()).As<TankActor>();
    if (!victim) return;
    // Copied before Death, since the kill feed needs the name even if the tank can no longer be
    // found afterwards.
    const std::string victimName = victim->NickName();
    victim->Death(NonNegative(death.irelivetime()), death.entityhandle());
    // Fetched again because Death may change what is registered under the handle; from here on the
    // victim can be null.
    victim = world::TankActorManager::GetPlayer(death.entityhandle()).As<TankActor>();
    if (victim) {
        victim->SetDeathCount(1);
        victim->SetRank();
    }
    std::string killerName;
    // A tank that died by its own handle earns no kill. The killer's name then stays empty, as it
    // does for an unregistered killer, and the feed still gets its entry.
    if (death.killerhandle() != death.entityhandle()) {
        if (engine::Ref<TankActor> killer = world::TankActorManager::GetPlayer(death.killerhandle()).As<TankActor>()) {
            killer->SetKillCount(1);
            killer->SetRank();
            killerName = killer->NickName();
        }
    }
    if (world::IBattleHud* hud = world::BattleHud::Current()) hud->AddKillFeed(killerName, victimName);
}

void BattleDispatch::OnRelive(const world::MessagePtr& msg) {
    const GSProto::CMD_RELIVE_SC& relive = msg->screlive();
    if (!relive.has_playerinfo()) return;
    if (!IsValid(relive.playerinfo())) {
        RefuseRecord("PlayerBase");
        return;
    }
    // Serves the local tank and remote ones alike, as nothing here looks at mLocalPlayer.
    engine::Ref<TankActor> tank = world::TankActorManager::GetPlayer(relive.playerinfo().entityhandle()).As<TankActor>();
    if (!tank) return;
    tank->SetBulletCount(tank->mMaxBulletCount, tank->mMaxBulletCount);
    // Takes the whole message rather than the player record, so it can keep the message alive if
    // it needs to.
    tank->ReLive(msg);
}

}  // namespace battle
