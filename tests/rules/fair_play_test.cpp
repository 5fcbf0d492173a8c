// What the client shows and what the server does must agree for a match to
// feel fair: the battle camera shows every place from which a default bot
// may fire at the player, and the board ranks the players as the match
// result does.

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "battle/tank_actor.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "hud/compare_rank_item_by_kill.h"
#include "proto/proto_codec.h"
#include "rules/game_rules.h"
#include "scenes/battle_templates.h"
#include "server/arena.h"
#include "server/bot.h"
#include "server/match.h"

namespace rulestest {

namespace {

// Compares what a player sees with what the server decides. The first test puts a template tank in
// the engine and projects a ring of points, at a bot's firing range plus a tank's radius, through
// the tank's camera. The second gives the same kills and deaths to a server match and to a client
// board, runs the match to its end, and compares the ranks caught by ResultOutbox with the places
// the board works out. Player handles link the two sides of that comparison.
TEST(FairPlay, TheBattleCameraShowsWhereverADefaultBotFiresFrom) {
    engine::Engine::Reset();
    const scenes::BattleTemplates templates = scenes::MakeBattleTemplates();
    engine::Ref<engine::GameObject> tank = engine::Object::Instantiate(templates.mTanks.front());
    engine::Ref<battle::TankActor> actor = tank->GetComponent<battle::TankActor>();
    ASSERT_TRUE(actor && actor->mCamera);
    // The template leaves its camera inactive, and no frame runs in this test to switch it on.
    actor->mCamera->GetGameObject().SetActive(true);
    // A place away from the origin, so the ring is in view only if the camera moves along with its
    // tank.
    tank->GetTransform().SetPosition({10.0f, 0.0f, -20.0f});
    for (const auto& [w, h] : {std::pair{1136, 640}, {1920, 1080}}) {
        engine::Screen::SetSize(w, h);
        for (server::BotSkill skill : {server::BotSkill::Easy, server::BotSkill::Normal}) {
            // The shooter's whole hull, not only its centre, is in sight.
            const float reach = server::ParamsOf(skill).mFireRange + rules::kTankRadius;
            for (int i = 0; i < 32; ++i) {
                // Steps of 11.25 degrees round the tank: i = 0 looks along +X, and i = 8 gives a
                // quarter turn, along +Z.
                const float a = 6.2831853f * static_cast<float>(i) / 32.0f;
                const glm::vec3 at = tank->GetTransform().Position() + reach * glm::vec3(std::cos(a), 0.0f, std::sin(a));
                const glm::vec3 s = actor->mCamera->WorldToScreenPoint(at);
                // The depth check is needed as well as the bounds, since a point behind a
                // perspective camera can still project to coordinates within the screen.
                EXPECT_TRUE(s.z > 0.0f && s.x >= 0.0f && s.x <= w && s.y >= 0.0f && s.y <= h)
                    << w << "x" << h << ", skill " << static_cast<int>(skill) << ", direction " << i << ": " << s.x
                    << ", " << s.y;
            }
        }
    }
    engine::Engine::Reset();
    engine::Screen::Reset();
}

// Every frame to the players, decoded; the results kept per player.
class ResultOutbox final : public server::Outbox {
public:
    void Send(server::SessionId session, const server::Frame& frame, server::FrameKind) override {
        GSProto::SCMessage msg;
        const auto* bytes = reinterpret_cast<const unsigned char*>(frame->data());
        // The message starts after the frame's first two bytes. A failed ASSERT leaves only this
        // call, so the test itself carries on and later finds a result missing.
        ASSERT_TRUE(proto::Decode(std::span<const unsigned char>(bytes + 2, frame->size() - 2), msg));
        if (msg.icmd() == GSProto::CMD_GAME_FINISH) mRank[session] = msg.scgameresult().result().irank();
    }
    void Drop(server::SessionId, std::string_view) override {}
    // One entry per session, so its size tells how many players have been given a result.
    std::map<server::SessionId, int> mRank;
};

constexpr const char* kArena =
    "szSceneItemList { iSceneItemType: 1 pos { x: 0 y: -0.5 z: 0 } rotation: 0 iShapeType: 1 "
    "boxShape { x: 60 y: 1 z: 60 } }\n";

TEST(FairPlay, TheBoardPlacesThePlayersAsTheResultRanksThem) {
    std::string text = kArena;
    for (int i = 0; i < 6; ++i) {
        // Six starts at x = -20, -12, -4, 4, 12 and 20, one for each player and all within the
        // 60-unit ground.
        text += "szSceneItemList { iSceneItemType: 3 pos { x: " + std::to_string(-20 + 8 * i) +
                " y: 0 z: 0 } rotation: 0 }\n";
    }
    std::string error;
    const std::optional<server::Arena> arena = server::Arena::FromText(text, error);
    ASSERT_TRUE(arena) << error;
    // kills, deaths: ties of score broken by kills, and full ties.
    const std::vector<std::pair<int, int>> scores = {{3, 1}, {2, 0}, {5, 4}, {5, 4}, {0, 0}, {1, 3}};
    ResultOutbox out;
    server::HandleSource handles;
    server::Match match(1, *arena, out, handles, {.mMatchSeconds = 1}, 7);
    std::vector<world::RankItemPtr> board;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        server::Player& p = match.AddHuman(static_cast<server::SessionId>(i + 1), "id" + std::to_string(i), "p");
        // The counts are written straight into the match's own player, so no fighting has to be
        // played out to reach these scores.
        p.mKillCount = scores[i].first;
        p.mDeathCount = scores[i].second;
        auto item = std::make_shared<world::RankItem>();
        item->mHandleID = p.mHandle;
        item->mRankKill = scores[i].first;
        item->mDeathCount = scores[i].second;
        board.push_back(item);
    }
    // Stops as soon as each player has a result; the limit of 40 ticks ends the loop if a match
    // never finishes.
    for (int t = 0; t < 40 && out.mRank.size() < scores.size(); ++t) match.Tick(rules::kTickSeconds);
    // Must hold before the lookups below, because at() throws for a session without a rank.
    ASSERT_EQ(out.mRank.size(), scores.size());
    // Sorting comes first: places[i] belongs to the item at index i of the sorted board.
    hud::SortRankItems(board);
    const std::vector<int> places = hud::PlacesOf(board);
    for (std::size_t i = 0; i < board.size(); ++i) {
        const auto session = static_cast<server::SessionId>(board[i]->mHandleID);  // handles follow sessions here
        SCOPED_TRACE(i);
        EXPECT_EQ(places[i], out.mRank.at(session));
    }
    // Pins the ranking itself, so both ends cannot agree on a wrong one. Kills less deaths give 2,
    // 2, 1, 1, 0 and -2: 3/1 goes before 2/0 on kills, the two 5/4 players share place 3, and the
    // next place is 5.
    EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 3, 5, 6}));
}

}  // namespace
}  // namespace rulestest
