#pragma once

// A fuzz input as a command line: arguments are split at NUL bytes, after
// the program's name, at most 64 of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

// Not copyable: argv points into args.
class FuzzArgs {
public:
    FuzzArgs(const char* program, const uint8_t* data, size_t size) {
        args.emplace_back(program);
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
        for (const auto& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
    }
    FuzzArgs(const FuzzArgs&) = delete;
    FuzzArgs& operator=(const FuzzArgs&) = delete;

    int Argc() const { return static_cast<int>(args.size()); }
    const char* const* Argv() const { return argv.data(); }

private:
    std::vector<std::string> args;
    std::vector<const char*> argv;
};

}  // namespace fuzzsupport
