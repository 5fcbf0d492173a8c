// A chase command steers at another tank as the client shows it, round
// the walls between them, until the two touch. The starts are opposite
// corners with the centre block and a corner wall on the way.

#include "e2e_support.h"

namespace integrationtest {
namespace {

using namespace std::chrono_literals;

class ChaseE2E : public E2ETest {};

TEST_F(ChaseE2E, HunterGetsRoundTheWallsAndTouchesTheTarget) {
    const int port = StartServer({"--bots", "0", "--seed", "7"});
    ASSERT_GT(port, 0);
    // The target drives toward the hunter for a while, then waits where it is.
    StartClient("target", port, 30, "at 0.2 type NickNameInput Target\nat 0.4 click JoinButton\nat 1 chase Hunter 3\n",
                5);
    StartClient("hunter", port, 30, "at 0.2 type NickNameInput Hunter\nat 0.4 click JoinButton\nat 1 chase Target\n",
                5);
    WaitClients(60s);
    StopServer();

    double closest = 1e9;
    double closestAt = 0;
    for (const Json& l : Trace("hunter")) {
        const Json* me = LocalTankIn(l);
        if (!me || l["tanks"].size() != 2) continue;
        for (const Json& t : l["tanks"]) {
            if (t["local"] == true) continue;
            EXPECT_EQ(t["name"], "Target");
            const double d = Flat(ToVec3((*me)["pos"]), ToVec3(t["pos"]));
            if (d < closest) closest = d, closestAt = l["time"].get<double>();
        }
    }
    std::cout << "closest " << closest << " at " << closestAt << " s\n";
    // Two hulls of radius 0.75 touch at 1.5.
    EXPECT_LT(closest, 1.6);
    const std::string log = Log("hunter");
    EXPECT_NE(log.find("I [script] chase Target: after Target"), std::string::npos);
    EXPECT_NE(Log("target").find("I [script] chase Hunter over"), std::string::npos);
}

}  // namespace
}  // namespace integrationtest
