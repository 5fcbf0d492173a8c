#pragma once

// The server's command line: fills the options, or says how the process
// should end (0 after --help or --version, 2 after a usage error, with the
// message already written).

#include "server/server_options.h"

#include <optional>
#include <ostream>
#include <string>

namespace server {

std::optional<int> ParseCommandLine(int argc, const char* const* argv, ServerOptions& options, std::string& logLevel,
                                    std::ostream& out, std::ostream& err);

}  // namespace server
