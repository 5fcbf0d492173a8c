#include <iostream>

#include "app/client_options.h"

int main(int argc, char** argv) {
    app::ClientOptions options;
    const app::ParseOutcome parsed = app::ParseClientOptions(argc, argv, options, std::cout, std::cerr);
    if (parsed.exitCode) return *parsed.exitCode;
    return 0;
}
