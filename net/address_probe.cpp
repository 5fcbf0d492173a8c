// The fastest-address probe: a connect to every candidate at once; the first
// that accepts is reported through mSelectAddressEvent. No byte is ever sent
// on a probe connection, and every probe socket ends closed.
//
// When no candidate can be reached (none resolves, all refuse, or none
// answers within the time limit) the probe reports no address. Every
// report comes from the completion thread, except the one for an empty
// list, which comes at once.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <algorithm>
#include <boost/asio/ip/address_v4.hpp>
#include <chrono>

#include "engine/core/log.h"
#include "net/io_service.h"
#include "net/network_manager.h"
#include "net/probe_hosts.h"

#include <mutex>

namespace net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kTag = "net";

// Raising and clearing the event is one step under mSelectEventLock, so of
// several candidates completing at once exactly one is reported.
void Report(const std::vector<IPAddress>& address) {
    std::lock_guard lock(NetworkManager::mSelectEventLock);
    if (NetworkManager::mSelectAddressEvent.Empty()) return;
    try {
        NetworkManager::mSelectAddressEvent.Raise(address);
    } catch (...) {
        // A failing subscriber must not keep the event alive for a second report.
    }
    NetworkManager::mSelectAddressEvent.Clear();
}

struct ProbeHosts {
    std::mutex mutex;
    std::map<std::string, std::vector<IPAddress>> hosts;
};

ProbeHosts& Hosts() {
    static ProbeHosts h;
    return h;
}

bool LookUpProbeHost(const std::string& name, std::vector<IPAddress>& out) {
    auto& h = Hosts();
    std::lock_guard lock(h.mutex);
    const auto it = h.hosts.find(name);
    if (it == h.hosts.end()) return false;
    out = it->second;
    return true;
}

struct Probe;

// SelectSocketCallback: one candidate's address list and its probe socket.
struct SelectSocketCallback {
    SelectSocketCallback(Probe& p, std::vector<IPAddress> host);
    Probe& probe;
    std::vector<IPAddress> mHost;
    tcp::socket mSocket;
    size_t next = 0;
};

// All candidates of one probe share a strand, so the name lookups, the time
// limit and the completions never run at the same time. Names are looked up
// one after the other by Asio's resolver thread, never on the caller's: a
// long list of names that do not resolve must not hold up the frame loop.
// The time limit covers the lookups too.
struct Probe : std::enable_shared_from_this<Probe> {
    explicit Probe(asio::io_context& io) : strand(asio::make_strand(io)), timer(strand), resolver(strand) {}
    asio::strand<asio::io_context::executor_type> strand;
    asio::steady_timer timer;
    tcp::resolver resolver;
    std::vector<std::string> names;
    size_t nextName = 0;
    std::vector<std::unique_ptr<SelectSocketCallback>> candidates;
    size_t pending = 0;
    bool finished = false;
    int port = 0;
    std::chrono::milliseconds timeLimit{NetworkManager::kSelectTimeoutMs};

    void Start() {
        auto self = shared_from_this();
        timer.expires_after(timeLimit);
        timer.async_wait([self](const boost::system::error_code& ec) {
            if (ec || self->finished) return;
            engine::Log::Warning(kTag, "SelectFastAddress timed out");
            self->Finish(nullptr);
        });
        ResolveNext();
    }

    void ResolveNext() {
        if (finished) return;
        while (nextName < names.size()) {
            const std::string& name = names[nextName];
            boost::system::error_code ec;
            const auto v4 = asio::ip::make_address_v4(name, ec);
            if (!ec) {
                Add({IPAddress(v4)});
                ++nextName;
                continue;
            }
            if (name.empty()) {
                engine::Log::Error(kTag, "Resolve fail|no address given");
                ++nextName;
                continue;
            }
            if (std::vector<IPAddress> listed; LookUpProbeHost(name, listed)) {
                Add(std::move(listed));
                ++nextName;
                continue;
            }
            auto self = shared_from_this();
            resolver.async_resolve(tcp::v4(), name, "",
                                   [self](const boost::system::error_code& e, tcp::resolver::results_type r) {
                                       self->OnResolved(e, r);
                                   });
            return;
        }
        if (candidates.empty()) return Finish(nullptr);
        pending = candidates.size();
        for (auto& c : candidates) TryNext(*c);
    }

    void OnResolved(const boost::system::error_code& ec, const tcp::resolver::results_type& results) {
        const std::string& name = names[nextName++];
        std::vector<IPAddress> host;
        if (!ec) {
            for (const auto& r : results) {
                const auto a = r.endpoint().address();
                if (std::find(host.begin(), host.end(), a) == host.end()) host.push_back(a);
            }
        }
        if (host.empty()) {
            // Logged; the others still race.
            if (!finished) {
                engine::Log::Error(kTag, "Resolve fail|{}|{}", name, ec ? ec.message() : "no IPv4 address");
            }
        } else {
            Add(std::move(host));
        }
        ResolveNext();
    }

    void Add(std::vector<IPAddress> host) {
        candidates.push_back(std::make_unique<SelectSocketCallback>(*this, std::move(host)));
    }

    void TryNext(SelectSocketCallback& c) {
        auto self = shared_from_this();
        boost::system::error_code ec;
        c.mSocket.close(ec);
        c.mSocket.open(tcp::v4(), ec);
        const tcp::endpoint ep(c.mHost[c.next++], static_cast<unsigned short>(port));
        c.mSocket.async_connect(
            ep, [self, &c](const boost::system::error_code& e) { self->OnConnectCallback(c, e); });
    }

    void OnConnectCallback(SelectSocketCallback& c, const boost::system::error_code& ec) {
        if (ec && !finished && c.next < c.mHost.size()) return TryNext(c);
        boost::system::error_code ignored;
        c.mSocket.close(ignored);
        --pending;
        if (finished) return;
        if (!ec) {
            Finish(&c.mHost);
        } else if (pending == 0) {
            Finish(nullptr);
        }
    }

    void Finish(const std::vector<IPAddress>* winner) {
        if (finished) return;
        finished = true;
        timer.cancel();
        resolver.cancel();
        boost::system::error_code ignored;
        for (auto& c : candidates) c->mSocket.close(ignored);
        Report(winner ? *winner : std::vector<IPAddress>{});
    }
};

SelectSocketCallback::SelectSocketCallback(Probe& p, std::vector<IPAddress> host)
    : probe(p), mHost(std::move(host)), mSocket(p.strand) {}

}  // namespace

void SetProbeHosts(std::map<std::string, std::vector<IPAddress>> hosts) {
    auto& h = Hosts();
    std::lock_guard lock(h.mutex);
    h.hosts = std::move(hosts);
}

void NetworkManager::SelectFastAddress(const std::vector<std::string>& addressList, int iPort,
                                       std::chrono::milliseconds timeLimit) {
    if (addressList.empty()) {
        if (!mSelectAddressEvent.Empty()) {
            mSelectAddressEvent.Raise({});
            mSelectAddressEvent.Clear();
        }
        return;
    }
    auto probe = std::make_shared<Probe>(IoService::Instance().Context());
    probe->port = iPort;
    probe->timeLimit = timeLimit;
    probe->names = addressList;
    asio::post(probe->strand, [probe] { probe->Start(); });
}

}  // namespace net
