#pragma once

// The client's command line parsed as main does, with what it printed, for
// the suites that test its options.

#include <sstream>
#include <string>
#include <vector>

#include "app/client_options.h"

namespace apptest {

struct Parsed {
    app::ClientOptions options;
    app::ParseOutcome outcome;
    std::string out;
    std::string err;
};

// `args` after the program's name.
inline Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tankbattle");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    Parsed p;
    std::ostringstream out, err;
    p.outcome = app::ParseClientOptions(static_cast<int>(argv.size()), argv.data(), p.options, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

}  // namespace apptest
