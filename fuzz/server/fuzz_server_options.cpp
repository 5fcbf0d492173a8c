// Arbitrary command lines for the development server: the input is split
// into arguments at NUL bytes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_args.h"
#include "server/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzsupport::FuzzArgs args("tankbattle-server", data, size);
    server::ServerOptions options;
    std::string logLevel;
    std::ostringstream out, err;
    (void)server::ParseCommandLine(args.Argc(), args.Argv(), options, logLevel, out, err);
    return 0;
}
