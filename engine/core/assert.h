#pragma once

// Assertions for programming mistakes. They stay on in every build type:
// an absent Ref dereferenced must stop the program, never run on into
// undefined behaviour. Input from a peer, a file or the user is checked
// with ordinary run-time code instead and never reaches an assert.

namespace engine::detail {
[[noreturn]] void AssertFail(const char* expr, const char* message, const char* file, int line);
}  // namespace engine::detail

#define TB_ASSERT(cond, message) \
    ((cond) ? static_cast<void>(0) : ::engine::detail::AssertFail(#cond, message, __FILE__, __LINE__))
