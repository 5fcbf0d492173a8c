/*
 * Builds tank prefabs that carry a movement controller and installs them as the world's tank
 * templates, so that tanks spawned through those templates can be moved and collided in a test.
 * Tests feed in acknowledgements or rejections made by the message helpers, place bricks as
 * obstacles, and drain the send queue to see what the client sent. The network manager and physics
 * are global state, so both are reset before and after each test.
 */
#pragma once

// The battle's test world with real movement controllers on the tanks: a
// capsule of radius 0.75 on each tank's root, a spawn effect and a local
// marker. Frames are 0.02 s; server messages go in through the codec's
// receive event, and what the client sent is read back from the transport's
// send queue. No server, no socket.

#include <memory>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/sphere_collider.h"
#include "movement/custom_character_controller.h"
#include "net/network_manager.h"
#include "tests/battle/battle_fixture.h"

namespace movementtest {

using battletest::T;
using engine::Ref;
using movement::CustomCharacterController;

constexpr float kRadius = 0.75f;
constexpr double kDt = 0.02;

inline engine::PrefabPtr TankWithController(const std::string& name, engine::PrefabPtr bullet,
                                            engine::PrefabPtr death, engine::PrefabPtr muzzle) {
    // The lambda captures by value because it runs when the prefab is instantiated, after this
    // function has returned. Each run builds a separate tank with its own children.
    return engine::Prefab::Create(name, [=] {
        auto root = engine::GameObject::Create(name);
        auto actor = root->AddComponent<battle::TankActor>();
        root->AddComponent<engine::Renderer>()->SetLocalBox({0, 0.5f, 0}, {2, 1, 2});
        root->AddComponent<engine::CapsuleCollider>(
            engine::CapsuleCollider::Config{.center = {0, 1, 0}, .radius = kRadius, .height = 2.0f});
        auto controller = root->AddComponent<CustomCharacterController>();
        auto body = engine::GameObject::Create("Body", T(root));
        auto gun = engine::GameObject::Create("Gun", T(root));
        auto camGo = engine::GameObject::Create("Camera", T(root));
        auto cam = camGo->AddComponent<engine::Camera>();
        cam->SetFieldOfView(60.0f);
        // The camera object starts inactive, as does the spawn effect below, while the local
        // marker is left active.
        camGo->SetActive(false);
        auto born = engine::GameObject::Create("Born", T(root));
        born->AddComponent<engine::ParticleSystem>()->SetDuration(2.0f);
        born->SetActive(false);
        auto marker = engine::GameObject::Create("LocalMarker", T(root));
        controller->mBornEffect = born;
        controller->mLocalEffect = marker;
        actor->mRotationBody = T(body);
        actor->mGunTransform = T(gun);
        actor->mCamera = cam;
        actor->mBullet = bullet;
        actor->mDeath = death;
        actor->mBulletShoot = muzzle;
        return root;
    });
}

class ControllerTest : public battletest::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        net::NetworkManager::Reset();
        engine::Physics::Reset();
        std::vector<engine::PrefabPtr> tanks;
        for (int colour = 0; colour < 2; ++colour) {
            tanks.push_back(TankWithController("Tank" + std::to_string(colour), mTemplates.bullet,
                                               mTemplates.death, mTemplates.muzzle));
        }
        // The provider keeps its own copy of the prefab list, since the local vector is gone once
        // SetUp returns.
        world::TankTemplates::SetProvider([tanks](int colour) -> engine::PrefabPtr {
            // Colours count from 1 and wrap round the two prefabs: 1 gives index 0, 2 gives 1, 3
            // gives 0. Raising the colour to at least 1 before the cast keeps 0 and negative
            // values at index 0 instead of turning them into huge unsigned numbers.
            return tanks[static_cast<size_t>(std::max(colour, 1) - 1) % tanks.size()];
        });
    }
    void TearDown() override {
        BattleTest::TearDown();
        net::NetworkManager::Reset();
        engine::Physics::Reset();
    }

    // The tank is dereferenced without a check, so it must have been spawned before this is
    // called.
    static Ref<CustomCharacterController> Controller(int handle) {
        return Tank(handle)->GetComponent<CustomCharacterController>();
    }

    // Every CSMessage queued for sending since the last call, in order.
    static std::vector<GSProto::CSMessage> Sent() {
        std::vector<GSProto::CSMessage> out;
        net::CircleQueue& q = net::NetworkManager::SendQueue();
        std::vector<uint8_t> bytes(10240);
        // Fewer than two bytes cannot hold a length prefix, so the loop ends there. Popping
        // consumes the data, which is why a second call returns only newer messages.
        while (q.GetDataSize() >= 2) {
            int n = 2;
            q.PopData(bytes.data(), 0, n);
            // The prefix is big-endian and counts its own two bytes: 0x01 0x04 means 260, leaving
            // a body of 258 bytes. The body overwrites the prefix in the same buffer, so the
            // length has to be worked out before the next pop.
            int len = ((bytes[0] << 8) | bytes[1]) - 2;
            q.PopData(bytes.data(), 0, len);
            GSProto::CSMessage msg;
            EXPECT_TRUE(msg.ParseFromArray(bytes.data(), len));
            out.push_back(std::move(msg));
        }
        return out;
    }

    // The time stamp is the caller's to choose; to answer a particular move, pass the one that
    // move was sent with.
    static battletest::MessagePtr AckMsg(bool good, float timeStamp) {
        auto m = battletest::Msg(GSProto::CMD_MOVE);
        m->mutable_scmove()->set_backgood(good);
        m->mutable_scmove()->set_timestamp(timeStamp);
        return m;
    }
    // A rejection is an acknowledgement with the good flag off, plus the server's position and
    // rotation. The height is fixed at 0, so only x and z can differ.
    static battletest::MessagePtr RejectMsg(float timeStamp, float x, float z, float rotation) {
        auto m = AckMsg(false, timeStamp);
        battletest::SetVec(m->mutable_scmove()->mutable_serverpos(), x, 0, z);
        m->mutable_scmove()->set_serverrotation(rotation);
        return m;
    }

    // A box collider (a brick) centred at (x, 0.5, z), turned by `yaw` degrees.
    static Ref<engine::GameObject> Brick(float x, float z, engine::Vector3 size, float yaw = 0.0f) {
        auto go = engine::GameObject::Create("Brick");
        go->GetTransform().SetPosition({x, 0.5f, z});
        go->GetTransform().SetRotation(engine::AngleAxis(yaw, engine::kVector3Up));
        go->AddComponent<engine::BoxCollider>(engine::BoxCollider::Config{.size = size});
        return go;
    }
};

}  // namespace movementtest
