// The frame-rate counter and the network indicator.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/time.h"
#include "engine/platform/device.h"
#include "hud/ui_fps_counter.h"
#include "hud/ui_kill_feed.h"
#include "hud/ui_link_watch.h"
#include "hud/ui_wifi.h"
#include "hud_fixture.h"
#include "net/pb_network_wrapper.h"
#include "tests/support/fake_transport.h"

namespace hudtest {
namespace {

using engine::Color;
using engine::NetworkReachability;
using engine::Ref;

class StatusTest : public HudTest {
protected:
    // The label goes on the same object as the counter, and is added first, because the counter
    // looks it up when it starts.
    Ref<hud::UIFPSCounter> Counter() {
        Ref<engine::GameObject> go = Obj("FPS");
        mLabel = go->AddComponent<engine::UILabel>();
        return go->AddComponent<hud::UIFPSCounter>();
    }
    // Without the label mPingText stays unset, which is a setup the indicator has to cope with.
    Ref<hud::UIWifi> Wifi(bool withLabel = true) {
        Ref<hud::UIWifi> wifi = Obj("Wifi")->AddComponent<hud::UIWifi>();
        wifi->mNetStatus = Sprite("NetStatus");
        if (withLabel) wifi->mPingText = Label("Ping");
        return wifi;
    }
    // Set by Counter() and replaced on each call, so it refers to the label of the latest counter.
    Ref<engine::UILabel> mLabel;
};

TEST_F(StatusTest, SteadyRateShowsFramesAndStepsPerSecondInGreen) {
    // Binary fractions keep the float sums exact: 64 frames and 32 steps a second.
    engine::Time::SetFixedDeltaTime(1.0f / 32);
    Ref<hud::UIFPSCounter> counter = Counter();
    Frames(1, 1.0 / 64);  // Start, then this frame's Update
    EXPECT_EQ(counter->label, mLabel);
    Frames(30, 1.0 / 64);
    EXPECT_EQ(mLabel->Text(), "");  // 31 frames: under half a second
    // The 32nd frame brings the total to 32/64 = 0.5 s, which triggers the refresh. In that time
    // 16 fixed steps of 1/32 s ran, hence 32 a second after the slash.
    Frames(1, 1.0 / 64);
    EXPECT_EQ(mLabel->Text(), "64/32");
    EXPECT_EQ(mLabel->GetColor(), Color::Green());
    Frames(32, 1.0 / 64);
    EXPECT_EQ(mLabel->Text(), "64/32");  // the step count starts again at each refresh
}

TEST_F(StatusTest, FrameRateColourBands) {
    struct Case {
        double dt;
        const char* text;
        Color color;
    };
    const std::vector<Case> cases = {
        {1.0 / 20, "20/", Color::Yellow()},
        {1.0 / 5, "5/", Color::Red()},
        {1.0 / 32, "32/", Color::Green()},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh counter, or time and frames left from the previous rate would
        // mix into its mean.
        ResetWorld();
        Counter();
        // One second's worth of frames plus one, for example 21 at 20 a second, is well past the
        // half second a refresh needs.
        Frames(static_cast<int>(1.0 / c.dt) + 1, c.dt);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The step count after the slash is left open.
        EXPECT_EQ(mLabel->Text().rfind(c.text, 0), 0u) << mLabel->Text();
        EXPECT_EQ(mLabel->GetColor(), c.color) << c.text;
    }
    // The bands are checked at their edges: 10 itself is already yellow, and 29.9 is not yet
    // green.
    EXPECT_EQ(hud::UIFPSCounter::ColorFor(9.99f), Color::Red());
    EXPECT_EQ(hud::UIFPSCounter::ColorFor(10.0f), Color::Yellow());
    EXPECT_EQ(hud::UIFPSCounter::ColorFor(29.9f), Color::Yellow());
}

TEST_F(StatusTest, FrameRateIsTheMeanOfPerFrameRates) {
    Counter();
    Frames(1, 0.25);  // Start; this frame counts already
    Frames(1, 0.25);
    EXPECT_EQ(mLabel->Text().substr(0, 2), "4/");
    // Rates 8 and 2.67 average 5.33; frames over time would give 4.
    Frames(1, 0.125);
    // The two frames add up to 0.5 s, so the refresh falls exactly here and covers both rates.
    Frames(1, 0.375);
    EXPECT_EQ(mLabel->Text().substr(0, 2), "5/");
}

TEST_F(StatusTest, PausedFramesAreNotCounted) {
    Counter();
    Frames(1);
    engine::Time::SetTimeScale(0.0f);
    // At 1/64 s each, these frames would pass the half second three times over if paused time
    // counted.
    Frames(100);
    EXPECT_EQ(mLabel->Text(), "");
    engine::Time::SetTimeScale(1.0f);
    Frames(32);
    EXPECT_EQ(mLabel->Text().substr(0, 3), "64/");
}

// The label is green up to 80, yellow up to 150 and red above. The sprite drops a level already at
// 80 and at 150. At those two values the label still has the better colour while the sprite has
// moved on, so the limits must not be merged.
TEST_F(StatusTest, PingLabelBandsAndSpriteLevelsHaveTheirOwnBoundaries) {
    engine::Device::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    struct Case {
        int ping;
        Color color;
        const char* sprite;
    };
    const std::vector<Case> cases = {
        {0, Color::Green(), "wifi_3"},    {79, Color::Green(), "wifi_3"},   {80, Color::Green(), "wifi_2"},
        {81, Color::Yellow(), "wifi_2"},  {149, Color::Yellow(), "wifi_2"}, {150, Color::Yellow(), "wifi_1"},
        {151, Color::Red(), "wifi_1"},    {5000, Color::Red(), "wifi_1"},
    };
    Ref<hud::UIWifi> wifi = Wifi();
    for (const Case& c : cases) {
        wifi->SetDisplay(c.ping);
        EXPECT_EQ(wifi->mPingText->Text(), std::to_string(c.ping) + "ms");
        EXPECT_EQ(wifi->mPingText->GetColor(), c.color) << c.ping;
        EXPECT_EQ(wifi->mNetStatus->SpriteName(), c.sprite) << c.ping;
    }
}

TEST_F(StatusTest, SpriteFollowsReachability) {
    Ref<hud::UIWifi> wifi = Wifi();
    engine::Device::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
    // The network type picks the prefix and the delay picks the level, so 100 ms gives level 2
    // here as it would on wifi.
    wifi->SetDisplay(100);
    EXPECT_EQ(wifi->mNetStatus->SpriteName(), "4g_2");
    engine::Device::SetReachabilityOverride(NetworkReachability::NotReachable);
    // A delay of 42 ms would earn level 3, but without a network the sprite shows level 0 whatever
    // the delay. The label still shows the number.
    wifi->SetDisplay(42);
    EXPECT_EQ(wifi->mNetStatus->SpriteName(), "wifi_0");
    EXPECT_EQ(wifi->mPingText->Text(), "42ms");
}

TEST_F(StatusTest, WithoutPingLabelOnlyTheSpriteChanges) {
    engine::Device::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    Ref<hud::UIWifi> wifi = Wifi(false);
    wifi->SetDisplay(200);
    EXPECT_EQ(wifi->mNetStatus->SpriteName(), "wifi_1");
}

TEST_F(StatusTest, LinkDownShowsAGreyDashAndTheLowestLevelUntilTheNextEcho) {
    Ref<hud::UIWifi> wifi = Wifi();
    for (const auto& [reach, sprite] : {std::pair{NetworkReachability::ReachableViaLocalAreaNetwork, "wifi_1"},
                                        std::pair{NetworkReachability::ReachableViaCarrierDataNetwork, "4g_1"},
                                        std::pair{NetworkReachability::NotReachable, "wifi_0"}}) {
        engine::Device::SetReachabilityOverride(reach);
        // This clears the down state left by the previous round. Its 27 ms would also give level 3
        // on a working network, so the lowest level seen afterwards must come from SetDown.
        wifi->SetDisplay(27);
        ASSERT_FALSE(wifi->IsDown());
        wifi->SetDown();
        EXPECT_TRUE(wifi->IsDown());
        EXPECT_EQ(wifi->mPingText->Text(), "--");
        EXPECT_EQ(wifi->mPingText->GetColor(), Color::Grey());
        EXPECT_EQ(wifi->mNetStatus->SpriteName(), sprite);
    }
    wifi->SetDisplay(42);
    EXPECT_FALSE(wifi->IsDown());
    EXPECT_EQ(wifi->mPingText->Text(), "42ms");
}

// The watch asks the codec, whichever transport carries the link: a link
// it never saw up is no news, one it saw up shows down from the frame it
// goes, and an echo after the link is back shows the delay again.
TEST_F(StatusTest, LinkWatchShowsTheLinkDownFromTheFrameItIsLost) {
    // The destructor runs however the test ends, so the fake transport does not stay installed for
    // the tests that follow.
    struct DropTransport {
        ~DropTransport() { net::PBNetworkWrapper::Reset(); }
    } drop;
    // A reference into the fake's own state: setting connected below is what raises and drops the
    // link.
    testsupport::FakeTransport::Seen& link = testsupport::FakeTransport::Install();
    Ref<hud::UIWifi> wifi = Wifi();
    wifi->SetDisplay(12);
    Obj("LinkWatch")->AddComponent<hud::UILinkWatch>()->mWifi = wifi;
    Frames(3);
    EXPECT_FALSE(wifi->IsDown());  // still connecting
    link.connected = true;
    Frames(3);
    EXPECT_FALSE(wifi->IsDown());
    link.connected = false;
    Frames(1);
    EXPECT_TRUE(wifi->IsDown());
    EXPECT_EQ(wifi->mPingText->Text(), "--");
    link.connected = true;
    // The echo clears the down state, and the frame after it shows that the watch does not set it
    // again while the link is up.
    wifi->SetDisplay(15);
    Frames(1);
    EXPECT_FALSE(wifi->IsDown());
    EXPECT_EQ(wifi->mPingText->Text(), "15ms");
}

// Newest on top, three at most, each shown 4 s and faded out over the next.
TEST_F(StatusTest, KillFeedKeepsTheLastThreeAndFadesThem) {
    Ref<hud::UIKillFeed> feed = Obj("KillFeed")->AddComponent<hud::UIKillFeed>();
    for (int i = 0; i < 3; ++i) feed->mLines.push_back(Label("Line" + std::to_string(i)));
    Frames(1);
    EXPECT_TRUE(feed->Shown().empty());
    feed->AddKill("Bot 1", "Ace");
    // An empty first name means there is no one to credit, so the line reads "was destroyed".
    feed->AddKill("", "Bot 3");
    Frames(32);  // half a second
    feed->AddKill("Bot 2", "Bot 1");
    // The fourth kill pushes out the first, "Bot 1 destroyed Ace", as there are three lines.
    feed->AddKill("Ace", "Bot 2");
    EXPECT_EQ(feed->Shown(), (std::vector<std::string>{"Ace destroyed Bot 2", "Bot 2 destroyed Bot 1",
                                                      "Bot 3 was destroyed"}));
    Frames(64 * 4);  // 4.5 s after the oldest shown: fading
    ASSERT_EQ(feed->Shown().size(), 3u);
    // At 4.5 s the line is halfway through its one-second fade. The tolerance of 0.05 allows for
    // about three frames.
    EXPECT_NEAR(feed->mLines[2]->Alpha(), 0.5f, 0.05f);
    // The newer two came half a second later, so they are 4 s old and their fade is only about to
    // begin.
    EXPECT_FLOAT_EQ(feed->mLines[0]->Alpha(), 1.0f);
    Frames(48);  // gone after 5 s; the newer two still show
    EXPECT_EQ(feed->Shown(), (std::vector<std::string>{"Ace destroyed Bot 2", "Bot 2 destroyed Bot 1"}));
    // The newer two go from 4.75 s to 5.25 s, past the end of their fade.
    Frames(32);
    EXPECT_TRUE(feed->Shown().empty());
}

}  // namespace
}  // namespace hudtest
