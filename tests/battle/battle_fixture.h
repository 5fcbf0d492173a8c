/*
 * Builds the world a battle test runs in and the means to drive and observe it. SetUp resets the
 * shared state, sets the screen size, points the tank template provider at the prefabs made here
 * and installs the recording HUD. StartMatch then stores a join reply, creates the players from it
 * and steps one frame. After that a test passes built messages to Send, advances time with Frames
 * and reads what was recorded through mHud and Move. Much of the state is static in the classes
 * used, so the reset runs both before and after a test.
 */
#pragma once

// A clean engine and battle registry per test, a HUD and a movement
// controller that record what the battle asks of them, tank/bullet/effect
// templates, and builders for the server's messages. Time is stepped by the
// test (frames of 0.02 s); messages reach the local tank through the codec's
// receive event, as they do in a match.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_trace.h"
#include "battle/bullet_move.h"
#include "battle/player_creation.h"
#include "battle/record_check.h"
#include "battle/tank_actor.h"
#include "battle/tank_effects.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/fx/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "framework/deferred_runner.h"
#include "framework/vk_object_pool_manager.h"
#include "net/pb_network_wrapper.h"
#include "tests/support/null_battle_hud.h"
#include "tests/support/server_messages.h"
#include "tests/support/state_reset.h"
#include "world/i_battle_hud.h"
#include "world/i_tank_movement.h"
#include "world/tank_actor_manager.h"
#include "world/tank_templates.h"

namespace battletest {

using world::MessagePtr;
using engine::Ref;

// Records the calls in mCalls by name and in order, with the latest arguments in fields. The
// numbers start at -1 so that a test can tell a call with 0 from no call. AddKillFeed and
// OnOwnTankHit write only to their own lists, so Count finds nothing under those names.
class FakeHud : public testsupport::NullBattleHud {
public:
    std::vector<std::string> mCalls;
    std::vector<world::RankItemPtr> mRankItems;
    world::RankItemPtr mResult;
    int mBulletCur = -1, mBulletMax = -1;
    int mStartTime = -1, mRePlay = -1;
    std::vector<Ref<engine::GameObject>> mTags;

    void AddPlayInfo(const world::RankItemPtr& item) override {
        mCalls.push_back("AddPlayInfo");
        mRankItems.push_back(item);
    }
    void OpenResult(const world::RankItemPtr& item) override {
        mCalls.push_back("OpenResult");
        mResult = item;
    }
    void StartTime(int t) override {
        mCalls.push_back("StartTime");
        mStartTime = t;
    }
    void OpenRePlay(int t) override {
        mCalls.push_back("OpenRePlay");
        mRePlay = t;
    }
    void CloseRePlay() override { mCalls.push_back("CloseRePlay"); }
    void CloseBullet() override { mCalls.push_back("CloseBullet"); }
    void SetBulletCount(int cur, int max) override {
        mCalls.push_back("SetBulletCount");
        mBulletCur = cur;
        mBulletMax = max;
    }
    // The base class makes the tag, so the caller gets what the null HUD would give it; the copy
    // in mTags lets a test inspect the same object later.
    Ref<engine::GameObject> CreateHeadName(const glm::vec3& pos, const std::string& name) override {
        mCalls.push_back("CreateHeadName");
        auto tag = NullBattleHud::CreateHeadName(pos, name);
        mTags.push_back(tag);
        return tag;
    }
    std::vector<std::pair<std::string, std::string>> mKills;  // killer, victim
    void AddKillFeed(const std::string& killer, const std::string& victim) override {
        mKills.emplace_back(killer, victim);
    }
    int mHp = -1, mMaxHp = -1;
    void SetHp(int hp, int maxHp) override {
        mCalls.push_back("SetHp");
        mHp = hp;
        mMaxHp = maxHp;
    }
    std::vector<glm::vec3> mHitsFrom;
    void OnOwnTankHit(glm::vec3 towardShooter) override { mHitsFrom.push_back(towardShooter); }

    // Compares whole names exactly, so a misspelt name gives 0, just like a call that was not
    // made.
    size_t Count(const std::string& call) const {
        return static_cast<size_t>(std::count(mCalls.begin(), mCalls.end(), call));
    }
    // The latest score record of a handle.
    world::RankItemPtr LastRank(int handle) const {
        // AddPlayInfo appends a record per call, so the search runs from the end. With records for
        // handles 100, 7 and 100, LastRank(100) returns the third one; a handle without a record
        // gives null.
        for (auto it = mRankItems.rbegin(); it != mRankItems.rend(); ++it) {
            if ((*it)->mHandleID == handle) return *it;
        }
        return nullptr;
    }
};

// Sits on each tank that TankPrefab builds. Moves are kept as the messages that arrived, while
// deaths, births, hiding and dropped shots are only counted. Nothing here changes a transform, so
// a tank that moves during a test was moved by other code.
class FakeMovement : public world::ITankMovement {
public:
    std::vector<std::shared_ptr<GSProto::CMD_MOVE_SC>> mServerMoves;
    std::vector<std::shared_ptr<GSProto::ReplicateMoveItem>> mSimulated;
    int mSelfDeath = 0, mBorn = 0, mHidden = 0, mDroppedShots = 0;

    void SetServerMove(std::shared_ptr<GSProto::CMD_MOVE_SC> m) override { mServerMoves.push_back(std::move(m)); }
    void AddSimulateMove(std::shared_ptr<GSProto::ReplicateMoveItem> m) override { mSimulated.push_back(std::move(m)); }
    void onSelfDeath() override { ++mSelfDeath; }
    void DropShot() override { ++mDroppedShots; }
    void PlayBornEffect() override { ++mBorn; }
    void Hidden() override { ++mHidden; }
    void SetTankMove(glm::vec2) override {}
    void SetTankMoveEnd() override {}
    void SetTankAttackMove(glm::vec2) override {}
    void SetTankAttackEnd() override {}
};

// Wraps the object's own transform in the Ref that parent arguments and actor fields take. The
// object is dereferenced, so it must not be null.
inline Ref<engine::Transform> T(const Ref<engine::GameObject>& go) { return Ref<engine::Transform>(&go->GetTransform()); }

// The builder captures name and duration by value, because the prefab holding it outlives this
// call.
inline engine::PrefabPtr EffectPrefab(const std::string& name, float duration) {
    return engine::Prefab::Create(name, [name, duration] {
        auto go = engine::GameObject::Create(name);
        go->AddComponent<engine::ParticleSystem>()->SetDuration(duration);
        return go;
    });
}

struct Templates {
    engine::PrefabPtr bomb = EffectPrefab("Bomb", 1.0f);
    engine::PrefabPtr death = EffectPrefab("Explosion", 2.0f);
    engine::PrefabPtr muzzle = EffectPrefab("Muzzle", 0.5f);
    engine::PrefabPtr bullet;
    std::vector<engine::PrefabPtr> tanks;

    // The bullet has to exist before the tanks: TankPrefab copies the current bullet pointer into
    // its builder, so the other order would leave mBullet null on every tank. The three effects
    // are ready by then, since member initializers run before this body.
    Templates() {
        // Copied to a local so that the lambda captures the prefab pointer and not this; the
        // builder then does not depend on where the Templates object lives.
        auto bomb_ = bomb;
        bullet = engine::Prefab::Create("Bullet", [bomb_] {
            auto go = engine::GameObject::Create("Bullet");
            auto move = go->AddComponent<battle::BulletMove>();
            move->mBomb = bomb_;
            move->mBulletBomb = engine::AudioClip::Create("bullet_bomb");
            return go;
        });
        for (int colour = 0; colour < 2; ++colour) tanks.push_back(TankPrefab("Tank" + std::to_string(colour)));
    }

    // Puts actor, renderer, movement and effects on the root, and body, gun, camera, flash, shield
    // and aim on child objects. The actor's and effects' references are wired by hand, so a new
    // field that a test relies on must be set here too.
    engine::PrefabPtr TankPrefab(const std::string& name) {
        auto bullet_ = bullet, death_ = death, muzzle_ = muzzle;
        return engine::Prefab::Create(name, [name, bullet_, death_, muzzle_] {
            auto root = engine::GameObject::Create(name);
            auto actor = root->AddComponent<battle::TankActor>();
            root->AddComponent<engine::Renderer>()->SetLocalBox({0, 0.5f, 0}, {2, 1, 2});
            root->AddComponent<FakeMovement>();
            auto body = engine::GameObject::Create("Body", T(root));
            auto gun = engine::GameObject::Create("Gun", T(root));
            auto camGo = engine::GameObject::Create("Camera", T(root));
            // High above the tank, looking straight down, as in play: every
            // tank of a test lies in front of it.
            camGo->GetTransform().SetLocalPosition({0, 40, 0});
            camGo->GetTransform().SetLocalEulerAngles({90, 0, 0});
            auto cam = camGo->AddComponent<engine::Camera>();
            cam->SetFieldOfView(60.0f);
            // Each tank carries a camera, so all of them start switched off; otherwise a match
            // with several tanks would begin with several active cameras.
            camGo->SetActive(false);
            actor->mRotationBody = T(body);
            actor->mGunTransform = T(gun);
            actor->mCamera = cam;
            actor->mBullet = bullet_;
            actor->mDeath = death_;
            actor->mBulletShoot = muzzle_;
            actor->mDeathClip = engine::AudioClip::Create("death");
            actor->mShootClip = engine::AudioClip::Create("shoot");
            actor->mHitClip = engine::AudioClip::Create("hit");
            // What the tank shows of its state: its flash, shield and aim.
            auto fx = root->AddComponent<battle::TankEffects>();
            fx->mHitFlash = engine::GameObject::Create("HitFlash", T(root));
            // Flash, shield and aim start hidden, so a test that finds one active knows it was
            // switched on during play.
            fx->mHitFlash->SetActive(false);
            fx->mShield = engine::GameObject::Create("Shield", T(root));
            fx->mShield->SetActive(false);
            auto aim = engine::GameObject::Create("Aim", T(root));
            fx->mAimRoot = T(aim);
            fx->mAimLine = T(engine::GameObject::Create("AimLine", T(aim)));
            fx->mAimEnd = T(engine::GameObject::Create("AimEnd", T(aim)));
            aim->SetActive(false);
            return root;
        });
    }
};

// ---- message builders ----

using testsupport::FillAppear;
using testsupport::FillBase;
using testsupport::FillBullet;
using testsupport::Msg;
using testsupport::SetVec;

// Gives all listed players the same 5, 5, so tanks that a test must tell apart by place should
// come from JoinReply, which spreads them out.
inline MessagePtr Appear(std::initializer_list<std::pair<int, std::string>> players) {
    auto m = Msg(GSProto::CMD_PLAYER_APPEAR);
    for (const auto& [h, name] : players) FillAppear(m->mutable_scappear()->add_szplayerlist(), h, name, 5, 5);
    return m;
}

inline MessagePtr BulletAppear(int handle, float x = 0, float z = 0, float rot = 0, float speed = 10) {
    auto m = Msg(GSProto::CMD_BULLET_APPEAR);
    FillBullet(m->mutable_scbulletappear()->add_szbulletlist(), handle, x, z, rot, speed);
    return m;
}

// Unlike BulletAppear this has no defaults: a test states place, rotation and speed each time.
inline MessagePtr BulletMoveMsg(int handle, float x, float z, float rot, float speed) {
    auto m = Msg(GSProto::CMD_BULLET_MOVE);
    FillBullet(m->mutable_scbulletmove()->add_szbulletlist(), handle, x, z, rot, speed);
    return m;
}

// Bullet first, then what it hit. Both are plain ints, so swapped arguments still compile.
inline MessagePtr Disappear(int bullet, int target) {
    auto m = Msg(GSProto::CMD_BULLET_DISAPPEAR);
    auto* hit = m->mutable_scbulletdisappear()->add_szhitlist();
    hit->set_entityhandle(bullet);
    hit->set_targethandle(target);
    return m;
}

// The victim comes before the killer, the reverse of the order in which AddKillFeed receives them.
inline MessagePtr DeathMsg(int victim, int killer, int relive = 5) {
    auto m = Msg(GSProto::CMD_DEATH);
    m->mutable_scdeath()->set_entityhandle(victim);
    m->mutable_scdeath()->set_killerhandle(killer);
    m->mutable_scdeath()->set_irelivetime(relive);
    return m;
}

// The name sent is "p" whatever name the tank joined with, so a test should not expect the
// original name in this message.
inline MessagePtr ReliveMsg(int handle, float x, float z, float rot = 0) {
    auto m = Msg(GSProto::CMD_RELIVE);
    FillBase(m->mutable_screlive()->mutable_playerinfo(), handle, "p", x, z);
    m->mutable_screlive()->mutable_playerinfo()->set_rotation(rot);
    return m;
}

// The item's time of 0.04 equals two of the fixture's default frames, and its height is fixed at
// 0.
inline MessagePtr ReplicateMsg(int handle, float x, float z) {
    auto m = Msg(GSProto::CMD_REPLICATE_MOVE);
    auto* item = m->mutable_screplicatemove()->add_szmovelist();
    item->set_entityhandle(handle);
    item->set_deltatime(0.04f);
    SetVec(item->mutable_pos(), x, 0, z);
    return m;
}

// GoogleTest constructs a new fixture for each test, so mTemplates is already built when SetUp
// calls ResetAll.
class BattleTest : public ::testing::Test {
protected:
    static constexpr int kLocal = 100;

    Templates mTemplates;
    Ref<FakeHud> mHud;

    void SetUp() override {
        // Must come first: it resets the screen, so running it later would undo the size set on
        // the next line.
        ResetAll();
        engine::Screen::SetSize(1136, 640);
        // The provider is stored outside the fixture, so it captures a copy of the list and not
        // this.
        auto tanks = mTemplates.tanks;
        world::TankTemplates::SetProvider([tanks](int colour) -> engine::PrefabPtr {
            // Colours count from 1, and anything lower is treated as 1. With two prefabs, colours
            // 0 and 1 give the first, 2 gives the second and 3 gives null.
            const int index = std::max(colour, 1) - 1;
            return index < static_cast<int>(tanks.size()) ? tanks[index] : nullptr;
        });
        mHud = testsupport::InstallBattleHud<FakeHud>();
    }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        testsupport::ResetBattleState();
        engine::Screen::Reset();
    }

    // At the default step 50 frames make one second, so the 0.5 s muzzle effect spans 25 of them.
    void Frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }

    // A join reply for the local tank (handle kLocal) and the given others.
    static MessagePtr JoinReply(std::initializer_list<std::pair<int, std::string>> others = {}) {
        testsupport::JoinSpec spec{.handle = kLocal, .x = 1, .z = 2, .gameLeftTime = 300};
        for (const auto& [h, name] : others) {
            // The size is read before the new entry is added, so the others stand at x = 10, 11,
            // 12 and so on, apart from each other and from the local tank at 1.
            spec.others.push_back({.handle = h, .name = name, .x = 10.0f + static_cast<float>(spec.others.size())});
        }
        return testsupport::JoinReply(spec);
    }

    // What the login controller does at an accepted join: keep the reply,
    // open the cache.
    static void AcceptJoin(const MessagePtr& join) {
        world::TankActorManager::mScJoinMsg = join;
        // A new list makes the cache start empty for this join.
        world::TankActorManager::mCacheMsgList = std::make_shared<world::MessageList>();
    }

    // Join, create the players, run their first frame.
    Ref<battle::TankActor> StartMatch(std::initializer_list<std::pair<int, std::string>> others = {}) {
        // The reply has to be stored first, because the creation call below takes no argument and
        // works from what was kept.
        AcceptJoin(JoinReply(others));
        auto local = battle::CreatePlayersFromJoinReply();
        Frames(1);
        return local;
    }

    // Hands the message object itself to the receive event, so a test needs no connection.
    static void Send(const MessagePtr& m) { net::PBNetworkWrapper::mRecvEvent.Raise(m); }

    static Ref<battle::TankActor> Tank(int handle) { return world::TankActorManager::GetPlayer(handle).As<battle::TankActor>(); }
    // Move and Pos dereference the tank, so they need a handle that is registered at that moment.
    // To check that a tank is gone, use Tank and test its result.
    static Ref<FakeMovement> Move(int handle) { return Tank(handle)->GetComponent<FakeMovement>(); }
    static glm::vec3 Pos(const Ref<battle::TankActor>& t) { return t->GetTransform().Position(); }
};

}  // namespace battletest
