// Feeds arbitrary bytes to the codec's receive path, cut into chunks the
// input chooses, and the same bytes straight to the SCMessage decoder.
//
// Input layout: the first byte picks the mode; then, for the chunked mode,
// each chunk is one length byte followed by that many bytes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/log.h"
#include "fuzz/fuzz_quiet.h"
#include "net/pb_network_wrapper.h"
#include "proto/proto_codec.h"

namespace {

size_t gRaised = 0;

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzzsupport::SilenceLog();  // every bad frame logs a line; keep the run quiet
    net::PBNetworkWrapper::Init();  // protobuf's own complaints go to the (silenced) log too
    net::PBNetworkWrapper::mRecvEvent.Add(&gRaised, [](const net::PBNetworkWrapper::MessagePtr& m) {
        // Touch what a subscriber would read.
        gRaised += static_cast<size_t>(m->icmd() & 1) + static_cast<size_t>(m->ByteSizeLong() & 1);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;

    GSProto::SCMessage direct;
    (void)proto::Decode(std::span<const unsigned char>(data, size), direct);

    net::CircleQueue& cache = net::PBNetworkWrapper::CacheQueue();
    cache.Clear();
    if (mode & 1) {
        net::PBNetworkWrapper::OnNetworkRcv(data, 0, static_cast<int>(size));
    } else {
        size_t at = 0;
        while (at < size) {
            const size_t n = std::min<size_t>(data[at], size - at - 1);
            net::PBNetworkWrapper::OnNetworkRcv(data, static_cast<int>(at + 1),
                                                static_cast<int>(n));
            at += 1 + n;
        }
    }
    return 0;
}
