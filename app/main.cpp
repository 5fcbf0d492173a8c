/*
 * Parses the command line, then exits with the code the parser gave or runs the client.
 */
#include <iostream>

#include "app/client_options.h"
#include "app/client_run.h"

int main(int argc, char** argv) {
    app::ClientOptions options;
    const app::ParseOutcome parsed = app::ParseClientOptions(argc, argv, options, std::cout, std::cerr);
    if (parsed.exitCode) return *parsed.exitCode;
    return app::RunClient(options);
}
