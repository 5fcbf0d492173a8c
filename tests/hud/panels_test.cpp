// The match clock, the revive countdown, the pip rows, the name tag and the
// light flash.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/tween_alpha.h"
#include "hud/ui_bullet.h"
#include "hud/ui_bullet_light.h"
#include "hud/ui_hp.h"
#include "hud/ui_name.h"
#include "hud/ui_re_live.h"
#include "hud/ui_time.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

using engine::Ref;
using hud::PipState;

// Adds nothing to HudTest but a suite name. The tests step time themselves with Frames and
// Seconds, at 64 frames a second (0.3 s being 19.2 frames), so each expected tick can be pinned to
// a frame.
class PanelsTest : public HudTest {};

// Needs no fixture, since ClockText is called without any clock object. 75 splits into 1 minute
// and 15 seconds; 6000 gives "100:00" because minutes never roll over into hours, and -5 is held
// at "0:00".
TEST(ClockText, MinutesAreUnpaddedSecondsTwoDigits) {
    const std::vector<std::pair<int, std::string>> cases = {
        {75, "1:15"}, {65, "1:05"}, {60, "1:00"}, {9, "0:09"},   {10, "0:10"},
        {600, "10:00"}, {0, "0:00"}, {-5, "0:00"}, {6000, "100:00"}, {59, "0:59"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(hud::UITime::ClockText(seconds), text) << seconds;
}

// The first tick comes on the frame after StartTime, and later ones fall on whole seconds counted
// from the start, not from that first tick. So tick n comes at n - 1 seconds and leaves 120 - n on
// the clock.
TEST_F(PanelsTest, ClockDropsOneSecondAtOnceThenOnePerSecond) {
    Ref<engine::GameObject> go = Obj("Time");
    // Hidden beforehand so that the check after StartTime proves the call itself brings the object
    // up.
    go->SetActive(false);
    Ref<hud::UITime> clock = go->AddComponent<hud::UITime>();
    clock->mTime = Label("TimeLabel");

    clock->StartTime(120);
    EXPECT_TRUE(go->ActiveSelf());
    EXPECT_EQ(clock->mTime->Text(), "2:00");
    Frames(1);
    EXPECT_EQ(clock->mTime->Text(), "1:59");
    // This ends on frame 63, one short of the full second, so the label must not have moved; the
    // next frame is the 64th and brings the second tick.
    Frames(62);
    EXPECT_EQ(clock->mTime->Text(), "1:59");
    Frames(1);
    EXPECT_EQ(clock->mTime->Text(), "1:58");
    // From 1:58 at one second, 118 more ticks reach zero, and the tick that gets there also
    // cancels the timer.
    Seconds(118);
    EXPECT_EQ(clock->mTime->Text(), "0:00");
    EXPECT_FALSE(clock->IsInvoking(hud::UITime::kTimerName));
}

TEST_F(PanelsTest, ClockFromOneOrBelowEndsAtZeroAndStops) {
    Ref<hud::UITime> clock = Obj("Time")->AddComponent<hud::UITime>();
    clock->mTime = Label("TimeLabel");
    clock->StartTime(1);
    EXPECT_EQ(clock->mTime->Text(), "0:01");
    Frames(1);
    EXPECT_EQ(clock->mTime->Text(), "0:00");
    EXPECT_FALSE(clock->IsInvoking(hud::UITime::kTimerName));

    // Restarts the same clock after it ran out. The negative start is shown as zero, and the first
    // tick must neither count further down nor leave the timer running.
    clock->StartTime(-5);
    EXPECT_EQ(clock->mTime->Text(), "0:00");
    Frames(1);
    EXPECT_EQ(clock->mTime->Text(), "0:00");
    EXPECT_FALSE(clock->IsInvoking(hud::UITime::kTimerName));
}

TEST_F(PanelsTest, ClockKeepsCountingWhileHiddenAndStopsWhenDestroyed) {
    Ref<hud::UITime> clock = Obj("Time")->AddComponent<hud::UITime>();
    clock->mTime = Label("TimeLabel");
    clock->StartTime(10);
    Frames(1);
    clock->GetGameObject().SetActive(false);
    Seconds(3);
    // 10 drops to 9 on the first frame, then three ticks in three seconds leave 6, although the
    // object was inactive for all three. The field is read because the count matters here, not the
    // display.
    EXPECT_EQ(clock->mFixTime, 6);
    // The object stays in memory until the end of the next frame, so its
    // timers can still be asked about right after the destroy.
    hud::UITime* destroyed = clock.Get();
    engine::Object::Destroy(clock);
    EXPECT_FALSE(destroyed->IsInvoking(hud::UITime::kTimerName)) << "its tick cancelled at once";
    EXPECT_FALSE(destroyed->mTime) << "and its label let go";
    Seconds(2);  // no tick may reach the destroyed clock (the sanitizers watch the memory)
}

// Same rhythm as the match clock: one step on the first frame, then one per second. The loop
// therefore expects 3, 2, 1 and 0 after each further second, and the two extra seconds show that
// nothing goes below zero.
TEST_F(PanelsTest, ReviveCountdownStepsDownToZero) {
    Ref<engine::GameObject> go = Obj("ReLive");
    go->SetActive(false);
    Ref<hud::UIReLive> relive = go->AddComponent<hud::UIReLive>();
    relive->mReLiveLabel = Label("ReLiveLabel");

    relive->OpenRePlay(5);
    EXPECT_TRUE(relive->IsShown());
    EXPECT_EQ(relive->mReLiveLabel->Text(), "Relive (5)");
    Frames(1);
    EXPECT_EQ(relive->mReLiveLabel->Text(), "Relive (4)");
    for (int shown = 3; shown >= 0; --shown) {
        Seconds(1);
        EXPECT_EQ(relive->mReLiveLabel->Text(), "Relive (" + std::to_string(shown) + ")");
    }
    EXPECT_FALSE(relive->IsInvoking(hud::UIReLive::kTimerName));
    Seconds(2);
    EXPECT_EQ(relive->mReLiveLabel->Text(), "Relive (0)");

    relive->CloseRePlay();
    EXPECT_FALSE(relive->IsShown());
}

TEST_F(PanelsTest, ReviveCountdownFromZeroOrBelowShowsZero) {
    Ref<hud::UIReLive> relive = Obj("ReLive")->AddComponent<hud::UIReLive>();
    relive->mReLiveLabel = Label("ReLiveLabel");
    // Both starts use the same object, so the second also covers reopening after a finished
    // countdown.
    for (int start : {0, -3}) {
        relive->OpenRePlay(start);
        EXPECT_EQ(relive->mReLiveLabel->Text(), "Relive (0)") << start;
        Frames(1);
        EXPECT_EQ(relive->mReLiveLabel->Text(), "Relive (0)") << start;
        EXPECT_FALSE(relive->IsInvoking(hud::UIReLive::kTimerName));
    }
}

TEST_F(PanelsTest, ClosedCountdownRunsOnAndASecondOpenRestartsIt) {
    Ref<hud::UIReLive> relive = Obj("ReLive")->AddComponent<hud::UIReLive>();
    relive->mReLiveLabel = Label("ReLiveLabel");
    relive->OpenRePlay(5);
    Frames(1);
    relive->CloseRePlay();
    Seconds(1);
    EXPECT_EQ(relive->mFixTime, 3);  // hidden, still counting

    // Died again before it ran out: one countdown, one step a second.
    relive->OpenRePlay(5);
    Frames(1);
    EXPECT_EQ(relive->mReLiveLabel->Text(), "Relive (4)");
    Seconds(1);
    EXPECT_EQ(relive->mReLiveLabel->Text(), "Relive (3)");
}

// One row to try: the number of sprites, the values given to SetDisplay, and the state expected of
// each slot from the left.
struct PipCase {
    int pips, cur, max;
    std::vector<PipState> expect;
};

// Reads each slot's state back from which of its two sprites is active; neither active means
// Empty. Needs at least as many masks as pips and no empty references, since every entry is
// dereferenced. A slot with both active fails the test but is still reported as Shown.
std::vector<PipState> Row(const std::vector<Ref<engine::UISprite>>& pips,
                          const std::vector<Ref<engine::UISprite>>& masks) {
    std::vector<PipState> out;
    for (size_t i = 0; i < pips.size(); ++i) {
        const bool p = pips[i]->GetGameObject().ActiveSelf();
        const bool m = masks[i]->GetGameObject().ActiveSelf();
        EXPECT_FALSE(p && m) << "pip and mask both shown at " << i;
        out.push_back(p ? PipState::Shown : m ? PipState::Masked : PipState::Empty);
    }
    return out;
}

TEST_F(PanelsTest, AmmunitionRowShowsInHandMasksSpentAndNothingBeyondCapacity) {
    constexpr auto S = PipState::Shown, M = PipState::Masked, E = PipState::Empty;
    // Slots below cur are Shown, those from cur up to max Masked, the rest Empty: 2 of 3 in five
    // slots gives S S M E E. A count above capacity fills the row, and -1 acts like 0.
    const std::vector<PipCase> cases = {
        {5, 2, 3, {S, S, M, E, E}},
        {5, 0, 0, {E, E, E, E, E}},
        {5, 7, 5, {S, S, S, S, S}},
        {5, 0, 5, {M, M, M, M, M}},
        {8, 8, 8, {S, S, S, S, S, S, S, S}},
        {5, -1, 2, {M, M, E, E, E}},
    };
    for (const PipCase& c : cases) {
        // A fresh row for each case, so no sprite state carries over from the one before.
        Ref<hud::UIBullet> row = Obj("Bullet")->AddComponent<hud::UIBullet>();
        row->mBulletList = Sprites("pip", c.pips);
        row->mBulletMaskList = Sprites("mask", c.pips);
        row->SetDisplay(c.cur, c.max);
        EXPECT_EQ(Row(row->mBulletList, row->mBulletMaskList), c.expect) << c.cur << "/" << c.max;
    }
}

TEST_F(PanelsTest, AmmunitionRowToleratesMoreMasksAndMissingSprites) {
    Ref<hud::UIBullet> row = Obj("Bullet")->AddComponent<hud::UIBullet>();
    row->mBulletList = Sprites("pip", 3);
    row->mBulletMaskList = Sprites("mask", 5);
    // A fourth pip slot with no sprite behind it. Row would dereference it, which is why this test
    // asks Counts instead.
    row->mBulletList.push_back({});
    row->SetDisplay(1, 3);
    EXPECT_EQ(row->Counts().shown, 1);
    EXPECT_EQ(row->Counts().masked, 2 + 1);  // mask 3 hidden with its empty slot; mask 4 is left alone
}

// This row takes no capacity, so slots past the hit points are masked, never empty. Going from 0
// to 3 on the same row also shows that masks are taken away again.
TEST_F(PanelsTest, HitPointRowMasksFromTheHitPointsOn) {
    Ref<hud::UIHp> row = Obj("Hp")->AddComponent<hud::UIHp>();
    row->mHpList = Sprites("hp", 4);
    row->mHpMaskList = Sprites("hpmask", 4);
    row->SetDisplay(0);
    EXPECT_EQ(Row(row->mHpList, row->mHpMaskList), std::vector<PipState>(4, PipState::Masked));
    row->SetDisplay(3);
    EXPECT_EQ(Row(row->mHpList, row->mHpMaskList),
              (std::vector<PipState>{PipState::Shown, PipState::Shown, PipState::Shown, PipState::Masked}));
}

TEST_F(PanelsTest, NameTagShowsTheName) {
    Ref<hud::UIName> tag = Obj("HeadName")->AddComponent<hud::UIName>();
    tag->SetDisplay("nobody");  // no label: nothing to set, no fault
    tag->mName = Label("Name");
    tag->SetDisplay("Bot_3");
    EXPECT_EQ(tag->mName->Text(), "Bot_3");
}

// The light starts inactive with its tween disabled, so everything seen afterwards was set going
// by the flash component on its separate, active object.
TEST_F(PanelsTest, LightFlashFadesOutOnceThenHides) {
    Ref<engine::GameObject> light = Obj("Light");
    Ref<engine::UISprite> sprite = light->AddComponent<engine::UISprite>();
    sprite->SetAlpha(0.8f);
    Ref<engine::TweenAlpha> tween = light->AddComponent<engine::TweenAlpha>();
    tween->SetEnabled(false);
    light->SetActive(false);

    Ref<hud::UIBulletLight> flash = Obj("Muzzle")->AddComponent<hud::UIBulletLight>();
    flash->mBombLight = tween;
    flash->nLightTime = 0.3f;

    Frames(1);  // Start
    EXPECT_TRUE(light->ActiveSelf());
    // The fade begins from the alpha the sprite already had, 0.8, not from full opacity.
    EXPECT_FLOAT_EQ(tween->From(), 0.8f);
    EXPECT_FLOAT_EQ(tween->To(), 0.0f);
    Frames(5);
    EXPECT_TRUE(light->ActiveSelf());
    EXPECT_GT(sprite->Alpha(), 0.0f);
    // 1 + 5 + 14 makes 20 frames, the first whole number past 19.2.
    Frames(14);  // 0.3 s are 19.2 frames
    EXPECT_FALSE(light->ActiveSelf());
    EXPECT_FLOAT_EQ(sprite->Alpha(), 0.0f);

    // Once only: showing the light again later does not replay the fade.
    sprite->SetAlpha(1.0f);
    light->SetActive(true);
    // Long enough for a whole fade, so a replayed one would have hidden the light again by now.
    Frames(20);
    EXPECT_TRUE(light->ActiveSelf());
}

}  // namespace
}  // namespace hudtest
