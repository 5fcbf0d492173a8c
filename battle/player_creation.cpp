/*
 * Turns the stored join reply into live objects in a fixed order: local tank, registry clearing,
 * other tanks, bullets. The local tank comes first because the reply is useless without it and its
 * template supplies the bullets. A bad record further down costs just that one object, while a bad
 * local record stops everything before anything is made.
 */
#include "battle/player_creation.h"

#include "battle/bullet_move.h"
#include "battle/record_check.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "framework/vk_object_pool_manager.h"
#include "world/player_creation_hook.h"
#include "world/tank_actor_manager.h"
#include "world/tank_templates.h"

namespace battle {

namespace {

// The join reply names at most a match's players and its live bullets;
// longer lists are cut rather than instantiated without limit.
constexpr int kMaxJoinTanks = 64;
constexpr int kMaxJoinBullets = 512;

// Gives an empty reference when the colour has no template or the template carries no TankActor;
// in the second case the stray instance is destroyed.
engine::Ref<TankActor> MakeTank(int colorId) {
    engine::PrefabPtr prefab = world::TankTemplates::GetTank(colorId);
    if (!prefab) return {};
    engine::Ref<engine::GameObject> go = engine::Object::Instantiate(prefab);
    if (!go) return {};
    engine::Ref<TankActor> tank = go->GetComponent<TankActor>();
    if (!tank) engine::Object::Destroy(go);
    return tank;
}

}  // namespace

engine::Ref<TankActor> CreatePlayersFromJoinReply() {
    // Taking the reply out means a second call finds none and makes nothing twice.
    world::MessagePtr join = std::move(world::TankActorManager::mScJoinMsg);
    world::TankActorManager::mScJoinMsg.reset();
    if (!join || !join->has_scfastjoingame() || !join->scfastjoingame().has_playerinfo()) {
        engine::Log::Warning("battle", "No Join Reply");
        return {};
    }
    GSProto::CMD_FAST_JOINGAME_SC* reply = join->mutable_scfastjoingame();
    GSProto::PlayerBase* self = reply->mutable_playerinfo();
    if (!IsValid(*self)) {
        RefuseRecord("PlayerBase");
        return {};
    }

    engine::Ref<TankActor> local = MakeTank(self->colorid());
    if (!local) {
        engine::Log::Warning("battle", "No Tank Template|{}", self->colorid());
        return {};
    }
    local->mLocalPlayer = true;
    // This pointer shares ownership of the whole message but points at the record inside it.
    // Nothing is copied, the message lives as long as a tank or bullet uses a part of it, and
    // count changes are written into it.
    local->SetLocalPlayerData(std::shared_ptr<GSProto::PlayerBase>(join, self));

    // The cache stays: the local tank's first frame replays what arrived
    // between the join reply and now.
    world::TankActorManager::Clear(world::CacheMode::Keep);
    world::TankActorManager::AddPlayer(local);

    auto* others = reply->mutable_otherplayerlist();
    const int nTanks = std::min(others->size(), kMaxJoinTanks);
    if (others->size() > kMaxJoinTanks) RefuseRecord("CMD_FAST_JOINGAME_SC.otherPlayerList");
    for (int i = 0; i < nTanks; ++i) {
        GSProto::PlayerAppear* other = others->Mutable(i);
        if (!IsValid(*other)) {
            RefuseRecord("PlayerAppear");
            continue;
        }
        // A second tank under the local handle would make look-ups by handle ambiguous.
        if (other->objecthandle() == local->GetHandle()) {
            RefuseRecord("PlayerAppear (local handle)");
            continue;
        }
        engine::Ref<TankActor> tank = MakeTank(other->colorid());
        if (!tank) continue;
        tank->mLocalPlayer = false;
        tank->SetAppearData(std::shared_ptr<GSProto::PlayerAppear>(join, other));
        world::TankActorManager::AddPlayer(tank);
    }

    auto* bullets = reply->mutable_szbulletlist();
    const int nBullets = std::min(bullets->size(), kMaxJoinBullets);
    if (bullets->size() > kMaxJoinBullets) RefuseRecord("CMD_FAST_JOINGAME_SC.szBulletList");
    // Every bullet here comes from the local tank's template, so without one the list is passed
    // over.
    for (int i = 0; i < nBullets && local->mBullet; ++i) {
        GSProto::BulletBaseInfo* info = bullets->Mutable(i);
        if (!IsValid(*info)) {
            RefuseRecord("BulletBaseInfo");
            continue;
        }
        engine::Ref<engine::GameObject> go = framework::VkObjectPoolManager::AquireObject(local->mBullet);
        engine::Ref<BulletMove> bullet = go ? go->GetComponent<BulletMove>() : engine::Ref<BulletMove>{};
        if (!bullet) {
            if (go) engine::Object::Destroy(go);
            continue;
        }
        go->GetTransform().SetPosition({info->pos().x(), info->pos().y(), info->pos().z()});
        // Handle and record are set after the object is acquired, because OnEnable clears both.
        // The first Update then takes speed and heading from the record.
        bullet->mBulletEntityHandle = info->bullethandle();
        bullet->AddMoveInfo(std::shared_ptr<GSProto::BulletBaseInfo>(join, info));
        world::TankActorManager::AddBullet(bullet);
    }
    return local;
}

void PlayerCreateHelper::Awake() {
    world::PlayerCreationHook::Run([] { CreatePlayersFromJoinReply(); });
}

}  // namespace battle
