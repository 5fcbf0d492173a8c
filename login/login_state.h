#pragma once

#include <cstdint>

namespace login {

// The login/join state. 3 to 8 belong to the server-list path.
//
// Transitions (LoginManager; "conn" is the connection's event, raised on the
// net completion thread, the rest run on the main thread):
//
// | from             | event                                  | to               |
// |------------------|----------------------------------------|------------------|
// | any              | OnJoinGameClick: connect to the server | ConnectingRs     |
// | ConnectingRs     | conn: connected                        | ConnecedRs       |
// | ConnecedRs       | Update, server list in use: ask for it | QueryingRs       |
// | ConnecedRs       | Update, direct: send the join          | SendingFastJoin  |
// | QueryingRs       | CMD_GET_RSLIST reply                   | QueryedRs        |
// | QueryedRs        | Update: probe the listed servers       | SelectingFastRs  |
// | SelectingFastRs  | probe: fastest address (an empty list: | GetedFastRs      |
// |                  | the router's own; none answering: tip, |                  |
// |                  | state stays until the next join)       |                  |
// | GetedFastRs      | Update: connect to it                  | ConnetingFastRs  |
// | ConnetingFastRs  | conn: connected                        | ConnetedFastRs   |
// | ConnetedFastRs   | Update: send the join                  | SendingFastJoin  |
// | SendingFastJoin  | CMD_FAST_JOINGAME reply, result 0      | Game             |
// | SendingFastJoin  | no reply within the join time-out (a   | Begin            |
// |                  | refusal is a reply: the state stays)   |                  |
// | Game, Sending..  | reconnected while a match is on: join  | SendingFastJoin  |
// | QueryingRs       | reconnected: ask for the list again    | QueryingRs       |
//
// A failed connect leaves the state as it is: the tip shows, or the
// reconnect back-off tries again.
enum enLoginState : int32_t {
    enLoginState_Begin = 0,
    enLoginState_ConnectingRs = 1,
    enLoginState_ConnecedRs = 2,
    enLoginState_QueryingRs = 3,
    enLoginState_QueryedRs = 4,
    enLoginState_SelectingFastRs = 5,
    enLoginState_GetedFastRs = 6,
    enLoginState_ConnetingFastRs = 7,
    enLoginState_ConnetedFastRs = 8,
    enLoginState_SendingFastJoin = 9,
    enLoginState_Game = 10,
};

}  // namespace login
