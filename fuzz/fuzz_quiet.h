#pragma once

// Fuzz targets run millions of inputs and most of them log a complaint:
// the log goes silent once per process.

#include "engine/core/log.h"

namespace fuzzsupport {

inline void SilenceLog() {
    static const bool silenced = [] {
        engine::Log::SetSinks({});
        engine::Log::SetLevel(engine::LogLevel::Off);
        return true;
    }();
    (void)silenced;
}

}  // namespace fuzzsupport
