#pragma once

// The score record of one player, built by the tank actor and kept, sorted
// and shown by the HUD. A new record is made for every change; only
// mRankIndex is written after the record was handed over.

#include <memory>
#include <string>

namespace world {

struct RankItem {
    int mHandleID = 0;
    int mRankIndex = 0;
    std::string mRankName;
    int mRankKill = 0;
    int mRankCaptures = 0;
    int mDeathCount = 0;
    int mColorIndex = 0;
    bool mIsLocal = false;
};

using RankItemPtr = std::shared_ptr<RankItem>;

}  // namespace world
