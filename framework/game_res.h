#pragma once

// The data tables: each table file under "Export/" holds one encoded table
// record whose rows are its mSzDataList. GameRes keeps one list of rows per
// row type; a second table of the same row type replaces the first or, when
// asked to merge, is appended to it in place.
//
// Lists are shared: whoever took a list with GetData keeps it when a later
// load replaces it, and sees a merge grow it.
//
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/platform/resources.h"
#include "framework/vk_mono_signleton.h"

namespace framework {

class GameRes : public VkMonoSignleton<GameRes> {
public:
    static constexpr std::string_view kSingletonName = "GameRes";

    // Loads every table the game uses (today the localisation).
    static void Init();

    // T is the table record, U its row type. Returns false, leaving the
    // database unchanged, when the file is missing (a warning), is over
    // 1 MiB or does not decode ("Deserialize fail---" with the path).
    template <typename T, typename U>
    bool LoadData(std::string_view strTableName, bool mergeSameKey);

    // The list stored under row type T, or nothing when no table of that
    // row type has been loaded.
    template <typename T>
    std::shared_ptr<std::vector<T>> GetData() const;

    std::map<std::type_index, std::shared_ptr<void>> mGameResDataBase;

private:
    void Initlize();

    static std::optional<engine::ResourceBytes> ReadTable(std::string_view strTableName);
    static void ReportDecodeFailure(std::string_view strTableName);
};

template <typename T, typename U>
bool GameRes::LoadData(std::string_view strTableName, bool mergeSameKey) {
    std::optional<engine::ResourceBytes> bytes = ReadTable(strTableName);
    if (!bytes) return false;
    T table;
    if (!table.ParseFromArray(bytes->data(), static_cast<int>(bytes->size()))) {
        ReportDecodeFailure(strTableName);
        return false;
    }
    auto rows =
        std::make_shared<std::vector<U>>(table.mszdatalist().begin(), table.mszdatalist().end());
    auto& slot = mGameResDataBase[std::type_index(typeid(U))];
    if (slot && mergeSameKey) {
        auto& stored = *std::static_pointer_cast<std::vector<U>>(slot);
        stored.insert(stored.end(), rows->begin(), rows->end());
    } else {
        slot = std::move(rows);
    }
    return true;
}

template <typename T>
std::shared_ptr<std::vector<T>> GameRes::GetData() const {
    auto it = mGameResDataBase.find(std::type_index(typeid(T)));
    if (it == mGameResDataBase.end()) return nullptr;
    return std::static_pointer_cast<std::vector<T>>(it->second);
}

}  // namespace framework
