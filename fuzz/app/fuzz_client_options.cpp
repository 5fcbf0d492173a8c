// Arbitrary command lines for the client: the input is split into
// arguments at NUL bytes.

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "app/client_options.h"
#include "fuzz/fuzz_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzsupport::FuzzArgs args("tankbattle", data, size);
    app::ClientOptions options;
    std::ostringstream out, err;
    (void)app::ParseClientOptions(args.Argc(), args.Argv(), options, out, err);
    return 0;
}
