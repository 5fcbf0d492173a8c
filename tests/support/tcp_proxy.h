#pragma once

// A TCP proxy on loopback for tests that need a bad network between a
// client and a server: it forwards every connection it accepts to a target
// port, and on request closes every connection it carries (both sides see
// the close) or stalls them (nothing is forwarded either way, nothing is
// closed: a dead link). It runs its own thread; every call is safe from
// the test's thread.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TcpProxy {
public:
    explicit TcpProxy(uint16_t targetPort) : mTargetPort(targetPort), mAcceptor(mIo) {
        namespace asio = boost::asio;
        const asio::ip::tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
        mAcceptor.open(local.protocol());
        mAcceptor.set_option(asio::socket_base::reuse_address(true));
        mAcceptor.bind(local);
        mAcceptor.listen();
        mPort = mAcceptor.local_endpoint().port();
        Accept();
        mThread = std::thread([this] { mIo.run(); });
    }

    ~TcpProxy() {
        boost::asio::post(mIo, [this] {
            boost::system::error_code ec;
            mAcceptor.close(ec);
            for (auto& link : mLinks) link->Close();
            mLinks.clear();
            mIo.stop();
        });
        mThread.join();
    }

    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    uint16_t Port() const { return mPort; }
    // Connections accepted so far.
    int Accepted() const { return mAccepted.load(); }

    // Closes both ends of every connection carried now; new ones are
    // accepted and forwarded as before. Returns once they are closed.
    void CloseConnections() {
        std::promise<void> done;
        boost::asio::post(mIo, [this, &done] {
            for (auto& link : mLinks) link->Close();
            mLinks.clear();
            done.set_value();
        });
        done.get_future().wait();
    }

    // While stalled, bytes stay where they are (in the sockets' buffers)
    // and connections stay open.
    void SetStalled(bool stalled) { mStalled->store(stalled); }

private:
    using tcp = boost::asio::ip::tcp;

    // One forwarded connection: the client's socket and the server's.
    struct Link : std::enable_shared_from_this<Link> {
        Link(boost::asio::io_context& io, tcp::socket client, std::shared_ptr<std::atomic<bool>> stalled)
            : mClient(std::move(client)), mServer(io), mStalled(std::move(stalled)) {}

        void Start(uint16_t port) {
            auto self = shared_from_this();
            mServer.async_connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port),
                                  [self](const boost::system::error_code& ec) {
                                      if (ec) return self->Close();
                                      self->Pump(self->mClient, self->mServer, self->mUp);
                                      self->Pump(self->mServer, self->mClient, self->mDown);
                                  });
        }

        struct Direction {
            std::array<uint8_t, 16384> buffer{};
            std::unique_ptr<boost::asio::steady_timer> wait;
        };

        void Pump(tcp::socket& from, tcp::socket& to, Direction& d) {
            auto self = shared_from_this();
            if (mClosed) return;
            from.async_read_some(boost::asio::buffer(d.buffer),
                                 [self, &from, &to, &d](const boost::system::error_code& ec, size_t n) {
                                     if (ec) return self->Close();
                                     self->Forward(from, to, d, n);
                                 });
        }

        // Bytes read while stalled are held until the stall ends.
        void Forward(tcp::socket& from, tcp::socket& to, Direction& d, size_t n) {
            auto self = shared_from_this();
            if (mClosed) return;
            if (mStalled->load()) {
                if (!d.wait) d.wait = std::make_unique<boost::asio::steady_timer>(from.get_executor());
                d.wait->expires_after(std::chrono::milliseconds(10));
                d.wait->async_wait(
                    [self, &from, &to, &d, n](const boost::system::error_code&) { self->Forward(from, to, d, n); });
                return;
            }
            boost::asio::async_write(to, boost::asio::buffer(d.buffer.data(), n),
                                     [self, &from, &to, &d](const boost::system::error_code& e, size_t) {
                                         if (e) return self->Close();
                                         self->Pump(from, to, d);
                                     });
        }

        void Close() {
            if (mClosed) return;
            mClosed = true;
            boost::system::error_code ec;
            mClient.shutdown(tcp::socket::shutdown_both, ec);
            mServer.shutdown(tcp::socket::shutdown_both, ec);
            mClient.close(ec);
            mServer.close(ec);
            if (mUp.wait) mUp.wait->cancel();
            if (mDown.wait) mDown.wait->cancel();
        }

        tcp::socket mClient;
        tcp::socket mServer;
        std::shared_ptr<std::atomic<bool>> mStalled;
        Direction mUp, mDown;
        bool mClosed = false;
    };

    void Accept() {
        mAcceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
            if (ec) return;
            ++mAccepted;
            auto link = std::make_shared<Link>(mIo, std::move(socket), mStalled);
            std::erase_if(mLinks, [](const std::shared_ptr<Link>& l) { return l->mClosed; });
            mLinks.push_back(link);
            link->Start(mTargetPort);
            Accept();
        });
    }

    uint16_t mTargetPort;
    boost::asio::io_context mIo;
    tcp::acceptor mAcceptor;
    uint16_t mPort = 0;
    std::atomic<int> mAccepted{0};
    std::shared_ptr<std::atomic<bool>> mStalled = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::shared_ptr<Link>> mLinks;
    std::thread mThread;
};

}  // namespace testsupport
