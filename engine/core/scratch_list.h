#pragma once

// A list for the length of one call, taken from a stack of lists that keep
// their memory: a call made every frame costs no allocation for its list
// once the lists have grown, and a nested call (a callback that does the
// same) takes a list of its own. One stack per element type and thread.

#include <utility>
#include <vector>

namespace engine {

template <typename T>
class ScratchList {
public:
    ScratchList() : mList(Take()) {}
    ~ScratchList() {
        mList.clear();
        Spare().push_back(std::move(mList));
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;

    std::vector<T>& operator*() { return mList; }
    std::vector<T>* operator->() { return &mList; }

private:
    static std::vector<std::vector<T>>& Spare() {
        thread_local std::vector<std::vector<T>> spare;
        return spare;
    }
    static std::vector<T> Take() {
        std::vector<std::vector<T>>& spare = Spare();
        if (spare.empty()) return {};
        std::vector<T> list = std::move(spare.back());
        spare.pop_back();
        return list;
    }

    std::vector<T> mList;
};

}  // namespace engine
