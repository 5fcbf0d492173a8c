// The battle HUD controller: the score table, the result and what it
// closes, revive, ping, name tags, re-login, registration and the trace.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/scene_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_root.h"
#include "gsproto.pb.h"
#include "hud/hud_trace.h"
#include "hud/ui_battle.h"
#include "hud/ui_fps_counter.h"
#include "hud/ui_name.h"
#include "hud_fixture.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "world/i_battle_hud.h"
#include "world/tank_actor_manager.h"

namespace hudtest {
namespace {

using world::RankItem;
using world::RankItemPtr;
using engine::GameObject;
using engine::Ref;
using hud::UIBattle;
using hud::UIResult;

// Builds a score record as a battle would feed it to AddPlayInfo. The handle is the key under
// which the HUD files it, so two items with the same handle stand for one player. mRankIndex is
// left alone here, because the board writes it when it sorts.
RankItemPtr Item(int handle, int kills, int deaths, std::string name = "P", bool local = false) {
    auto item = std::make_shared<RankItem>();
    item->mHandleID = handle;
    item->mRankName = std::move(name);
    item->mRankKill = kills;
    item->mDeathCount = deaths;
    item->mIsLocal = local;
    return item;
}

// A record for OpenResult carries the final counts and the server's place, with no handle, name or
// local flag. The tests therefore show that the result panel finds the player's name and the
// number of players elsewhere, in the score table.
RankItemPtr Result(int kills, int deaths, int rank) {
    auto item = std::make_shared<RankItem>();
    item->mRankKill = kills;
    item->mDeathCount = deaths;
    item->mRankIndex = rank;
    return item;
}

// Builds the whole HUD by hand under one UIRoot, so a test can reach any widget through mHud. The
// registries it touches are static and outlive a test, which is why they are reset on the way in
// and again on the way out.
class BattleHudTest : public HudTest {
protected:
    static constexpr int kRows = 5;

    void SetUp() override {
        HudTest::SetUp();
        world::TankActorManager::Reset();
        world::BattleHud::Reset();
        net::PBNetworkWrapper::Reset();
        net::NetworkManager::Reset();
        // The screen is 640 pixels high and the root's manual height is 640 units, so one unit is
        // one pixel and the centre lies at (568, 320). The name tag test computes with these
        // numbers; change them together.
        engine::Screen::SetSize(1136, 640);

        Ref<GameObject> root = Obj("UIRoot");
        Ref<engine::UIRoot> uiRoot = root->AddComponent<engine::UIRoot>();
        uiRoot->SetScalingStyle(engine::UIRoot::Scaling::Constrained);
        uiRoot->SetManualHeight(640);
        Ref<GameObject> cam = Obj("Camera", root);
        mCamera = cam->AddComponent<engine::Camera>();
        cam->AddComponent<engine::UICamera>();
        uiRoot->ApplyToCameras();

        Ref<GameObject> hudGo = Obj("UIBattle", root);
        mHud = hudGo->AddComponent<UIBattle>();
        mHud->mOverlayCamera = mCamera;
        mHud->mRoot = Obj("HeadNames", root);
        // The builder captures nothing from the fixture and makes a new object with its own label
        // at each call, so two tags never share a label.
        mHud->mHeadName = engine::Prefab::Create("HeadName", [] {
            Ref<GameObject> go = GameObject::Create("HeadName");
            Ref<hud::UIName> tag = go->AddComponent<hud::UIName>();
            tag->mName = Label("Name", go);
            return go;
        });

        Ref<hud::UIRank> rank = Obj("Rank", hudGo)->AddComponent<hud::UIRank>();
        // Five rows are fewer than the players some tests add, which is what separates a place on
        // the board from the true place on the player's own row.
        for (int i = 0; i < kRows; ++i) rank->mRankItemArray.push_back(Row("Row" + std::to_string(i), rank));
        rank->mMyRankItem = Row("MyRow", rank);
        mHud->mRank = rank;

        Ref<hud::UITime> time = Obj("Time", hudGo)->AddComponent<hud::UITime>();
        time->mTime = Label("TimeLabel", Ref<GameObject>(&time->GetGameObject()));
        mHud->mTime = time;

        Ref<GameObject> reliveGo = Obj("ReLive", hudGo);
        Ref<hud::UIReLive> relive = reliveGo->AddComponent<hud::UIReLive>();
        relive->mReLiveLabel = Label("ReLiveLabel", reliveGo);
        // The revive panel, the result and the re-login prompt start hidden. A test that finds one
        // of them active knows that a HUD call opened it.
        reliveGo->SetActive(false);
        mHud->mReLive = relive;

        Ref<GameObject> resultGo = Obj("Result", hudGo);
        Ref<hud::UIResult> result = resultGo->AddComponent<hud::UIResult>();
        result->mKillLabel = Label("Kill", resultGo);
        result->mDeathLabel = Label("Death", resultGo);
        result->mHitRateLabel = Label("HitRate", resultGo);
        result->mRankLabel = Label("RankLabel", resultGo);
        resultGo->SetActive(false);
        mHud->mResult = result;

        Ref<hud::UIBullet> bullet = Obj("Bullet", hudGo)->AddComponent<hud::UIBullet>();
        // Eight pips and eight masks match the magazine size of 8 that the tests pass to
        // SetBulletCount, so each round has a sprite for either state.
        bullet->mBulletList = Sprites("pip", 8);
        bullet->mBulletMaskList = Sprites("mask", 8);
        mHud->mBullet = bullet;

        mHud->mReLogin = Obj("ReLogin", hudGo);
        mHud->mReLogin->SetActive(false);

        Ref<hud::UIWifi> wifi = Obj("Wifi", hudGo)->AddComponent<hud::UIWifi>();
        wifi->mNetStatus = Sprite("NetStatus");
        wifi->mPingText = Label("Ping");
        mHud->mPingText = wifi;
        // Pins the connection type to the local network. Without it the status sprite checked in
        // the ping test would depend on the machine that runs the tests.
        engine::Device::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        // One frame lets the new components do their first-frame work before the test body starts
        // to drive them.
        Frames(1);
    }

    void TearDown() override {
        // The base goes first and the static registries are cleared after it, so whatever its
        // clean-up still changes in them does not reach the next test.
        HudTest::TearDown();
        world::TankActorManager::Reset();
        world::BattleHud::Reset();
        net::PBNetworkWrapper::Reset();
        net::NetworkManager::Reset();
    }

    // Makes one score line whose labels hang on its own object, below the board. SetUp uses it
    // both for the board's rows and for the player's own row, so the two kinds have the same
    // widgets.
    Ref<hud::UIRankItem> Row(const std::string& name, const Ref<hud::UIRank>& board) {
        Ref<GameObject> go = Obj(name, Ref<GameObject>(&board->GetGameObject()));
        Ref<hud::UIRankItem> row = go->AddComponent<hud::UIRankItem>();
        row->mRank = Label("Rank", go);
        row->mRankAndName = Label("Name", go);
        row->mKillAndDeath = Label("KD", go);
        row->mClolorIndex = Sprite("Color", go);
        row->mNoBody = Label("NoBody", go);
        return row;
    }
    // Reads the names from the labels and not from the records, from the top row down. Rows
    // without a player are included with their filler text, so the result has kRows entries.
    std::vector<std::string> BoardNames() const {
        std::vector<std::string> out;
        for (const auto& row : mHud->mRank->mRankItemArray) out.push_back(row->mRankAndName->Text());
        return out;
    }
    // Looks at the object's own flag and ignores its parents, so it tells whether the HUD switched
    // this very widget off.
    static bool ShownSelf(const engine::Component& c) { return c.GetGameObject().ActiveSelf(); }

    Ref<engine::Camera> mCamera;
    Ref<UIBattle> mHud;
};

// The third call carries handle 1 again, so Alpha's 0 kills become 3 and the row moves above
// Bravo's 1. The null item must be ignored: the table still holds two records, and the three rows
// left over show dashes.
TEST_F(BattleHudTest, SameHandleReplacesItsRecordAndTheBoardListsItOnce) {
    mHud->AddPlayInfo(Item(1, 0, 0, "Alpha"));
    mHud->AddPlayInfo(Item(2, 1, 0, "Bravo"));
    mHud->AddPlayInfo(Item(1, 3, 0, "Alpha"));
    mHud->AddPlayInfo(nullptr);
    EXPECT_EQ(mHud->mRankItemDic.size(), 2u);
    EXPECT_EQ(BoardNames(), (std::vector<std::string>{"Alpha", "Bravo", "--------", "--------", "--------"}));
    EXPECT_EQ(mHud->mRank->mRankItemArray[0]->mKillAndDeath->Text(), "3/0");
}

TEST_F(BattleHudTest, OwnRowShowsTheTruePositionBeyondTheBoard) {
    // The bots get 19 down to 9 kills, so Bot1 leads and all eleven stand above a player with
    // none.
    for (int h = 1; h <= 11; ++h) mHud->AddPlayInfo(Item(h, 20 - h, 0, "Bot" + std::to_string(h)));
    // No local record yet: the board fills, the own row stays as the scene left it.
    EXPECT_EQ(mHud->mRank->mMyRankItem->mRank->Text(), "");
    EXPECT_EQ(mHud->mRank->mRankItemArray[0]->mRankAndName->Text(), "Bot1");

    RankItemPtr me = Item(50, 0, 2, "Me", true);
    mHud->AddPlayInfo(me);
    // Eleven bots are ahead, so the place is 12 although the board has five rows. The position is
    // written back into the very record that was passed in, which is why the test keeps hold of
    // it.
    EXPECT_EQ(me->mRankIndex, 12);
    EXPECT_EQ(mHud->mRank->mMyRankItem->mRank->Text(), "12");
    EXPECT_EQ(mHud->mRank->mMyRankItem->mKillAndDeath->Text(), "0/2");

    // A new record for handle 50 with 30 kills beats Bot1's 19, so the own row and the top of the
    // board must both change in the same call.
    mHud->AddPlayInfo(Item(50, 30, 0, "Me", true));
    EXPECT_EQ(mHud->mRank->mMyRankItem->mRank->Text(), "1");
    EXPECT_EQ(mHud->mRank->mRankItemArray[0]->mRankAndName->Text(), "Me");
}

// The result says where the player came among how many, and who won, in
// the board's order: the player's own counts are the server's.
TEST_F(BattleHudTest, TheResultGivesThePlaceAmongThePlayersAndTheWinners) {
    Ref<GameObject> resultGo(&mHud->mResult->GetGameObject());
    // SetUp leaves this label unset. The other tests that open a result thus cover a panel without
    // a winner line.
    mHud->mResult->mWinnerLabel = Label("Winner", resultGo);
    mHud->AddPlayInfo(Item(1, 4, 1, "Alpha"));
    mHud->AddPlayInfo(Item(2, 4, 1, "Bravo"));
    mHud->AddPlayInfo(Item(3, 0, 2, "Charlie"));
    mHud->AddPlayInfo(Item(9, 0, 0, "Me", true));  // the server has more for it
    // Alpha and Bravo tie at 4 kills and 1 death, so both are named as winners. The place 3 comes
    // from the passed record, and the 4 is the number of records in the table.
    mHud->OpenResult(Result(1, 1, 3));
    EXPECT_EQ(mHud->mResult->mRankLabel->Text(), "3rd of 4");
    EXPECT_EQ(mHud->mResult->mWinnerLabel->Text(), "Winner: Alpha, Bravo");
    EXPECT_EQ(hud::TraceHud()["result"]["of"], 4);
    EXPECT_EQ(hud::TraceHud()["result"]["winner"], "Alpha, Bravo");

    // The server's first place is the player's, whatever this client counted.
    mHud->OpenResult(Result(9, 0, 1));
    EXPECT_EQ(mHud->mResult->mRankLabel->Text(), "1st of 4");
    EXPECT_EQ(mHud->mResult->mWinnerLabel->Text(), "Winner: Me");
    mHud->OpenResult(Result(0, 0, 2));
    EXPECT_EQ(mHud->mResult->mRankLabel->Text(), "2nd of 4");
    // Checks the plain "th" ending apart from the panel; the ordinals for 1, 2 and 3 are covered
    // by the results opened above.
    EXPECT_EQ(UIResult::PlaceText(7, 9), "7th of 9");
}

TEST_F(BattleHudTest, ResultHidesAmmoBoardAndClockAndEndsReviveAndReLogin) {
    mHud->StartTime(90);
    // No score record has been added, yet the panel must read "4th of 4". When the table knows
    // fewer players than the server's place implies, the total is raised to that place, so a text
    // like "4th of 0" cannot appear.
    mHud->OpenResult(Result(3, 5, 4));
    EXPECT_TRUE(mHud->mGameOver);
    EXPECT_FALSE(ShownSelf(*mHud->mBullet));
    EXPECT_FALSE(ShownSelf(*mHud->mRank));
    EXPECT_FALSE(ShownSelf(*mHud->mTime));
    EXPECT_TRUE(mHud->mResult->IsShown());
    EXPECT_EQ(mHud->mResult->mKillLabel->Text(), "3");
    EXPECT_EQ(mHud->mResult->mDeathLabel->Text(), "5");
    // Despite the label's name the figure is kills minus deaths: 3 - 5 gives -2, and the sign is
    // kept.
    EXPECT_EQ(mHud->mResult->mHitRateLabel->Text(), "-2");
    // The place among the players: four known to the score table at most.
    EXPECT_EQ(mHud->mResult->mRankLabel->Text(), "4th of 4");

    // Nothing of the battle comes back while the result is shown: not on a
    // revive, a revive request, a new clock or a death.
    mHud->CloseRePlay();
    mHud->OnReplayEvent();
    mHud->StartTime(60);
    mHud->OpenRePlay(5);
    EXPECT_FALSE(ShownSelf(*mHud->mBullet));
    EXPECT_FALSE(ShownSelf(*mHud->mRank));
    EXPECT_FALSE(ShownSelf(*mHud->mTime));
    EXPECT_FALSE(mHud->mReLive->IsShown());
    EXPECT_TRUE(mHud->mResult->IsShown());
    mHud->OpenReLogin();
    EXPECT_FALSE(mHud->mReLogin->ActiveSelf());

    // Switches off the panel alone and leaves mGameOver as it is. Re-login then opens, so what
    // holds the prompt back is the visible result and not the end of the battle.
    mHud->mResult->GetGameObject().SetActive(false);
    mHud->OpenReLogin();
    EXPECT_TRUE(mHud->mReLogin->ActiveSelf());
}

TEST_F(BattleHudTest, TheResultClosesAnOpenReviveCountdown) {
    mHud->CloseBullet();
    mHud->OpenRePlay(5);
    // An assertion that stops the test, because the later check that the countdown is closed would
    // mean nothing if it had never opened.
    ASSERT_TRUE(mHud->mReLive->IsShown());
    mHud->OpenResult(Result(0, 1, 2));
    EXPECT_FALSE(mHud->mReLive->IsShown());
    EXPECT_TRUE(mHud->mResult->IsShown());
}

TEST_F(BattleHudTest, DeathAndReviveMoveTheAmmoRowAndTheCountdown) {
    // Two rounds left of eight: 2 pips are shown and 8 - 2 = 6 are masked.
    mHud->SetBulletCount(2, 8);
    EXPECT_EQ(mHud->mBullet->Counts().shown, 2);
    EXPECT_EQ(mHud->mBullet->Counts().masked, 6);

    mHud->CloseBullet();
    EXPECT_FALSE(ShownSelf(*mHud->mBullet));
    mHud->OpenRePlay(3);
    EXPECT_TRUE(mHud->mReLive->IsShown());
    Frames(1);
    // The countdown opened at 3 and the first frame already takes one off. Before any frame the
    // full number is shown, as the trace test sees with "Relive (4)".
    EXPECT_EQ(mHud->mReLive->mReLiveLabel->Text(), "Relive (2)");
    mHud->CloseRePlay();
    EXPECT_FALSE(mHud->mReLive->IsShown());
    EXPECT_TRUE(ShownSelf(*mHud->mBullet));

    // Without an ammunition row the same calls just skip it.
    mHud->mBullet.Reset();
    mHud->CloseBullet();
    mHud->SetBulletCount(1, 8);
    mHud->CloseRePlay();
    mHud->OnReplayEvent();
}

TEST_F(BattleHudTest, ReviveButtonShowsAmmoAndSendsABodilessRelive) {
    mHud->CloseBullet();
    mHud->OnReplayEvent();
    EXPECT_TRUE(ShownSelf(*mHud->mBullet));

    net::CircleQueue& queue = net::NetworkManager::SendQueue();
    uint8_t bytes[64];
    // Goes in as the room in the buffer and comes back as the number of bytes peeked, which the
    // checks below rely on.
    int size = sizeof(bytes);
    ASSERT_TRUE(queue.PeekData(bytes, 0, size));
    ASSERT_GE(size, 2);
    // The message starts with its length in two bytes, high byte first, and that length counts the
    // two bytes themselves. A header of 00 04 would mean two bytes of header and two of message.
    EXPECT_EQ((bytes[0] << 8) | bytes[1], size);
    GSProto::CSMessage sent;
    ASSERT_TRUE(sent.ParseFromArray(bytes + 2, size - 2));
    EXPECT_EQ(sent.icmd(), GSProto::CMD_RELIVE);
    EXPECT_EQ(sent.ByteSizeLong(), static_cast<size_t>(size - 2));
    GSProto::CSMessage bare;
    bare.set_icmd(GSProto::CMD_RELIVE);
    // Parsing alone would accept extra fields. Equal bytes with a message that has just the
    // command set show that nothing else was sent.
    EXPECT_EQ(sent.SerializeAsString(), bare.SerializeAsString());
}

TEST_F(BattleHudTest, PingIsShownInTruncatedMilliseconds) {
    // 99.9 ms must give 99, so the value is cut and not rounded. The float 0.042f lies slightly
    // below 0.042: multiplied by 1000 in float it rounds to 42, while a product in double would be
    // cut to 41. The last case must stop at the largest int, since converting a larger float to
    // int is undefined in C++.
    const std::vector<std::pair<float, std::string>> cases = {
        {0.0999f, "99ms"}, {0.1f, "100ms"}, {0.042f, "42ms"}, {0.0f, "0ms"}, {0.15f, "150ms"},
        {1e12f, "2147483647ms"},
    };
    for (const auto& [seconds, text] : cases) {
        mHud->HandlePingEvent(seconds);
        EXPECT_EQ(mHud->mPingText->mPingText->Text(), text) << seconds;
    }
    EXPECT_EQ(mHud->mPingText->mNetStatus->SpriteName(), "wifi_1");
    mHud->mPingText.Reset();
    mHud->HandlePingEvent(0.05f);
}

TEST_F(BattleHudTest, NameTagIsPlacedOnTheUIPlaneWhateverTheDepth) {
    Ref<GameObject> near = mHud->CreateHeadName({700.0f, 400.0f, 0.0f}, "Near");
    Ref<GameObject> far = mHud->CreateHeadName({700.0f, 400.0f, 250.0f}, "Far");
    ASSERT_TRUE(near);
    ASSERT_TRUE(far);
    EXPECT_TRUE(far->ActiveSelf());
    EXPECT_EQ(far->GetTransform().Parent(), &mHud->mRoot->GetTransform());
    // Both tags must land where depth 0 puts them, 132 units right of the centre and 80 above it.
    // The 250 given for the far one must not move it off the UI plane.
    const glm::vec3 expect = mCamera->ScreenToWorldPoint({700.0f, 400.0f, 0.0f});
    EXPECT_EQ(far->GetTransform().Position(), expect);
    EXPECT_EQ(near->GetTransform().Position(), expect);
    // Constrained to 640 units on a 640 px screen: one unit a pixel, origin at the centre.
    EXPECT_NEAR(expect.x, 700.0f - 568.0f, 1e-3f);
    EXPECT_NEAR(expect.y, 400.0f - 320.0f, 1e-3f);
    EXPECT_EQ(far->GetComponent<hud::UIName>()->mName->Text(), "Far");

    engine::Log::Capture log;
    // A prefab whose builder yields no object must give an empty reference back, not a tag without
    // a name.
    mHud->mHeadName = engine::Prefab::Create("Nothing", [] { return Ref<GameObject>(); });
    EXPECT_FALSE(mHud->CreateHeadName({1.0f, 1.0f, 0.0f}, "None"));
}

TEST_F(BattleHudTest, ShowInputTogglesTheSticksThatAreSet) {
    mHud->ShowInput(false);  // none set
    // Sets the left stick and leaves the other one empty, so the toggle has to check each stick
    // separately.
    Ref<GameObject> left = Obj("LeftJoystick");
    mHud->mLeftJoystick = left->AddComponent<engine::UISprite>();
    mHud->ShowInput(false);
    EXPECT_FALSE(left->ActiveSelf());
    mHud->ShowInput(true);
    EXPECT_TRUE(left->ActiveSelf());
}

TEST_F(BattleHudTest, RegisteredAsTheCurrentHudWhileItLives) {
    EXPECT_EQ(world::BattleHud::Current(), static_cast<world::IBattleHud*>(mHud.Get()));
    EXPECT_EQ(UIBattle::GetInstanceWithoutCreate(), mHud);
    // No frame runs between this and the checks, so the HUD has to leave the registry during the
    // destruction itself. Otherwise Current() would hand out a pointer to a dead object.
    engine::Object::Destroy(Ref<GameObject>(&mHud->GetGameObject()));
    EXPECT_EQ(world::BattleHud::Current(), nullptr);
    EXPECT_FALSE(UIBattle::GetInstanceWithoutCreate());
    EXPECT_TRUE(hud::TraceHud().is_null());
}

TEST_F(BattleHudTest, ResultOkEmptiesTheRegistryAndLoadsTheLoginScene) {
    int loginBuilds = 0;
    engine::SceneManager::RegisterScene("UILogin", [&] {
        ++loginBuilds;
        GameObject::Create("UILoginRoot");
    });
    // Fills both registry entries first, so that finding them empty after OK proves they were
    // cleared.
    world::TankActorManager::mScJoinMsg = std::make_shared<GSProto::SCMessage>();
    world::TankActorManager::mCacheMsgList = std::make_shared<world::MessageList>();
    mHud->OpenResult(Result(1, 1, 1));
    mHud->mResult->OnOkEvent();
    EXPECT_FALSE(world::TankActorManager::mScJoinMsg);
    EXPECT_FALSE(world::TankActorManager::mCacheMsgList);
    // The registry is already empty before this frame, while the login scene is checked after it.
    // The frame gives the scene change its chance to run.
    Frames(1);
    EXPECT_EQ(loginBuilds, 1);
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "UILogin");
    // The reference turns false by itself once the old scene's objects are gone; nobody resets
    // mHud here.
    EXPECT_FALSE(mHud);
    EXPECT_EQ(world::BattleHud::Current(), nullptr);

    // Without a form the feedback button does nothing.
    Ref<hud::UIResult> lone = Obj("Lone")->AddComponent<hud::UIResult>();
    lone->OnFeedback();
}

TEST_F(BattleHudTest, TraceShowsWhatTheScreenShows) {
    Ref<GameObject> fpsGo = Obj("FPS");
    // The label is added before the counter, so it is already on the object when the counter
    // arrives.
    fpsGo->AddComponent<engine::UILabel>();
    fpsGo->AddComponent<hud::UIFPSCounter>();
    mHud->StartTime(75);
    mHud->SetBulletCount(3, 8);
    mHud->AddPlayInfo(Item(4, 2, 1, "Alpha"));
    mHud->AddPlayInfo(Item(5, 0, 0, "Me", true));
    mHud->HandlePingEvent(0.042f);
    Frames(40);  // the clock ticks, the counter refreshes

    // The ordered type keeps keys as they were inserted. The key list and the dump() comparisons
    // below depend on that order, so moving a key in the trace breaks them.
    const nlohmann::ordered_json t = hud::TraceHud();
    ASSERT_TRUE(t.is_object());
    std::vector<std::string> keys;
    for (const auto& [k, v] : t.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"clock", "relive", "result", "relogin", "ammo_row", "rank_rows",
                                              "self_row", "ping", "fps", "radar", "kill_feed", "hp", "hit_edges",
                                              "offscreen_threats", "menu"}));
    EXPECT_TRUE(t["radar"].is_null());  // this screen has none
    // The clock started at 75 seconds, which is 1:15, and has lost one second.
    EXPECT_EQ(t["clock"], "1:14");
    EXPECT_TRUE(t["relive"].is_null());
    EXPECT_TRUE(t["result"].is_null());
    EXPECT_EQ(t["relogin"], false);
    EXPECT_EQ(t["ammo_row"], (nlohmann::ordered_json{{"shown", 3}, {"masked", 5}}));
    ASSERT_EQ(t["rank_rows"].size(), static_cast<size_t>(kRows));
    EXPECT_EQ(t["rank_rows"][0].dump(), R"({"rank":"1","name":"Alpha","kd":"2/1","sprite":"C_00"})");
    // An empty row keeps its place number, shows dashes for the rest and has a null sprite, so the
    // trace lists five rows for two players.
    EXPECT_EQ(t["rank_rows"][2].dump(), R"({"rank":"3","name":"--------","kd":"-/-","sprite":null})");
    EXPECT_EQ(t["self_row"].dump(), R"({"rank":"2","name":"Me","kd":"0/0","sprite":"C_00"})");
    EXPECT_EQ(t["ping"].dump(), R"({"text":"42ms","color":"green"})");
    // Compares just the part up to the slash and leaves the rest of the text open.
    EXPECT_EQ(t["fps"]["text"].get<std::string>().substr(0, 3), "64/");
    EXPECT_EQ(t["fps"]["color"], "green");

    mHud->CloseBullet();
    mHud->OpenRePlay(4);
    mHud->OpenReLogin();
    // Taken without a frame in between, so the countdown still has its full 4. A hidden ammunition
    // row is traced as null, not as zeros.
    nlohmann::ordered_json dead = hud::TraceHud();
    EXPECT_TRUE(dead["ammo_row"].is_null());
    EXPECT_EQ(dead["relive"], "Relive (4)");
    EXPECT_EQ(dead["relogin"], true);

    mHud->OpenResult(Result(3, 5, 4));
    // Two players are in the table but the server's place is 4, so "of" is raised to 4 here as
    // well.
    EXPECT_EQ(hud::TraceHud()["result"].dump(),
              R"({"kills":3,"deaths":5,"diff":-2,"rank":4,"place":4,"of":4,"winner":"Alpha"})");
}

}  // namespace
}  // namespace hudtest
