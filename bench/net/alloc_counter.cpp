/*
 * Defines the C allocation functions under their standard names, so calls from the whole program
 * land here, get counted and go on to glibc's __libc_ entry points. free is forwarded uncounted,
 * so the totals count requests and never fall.
 */
#include "alloc_counter.h"

#include <pthread.h>

#include <cstddef>

namespace benchalloc {
// Constant-initialized, so allocations made before this file's dynamic initialization are counted
// too.
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gMainAllocations{0};
static pthread_t gMain = pthread_self();
static inline void Note() {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (pthread_equal(pthread_self(), gMain))
        gMainAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace benchalloc

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    benchalloc::Note();
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    benchalloc::Note();
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    benchalloc::Note();
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
    benchalloc::Note();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
    // Counted inside memalign; a Note here would count the call twice.
    return memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    *out = memalign(align, n);
    return *out ? 0 : 12;  // ENOMEM
}
void free(void* p) {
    __libc_free(p);
}
}
