// Arbitrary command lines for the development server: the input is split
// into arguments at NUL bytes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "server/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"tankbattle-server"};
    std::string current;
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty()) args.push_back(current);
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    server::ServerOptions options;
    std::string logLevel;
    std::ostringstream out, err;
    (void)server::ParseCommandLine(static_cast<int>(args.size()), argv.data(), options, logLevel, out, err);
    return 0;
}
