#pragma once

#include <cstdint>

namespace login {

// The login/join state. 3 to 8 belong to the server-list path.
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
