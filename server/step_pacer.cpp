/*
 * Keeps a sliding window of offsets between arrival and client time. Observe only marks the
 * figures stale; DueAt and Spread rebuild them through Update on demand, so a burst of moves costs
 * one rebuild.
 */
#include "server/step_pacer.h"

#include <algorithm>
#include <cmath>

namespace server {

void StepPacer::Observe(double arrival, double clientTime) {
    const double offset = arrival - clientTime;
    if (!std::isfinite(offset)) return;
    // With a least offset of 5.0, a sample at 5.3 is beyond the 0.25 gap and restarts the window.
    if (!mWindow.empty() && offset > mLeast + kGapSeconds) mWindow.clear();
    if (mWindow.empty() || offset < mLeast) mLeast = offset;
    mWindow.push_back({arrival, offset});
    while (mWindow.front().mArrival < arrival - kWindowSeconds) mWindow.pop_front();
    mDirty = true;
}

void StepPacer::Update() {
    mDirty = false;
    if (mWindow.empty()) return;
    mScratch.clear();
    for (const Sample& s : mWindow) mScratch.push_back(s.mOffset);
    mLeast = *std::min_element(mScratch.begin(), mScratch.end());
    if (mScratch.size() < kSpreadSamples && mSpread > 0.0) return;
    // Index of the 90th percentile: 20 samples give 19 * 9 / 10 = 17, so the two largest offsets
    // do not stretch the spread.
    const auto p90 = mScratch.begin() + static_cast<std::ptrdiff_t>((mScratch.size() - 1) * 9 / 10);
    std::nth_element(mScratch.begin(), p90, mScratch.end());
    mSpread = std::min(kMaxSpreadSeconds, *p90 - mLeast);
}

double StepPacer::DueAt(double clientTime) {
    if (mDirty) Update();
    if (mWindow.empty() || !std::isfinite(clientTime)) return -INFINITY;
    return clientTime + mLeast + mSpread;
}

double StepPacer::Spread() {
    if (mDirty) Update();
    return mSpread;
}

void StepPacer::Reset() {
    mWindow.clear();
    mLeast = 0.0;
    mSpread = 0.0;
    mDirty = false;
}

}  // namespace server
