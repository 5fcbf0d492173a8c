#pragma once

// Counts every heap allocation of this program: malloc and its relatives are
// wrapped around glibc's own, so operator new, Asio's handler memory and
// protobuf all show up.

#include <atomic>
#include <cstdint>

namespace benchalloc {
extern std::atomic<uint64_t> gAllocations;
extern std::atomic<uint64_t> gMainAllocations;  // those made on the main thread
inline uint64_t MainCount() {
    return gMainAllocations.load(std::memory_order_relaxed);
}
inline uint64_t Count() {
    return gAllocations.load(std::memory_order_relaxed);
}
}  // namespace benchalloc
