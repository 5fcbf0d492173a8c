#include "engine/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine::detail {

void AssertFail(const char* expr, const char* message, const char* file, int line) {
    // Straight to stderr: the log's own lock may be held by the caller.
    std::fprintf(stderr, "Assertion failed: %s (%s) at %s:%d\n", message, expr, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine::detail
