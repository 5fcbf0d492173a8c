// Posts over https against a server with a certificate made for the test:
// the certificate must be trusted and must name the host.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/platform/http_form_post.h"

namespace enginetest {

using namespace engine;

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

// Both halves are PEM text. The server presents the pair, and the client test reuses the
// certificate alone as an extra trusted root.
struct KeyAndCertificate {
    std::string keyPem;
    std::string certificatePem;
};

std::string Pem(const std::function<int(BIO*)>& write) {
    // The memory BIO owns the bytes that `data` points to, so they are copied into the string
    // before the BIO is freed on return.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    write(bio.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

// A self-signed certificate for the IP address 127.0.0.1.
KeyAndCertificate MakeSelfSigned() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    // The version field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // The validity starts 60 seconds in the past, which absorbs small clock differences, and ends
    // an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
    // Issuer equal to subject, together with signing by its own key, is what makes the certificate
    // self-signed.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, since the extensions are built for a
    // certificate that issues itself.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              {NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert.get(), ext, -1);
        // `X509_add_ext` stores its own copy, so the extension created here still has to be freed.
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers all the fields set above; changing one
    // afterwards would make it invalid.
    X509_sign(cert.get(), key.get(), EVP_sha256());
    return {Pem([&](BIO* b) {
                return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr,
                                                nullptr);
            }),
            Pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); })};
}

// A one-thread https server on 127.0.0.1 that answers "secure" and keeps the bodies it got.
class TestHttpsServer {
public:
    // The acceptor is already listening on a port chosen by the system when the constructor body
    // starts, so clients can connect before the thread runs. The accept coroutine is spawned
    // before the thread starts, because `run()` returns at once when it has no work.
    explicit TestHttpsServer(const KeyAndCertificate& identity)
        : mTls(asio::ssl::context::tls_server),
          mAcceptor(mIo, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        mTls.use_certificate_chain(asio::buffer(identity.certificatePem));
        mTls.use_private_key(asio::buffer(identity.keyPem), asio::ssl::context::pem);
        asio::co_spawn(mIo, Accept(), asio::detached);
        mThread = std::thread([this] { mIo.run(); });
    }
    ~TestHttpsServer() {
        // Stopping makes `run()` return so that the join can finish. Both must happen before the
        // members go, as the thread uses them and destroying a joinable thread ends the program.
        mIo.stop();
        mThread.join();
    }
    // Only the host text varies, so one server can be addressed by a name its certificate covers
    // and by one it does not.
    std::string Url(const std::string& host) const {
        return "https://" + host + ":" + std::to_string(mAcceptor.local_endpoint().port()) +
               "/feedback/feedback.php";
    }
    std::vector<std::string> Bodies() const {
        // The test thread reads while the server thread may be appending, so a copy is made under
        // the lock.
        std::lock_guard lock(mMutex);
        return mBodies;
    }

private:
    asio::awaitable<void> Accept() {
        for (;;) {
            tcp::socket socket = co_await mAcceptor.async_accept(asio::use_awaitable);
            // Each connection gets its own coroutine, so one that fails its handshake ends alone
            // and accepting goes on.
            asio::co_spawn(mIo, Serve(std::move(socket)), asio::detached);
        }
    }
    asio::awaitable<void> Serve(tcp::socket socket) {
        asio::ssl::stream<tcp::socket> stream(std::move(socket), mTls);
        boost::system::error_code ec;
        // Errors land in `ec` instead of being thrown. Each operation overwrites it, so it must be
        // checked before the next one where the outcome matters.
        auto onError = asio::redirect_error(asio::use_awaitable, ec);
        co_await stream.async_handshake(asio::ssl::stream_base::server, onError);
        // A client that rejects the certificate ends here, before a request is read, so nothing is
        // added to the bodies.
        if (ec) co_return;
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> request;
        co_await http::async_read(stream, buffer, request, onError);
        if (ec) co_return;
        {
            // The body is stored before the reply is sent, so a client that has seen "secure" will
            // also find its body in `Bodies()`.
            std::lock_guard lock(mMutex);
            mBodies.push_back(request.body());
        }
        http::response<http::string_body> response{http::status::ok, 11};
        response.body() = "secure";
        response.prepare_payload();
        co_await http::async_write(stream, response, onError);
        co_await stream.async_shutdown(onError);
    }

    // The order of declaration matters: members are built from top to bottom, and the acceptor
    // needs the I/O context.
    asio::io_context mIo;
    asio::ssl::context mTls;
    tcp::acceptor mAcceptor;
    std::thread mThread;
    mutable std::mutex mMutex;
    std::vector<std::string> mBodies;
};

bool WaitDone(const HttpFormPost& post) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!post.IsDone()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class HttpsFormPostTest : public testing::Test {
protected:
    void TearDown() override { HttpFormPost::Reset(); }
};

TEST_F(HttpsFormPostTest, PostsOnlyToACertificateThatIsTrustedAndNamesTheHost) {
    const KeyAndCertificate identity = MakeSelfSigned();
    TestHttpsServer server(identity);
    HttpForm form;
    form.AddField("comment", "a & b");

    // With no extra root given, the self-signed certificate has no trusted issuer and the
    // handshake must fail.
    HttpFormPost untrusted(server.Url("127.0.0.1"), form);
    ASSERT_TRUE(WaitDone(untrusted));
    EXPECT_NE(untrusted.Error().find("TLS handshake failed"), std::string::npos)
        << untrusted.Error();

    const HttpFormPostOptions trusting{.extraCaCertificatesPem = identity.certificatePem};
    // Trust is now given, so the host name is the only thing left to fail.
    HttpFormPost otherName(server.Url("localhost"), form, trusting);
    ASSERT_TRUE(WaitDone(otherName));
    EXPECT_NE(otherName.Error().find("TLS handshake failed"), std::string::npos)
        << otherName.Error();

    HttpFormPost trusted(server.Url("127.0.0.1"), form, trusting);
    ASSERT_TRUE(WaitDone(trusted));
    EXPECT_EQ(trusted.Error(), "");
    EXPECT_EQ(trusted.ResponseText(), "secure");
    // Three posts were made but exactly one body arrived, so neither refused post gave its form to
    // the server.
    EXPECT_EQ(server.Bodies(), std::vector<std::string>{"comment=a+%26+b"});
}

}  // namespace

}  // namespace enginetest
