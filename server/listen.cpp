/*
 * Turns a host and port into a listening acceptor, stopping at the first step that fails.
 */
#include "server/listen.h"

namespace server {

bool Listen(boost::asio::ip::tcp::acceptor& acceptor, const std::string& host, uint16_t port, std::string_view what,
            std::string& error) {
    namespace asio = boost::asio;
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) {
        error = "not an IP address: " + host;
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(address, port);
    // Each call returns its error code, true on failure, so ec keeps the first cause. Address
    // reuse must be set before bind.
    if (acceptor.open(endpoint.protocol(), ec) || acceptor.set_option(asio::socket_base::reuse_address(true), ec) ||
        acceptor.bind(endpoint, ec) || acceptor.listen(asio::socket_base::max_listen_connections, ec)) {
        error = "cannot listen " + std::string(what) + "on " + host + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace server
