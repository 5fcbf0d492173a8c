// The order of score records, the board's rows and the own row.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "hud/compare_rank_item_by_kill.h"
#include "hud/ui_rank.h"
#include "hud/ui_rank_item.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

using world::RankItem;
using world::RankItemPtr;
using engine::Ref;
using hud::CompareRankItemByKill;

// The capture count gets the same number as the kill count, so an expectation holds whichever of
// the two a reader of the record takes. The place, mRankIndex, stays at its default until a board
// or a test sets it.
RankItemPtr Item(int handle, int kills, int deaths, std::string name = "", int color = 0, bool local = false) {
    auto item = std::make_shared<RankItem>();
    item->mHandleID = handle;
    item->mRankName = std::move(name);
    item->mRankKill = kills;
    item->mRankCaptures = kills;
    item->mDeathCount = deaths;
    item->mColorIndex = color;
    item->mIsLocal = local;
    return item;
}

// A negative result puts the first argument ahead. The value is the second score minus the first,
// clamped to the range of int, so the exact numbers below matter and not just their signs. Kills
// are looked at when the scores are equal.
TEST(CompareRankItemByKill, ScoreIsKillsMinusDeathsThenKillsAndMissingGoFirst) {
    EXPECT_LT(CompareRankItemByKill::Compare(Item(1, 2, 0), Item(2, 5, 4)), 0);  // 2 beats 1
    // The scores are 2 - 0 = 2 and 5 - 4 = 1, so the result is 1 - 2 = -1, although the second
    // player has more kills.
    EXPECT_EQ(CompareRankItemByKill::Compare(Item(1, 2, 0), Item(2, 5, 4)), -1);
    // The same score: more kills first, as the match result ranks them.
    EXPECT_EQ(CompareRankItemByKill::Compare(Item(1, 3, 1), Item(2, 2, 0)), -1);
    // The handles differ, yet the result is 0: Compare itself does not look at them.
    EXPECT_EQ(CompareRankItemByKill::Compare(Item(1, 3, 1), Item(2, 3, 1)), 0);
    // The scores are -3 and 0, which gives 0 - (-3) = 3, the full distance and not just 1.
    EXPECT_EQ(CompareRankItemByKill::Compare(Item(1, 0, 3), Item(2, 0, 0)), 3);
    EXPECT_EQ(CompareRankItemByKill::Compare(nullptr, Item(2, 0, 0)), -1);
    EXPECT_EQ(CompareRankItemByKill::Compare(Item(1, 0, 0), nullptr), 1);
    EXPECT_EQ(CompareRankItemByKill::Compare(nullptr, nullptr), 0);

    // Extreme counts from the server saturate instead of wrapping around.
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // The first score is about -2^32 and the second about 2^32. Neither they nor their difference
    // fit in an int, so the result stops at the largest one.
    EXPECT_EQ(CompareRankItemByKill::Compare(Item(1, kMin, kMax), Item(2, kMax, kMin)), kMax);
    EXPECT_EQ(CompareRankItemByKill::Compare(Item(1, kMax, 0), Item(2, 0, kMax)), kMin);

    // Handle 3 scores 2^32 - 1. Wrapped to 32 bits that would be -1, which would drop it behind
    // handles 2 and 4 instead of putting it first.
    std::vector<RankItemPtr> list = {Item(1, 0, 3), Item(2, 2, 0), Item(3, kMax, kMin), Item(4, 0, 0)};
    hud::SortRankItems(list);
    std::vector<int> handles;
    for (const auto& i : list) handles.push_back(i->mHandleID);
    EXPECT_EQ(handles, (std::vector<int>{3, 2, 4, 1}));
}

// Players equal in score and kills share a place, and keep their order
// (by handle) from one sort to the next; the next player's place counts
// everyone above (1, 2, 2, 4).
TEST(CompareRankItemByKill, TiedPlayersShareAPlaceInAStableOrder) {
    // Handles 9 and 7 tie with a score of 0 and one kill each, and are listed in falling order on
    // purpose: a sort that merely kept the input order would leave 9 ahead of 7.
    std::vector<RankItemPtr> list = {Item(9, 1, 1), Item(3, 2, 0), Item(7, 1, 1), Item(5, 0, 2)};
    hud::SortRankItems(list);
    std::vector<int> handles;
    for (const auto& i : list) handles.push_back(i->mHandleID);
    EXPECT_EQ(handles, (std::vector<int>{3, 7, 9, 5}));
    // The player in fourth position has three players above, so the place is 4 even though only
    // two different places come before it.
    EXPECT_EQ(hud::PlacesOf(list), (std::vector<int>{1, 2, 2, 4}));
}

// Up to seven units a name stays whole. From eight on it is cut to at most six units plus two
// dots, so a shortened name is no longer than eight units. Counting bytes instead would cut the
// names with accented letters far too early.
TEST(RankItemName, ShortensAtEightUtf16Units) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABCDEFG", "ABCDEFG"},
        {"ABCDEFGH", "ABCDEF.."},
        {"", ""},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9.."},  // 2-byte chars
        {"\u6226\u8eca\u6226\u8eca\u6226\u8eca\u6226", "\u6226\u8eca\u6226\u8eca\u6226\u8eca\u6226"},    // 7 units
        // Beyond the BMP a character is two units: 5 + 2 + 2 units, and the pair at
        // units 6-7 is left out whole rather than split.
        {"ABCDE\U0001F600\U0001F600", "ABCDE.."},
        {"\U0001F600\U0001F600\U0001F600\U0001F600", "\U0001F600\U0001F600\U0001F600.."},
        // Malformed bytes count one unit each and are never split off mid-walk.
        {"\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", "\xff\xfe\xfd\xfc\xfb\xfa.."},
        {"ABCDEF\xe6\x88", "ABCDEF.."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(hud::UIRankItem::ShortName(in), out) << in;
}

class RankBoardTest : public HudTest {
protected:
    // Wires by hand the widgets a row needs, because no scene is loaded here. The row's name is
    // put in front of each widget's name, which keeps the widgets of different rows apart.
    Ref<hud::UIRankItem> Row(const std::string& name) {
        Ref<engine::GameObject> go = Obj(name);
        Ref<hud::UIRankItem> row = go->AddComponent<hud::UIRankItem>();
        row->mRank = Label(name + "Rank", go);
        row->mRankAndName = Label(name + "Name", go);
        row->mKillAndDeath = Label(name + "KD", go);
        row->mClolorIndex = Sprite(name + "Color", go);
        row->mNoBody = Label(name + "NoBody", go);
        return row;
    }
    // The own row stands apart from the array, so the row count given here does not include it.
    Ref<hud::UIRank> Board(int rows) {
        Ref<hud::UIRank> board = Obj("Rank")->AddComponent<hud::UIRank>();
        for (int i = 0; i < rows; ++i) board->mRankItemArray.push_back(Row("Row" + std::to_string(i)));
        board->mMyRankItem = Row("Mine");
        return board;
    }
    // The order is place, name, kills/deaths, colour sprite and placeholder mark. A "-" in fourth
    // position means the sprite is hidden, and "nobody" in fifth means the empty-row label is
    // active. The expected lists in the tests rely on this order.
    static std::vector<std::string> Texts(const Ref<hud::UIRankItem>& row) {
        return {row->mRank->Text(), row->mRankAndName->Text(), row->mKillAndDeath->Text(),
                Shown(row->mClolorIndex) ? row->mClolorIndex->SpriteName() : "-",
                row->mNoBody->GetGameObject().ActiveSelf() ? "nobody" : "-"};
    }
};

TEST_F(RankBoardTest, RowsInOrderThenPlaceholders) {
    Ref<hud::UIRank> board = Board(5);
    std::vector<RankItemPtr> list = {Item(7, 2, 0, "Alpha", 2), Item(8, 0, 0, "Bravo", 12), Item(9, 0, 1, "Charlie")};
    hud::SortRankItems(list);
    board->SetDisplay(list);

    // The colour index is appended to "C_0" without padding, so 2 gives C_02 and 12 gives C_012.
    EXPECT_EQ(Texts(board->mRankItemArray[0]), (std::vector<std::string>{"1", "Alpha", "2/0", "C_02", "-"}));
    EXPECT_EQ(Texts(board->mRankItemArray[1]), (std::vector<std::string>{"2", "Bravo", "0/0", "C_012", "-"}));
    EXPECT_EQ(Texts(board->mRankItemArray[2]), (std::vector<std::string>{"3", "Charlie", "0/1", "C_00", "-"}));
    // A placeholder's number comes from its row: the row at index 3 shows 4.
    EXPECT_EQ(Texts(board->mRankItemArray[3]), (std::vector<std::string>{"4", "--------", "-/-", "-", "nobody"}));
    EXPECT_EQ(Texts(board->mRankItemArray[4]), (std::vector<std::string>{"5", "--------", "-/-", "-", "nobody"}));
    // SetDisplay also writes the place back into each record that has a row.
    EXPECT_EQ(list[0]->mRankIndex, 1);
    EXPECT_EQ(list[2]->mRankIndex, 3);
}

// The board shows the places the match result gives: players equal in
// score and kills share one.
TEST_F(RankBoardTest, PlayersWhoShareAScoreShareTheirPlace) {
    Ref<hud::UIRank> board = Board(4);
    std::vector<RankItemPtr> list = {Item(7, 1, 0, "Alpha"), Item(8, 1, 0, "Bravo"), Item(9, 0, 0, "Charlie")};
    hud::SortRankItems(list);
    board->SetDisplay(list);
    EXPECT_EQ(board->mRankItemArray[0]->mRank->Text(), "1");
    EXPECT_EQ(board->mRankItemArray[1]->mRank->Text(), "1");
    EXPECT_EQ(board->mRankItemArray[2]->mRank->Text(), "3");
    EXPECT_EQ(board->mRankItemArray[3]->mRank->Text(), "4");  // the first empty row
    // The shared place reaches the record too, not just the label.
    EXPECT_EQ(list[1]->mRankIndex, 1);
}

TEST_F(RankBoardTest, BoardRowsTurnWhiteOwnRowKeepsItsColoursAndPlaceholdersKeepTheirs) {
    Ref<hud::UIRank> board = Board(2);
    // Any colour other than white would do, as it has to show whether a row was recoloured.
    const engine::Color gold{1.0f, 0.8f, 0.1f, 1.0f};
    for (const auto& row : {board->mRankItemArray[0], board->mRankItemArray[1], board->mMyRankItem}) {
        row->mRankAndName->SetColor(gold);
        row->mKillAndDeath->SetColor(gold);
    }
    // One record for two rows sends the first through the normal display and the second through
    // the placeholder.
    board->SetDisplay({Item(1, 1, 0, "Alpha")});
    board->SetSelfDisplay(Item(1, 1, 0, "Alpha", 3, true));
    EXPECT_EQ(board->mRankItemArray[0]->mRankAndName->GetColor(), engine::Color::White());
    EXPECT_EQ(board->mRankItemArray[0]->mKillAndDeath->GetColor(), engine::Color::White());
    EXPECT_EQ(board->mRankItemArray[1]->mRankAndName->GetColor(), gold);  // SetDefault leaves colours
    EXPECT_EQ(board->mMyRankItem->mRankAndName->GetColor(), gold);
    // The own row shows the place stored in its record. This record is a separate object that was
    // not in the board's list, so its place is still 0.
    EXPECT_EQ(Texts(board->mMyRankItem), (std::vector<std::string>{"0", "Alpha", "1/0", "C_03", "-"}));
}

TEST_F(RankBoardTest, ExtraPlayersGetNoRowAndKeepTheirPosition) {
    Ref<hud::UIRank> board = Board(2);
    std::vector<RankItemPtr> list = {Item(1, 5, 0), Item(2, 4, 0), Item(3, 3, 0)};
    // A value the board could not produce from three players, so that any write to this record
    // would show.
    list[2]->mRankIndex = 17;
    board->SetDisplay(list);
    EXPECT_EQ(list[1]->mRankIndex, 2);
    EXPECT_EQ(list[2]->mRankIndex, 17);
}

TEST_F(RankBoardTest, MissingRecordsAndNamesLeaveRowsAsTheyWere) {
    Ref<hud::UIRank> board = Board(1);
    board->SetDisplay({Item(1, 0, 3, "Alpha")});
    // The same counts with an empty name: the row must keep the name it already had.
    board->SetDisplay({Item(1, 0, 3, "")});
    EXPECT_EQ(Texts(board->mRankItemArray[0]), (std::vector<std::string>{"1", "Alpha", "0/3", "C_00", "-"}));

    board->SetSelfDisplay(Item(1, 1, 1, "Me", 0, true));
    board->SetSelfDisplay(nullptr);
    // The row is called directly as well, since the board may stop a null record before it gets
    // this far.
    board->mMyRankItem->SetDisplay(nullptr);
    board->mMyRankItem->SeSelfDisplay(nullptr);
    EXPECT_EQ(board->mMyRankItem->mRankAndName->Text(), "Me");

    // A null entry in the list is left alone, as the row is.
    board->SetDisplay({nullptr});
    EXPECT_EQ(board->mRankItemArray[0]->mRankAndName->Text(), "Alpha");
}

}  // namespace
}  // namespace hudtest
