#pragma once

// A transport with no network behind it, for the codec to hold in tests:
// the test says whether the link is up and reads the frames sent. Header
// only; the suites that use it link tb_net.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/pb_network_wrapper.h"
#include "net/transport.h"

namespace testsupport {

class FakeTransport final : public net::ITransport {
public:
    struct Seen {
        bool connected = false;
        std::vector<std::vector<uint8_t>> sent;
        // Each connect's target: "HOST:PORT", or "ADDR,ADDR:PORT".
        std::vector<std::string> connects;
    };

    // The codec holds the transport; `seen` (owned by the test) outlives it.
    static Seen& Install() {
        static Seen* seen = new Seen;
        *seen = Seen{};
        net::PBNetworkWrapper::SetTransport(std::make_unique<FakeTransport>(*seen));
        return *seen;
    }

    explicit FakeTransport(Seen& seen) : mSeen(seen) {}
    void Connect(const std::string& strIP, int iPort) override {
        mSeen.connects.push_back(strIP + ":" + std::to_string(iPort));
    }
    void Connect(const std::vector<std::string>& address, int iPort) override {
        std::string list;
        for (const std::string& a : address) list += (list.empty() ? "" : ",") + a;
        mSeen.connects.push_back(list + ":" + std::to_string(iPort));
    }
    bool Send(const uint8_t* data, int iLen) override {
        mSeen.sent.emplace_back(data, data + iLen);
        return true;
    }
    void Pump() override {}
    void Flush() override {}
    void Close() override { mSeen.connected = false; }
    void Abort(std::string_view) override {
        mSeen.connected = false;
        net::PBNetworkWrapper::OnClosed();
    }
    bool IsConnected() const override { return mSeen.connected; }
    double ReceiveLateness() const override { return 0.0; }

private:
    Seen& mSeen;
};

}  // namespace testsupport
