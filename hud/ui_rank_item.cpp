#include "hud/ui_rank_item.h"

#include <cstddef>

#include "engine/core/game_object.h"

namespace hud {
namespace {

struct Utf8Char {
    std::size_t bytes = 1;  // length of the sequence in the string
    int units = 1;          // UTF-16 code units it stands for
};

// One character at `pos`. A malformed byte counts as one character of one
// unit (it would show as a replacement mark), so peer-sent bytes never
// stall or overrun the walk.
Utf8Char NextChar(const std::string& s, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    std::size_t len = 1;
    if (lead >= 0xF0 && lead <= 0xF4) len = 4;
    else if (lead >= 0xE0) len = lead <= 0xEF ? 3 : 1;
    else if (lead >= 0xC2 && lead <= 0xDF) len = 2;
    if (len == 1 || pos + len > s.size()) return {};
    for (std::size_t i = 1; i < len; ++i) {
        if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return {};
    }
    return {len, len == 4 ? 2 : 1};
}

}  // namespace

std::string UIRankItem::ShortName(const std::string& name) {
    int units = 0;
    for (std::size_t pos = 0; pos < name.size(); pos += NextChar(name, pos).bytes) units += NextChar(name, pos).units;
    if (units < 8) return name;

    // The first 6 units; a character that straddles the cut (a surrogate
    // pair) is left out whole rather than split into a broken one.
    std::size_t cut = 0;
    int taken = 0;
    while (cut < name.size()) {
        const Utf8Char c = NextChar(name, cut);
        if (taken + c.units > 6) break;
        taken += c.units;
        cut += c.bytes;
    }
    return name.substr(0, cut) + "..";
}

std::string UIRankItem::ColorSpriteName(int colorIndex) { return "C_0" + std::to_string(colorIndex); }

void UIRankItem::SetDisplay(const world::RankItemPtr& rankItem) {
    if (!rankItem) return;
    if (mKillAndDeath) mKillAndDeath->SetColor(engine::Color::White());
    if (mRankAndName) mRankAndName->SetColor(engine::Color::White());
    Show(*rankItem);
}

void UIRankItem::SeSelfDisplay(const world::RankItemPtr& rankItem) {
    if (!rankItem) return;
    Show(*rankItem);
}

void UIRankItem::Show(const world::RankItem& item) {
    if (mRank) mRank->SetText(std::to_string(item.mRankIndex));
    if (mRankAndName && !item.mRankName.empty()) mRankAndName->SetText(ShortName(item.mRankName));
    if (mNoBody) mNoBody->GetGameObject().SetActive(false);
    if (mClolorIndex) mClolorIndex->GetGameObject().SetActive(true);
    if (mKillAndDeath) mKillAndDeath->SetText(std::to_string(item.mRankKill) + "/" + std::to_string(item.mDeathCount));
    if (mClolorIndex) mClolorIndex->SetSpriteName(ColorSpriteName(item.mColorIndex));
}

void UIRankItem::SetDefault(int iRankIndex) {
    if (mRank) mRank->SetText(std::to_string(iRankIndex + 1));
    if (mClolorIndex) mClolorIndex->GetGameObject().SetActive(false);
    if (mNoBody) mNoBody->GetGameObject().SetActive(true);
    if (mRankAndName) mRankAndName->SetText(kEmptyName);
    if (mKillAndDeath) mKillAndDeath->SetText(kEmptyKillAndDeath);
}

void UIRankItem::OnDestroy() {
    mRank.Reset();
    mRankAndName.Reset();
    mKillAndDeath.Reset();
    mClolorIndex.Reset();
    mNoBody.Reset();
}

}  // namespace hud
