#pragma once

// Where the log goes unless a test or the app says otherwise: on a desktop
// stderr with colours (and a file when one is named), in the page the
// browser's console.

#include <memory>
#include <string>

#include "engine/core/log.h"

namespace engine {

std::shared_ptr<LogSink> MakeDefaultLogSink(const std::string& logFile);

}  // namespace engine
