#pragma once

// One row of the ranking board: position, nickname, kills/deaths and a
// swatch of the tank colour, or a placeholder when the row is empty.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "world/rank_item.h"

namespace hud {

class UIRankItem : public engine::Behaviour {
public:
    static constexpr const char* kEmptyName = "--------";
    static constexpr const char* kEmptyKillAndDeath = "-/-";

    engine::Ref<engine::UILabel> mRank;
    engine::Ref<engine::UILabel> mRankAndName;
    engine::Ref<engine::UILabel> mKillAndDeath;
    engine::Ref<engine::UISprite> mClolorIndex;
    engine::Ref<engine::UILabel> mNoBody;

    // A record in a board row (labels turn white); nothing when missing.
    void SetDisplay(const world::RankItemPtr& rankItem);
    // A record in the own row (labels keep the scene's colours).
    void SeSelfDisplay(const world::RankItemPtr& rankItem);
    // An empty row at 0-based index iRankIndex.
    void SetDefault(int iRankIndex);

    // A nickname of 8 or more UTF-16 code units becomes its first 6 and "..".
    static std::string ShortName(const std::string& name);
    // "C_0" followed by the colour number.
    static std::string ColorSpriteName(int colorIndex);

protected:
    void OnDestroy() override;

private:
    void Show(const world::RankItem& item);
};

}  // namespace hud
