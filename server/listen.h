#pragma once

// Opens an acceptor on host:port (0 picks a port) the way each of the
// server's doors does: the address must be a numeric IP, the port is reused
// at once after a restart.

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// False with the reason ("not an IP address: ...", "cannot listen <what>on
// HOST:PORT: ...") when the address cannot be used.
bool Listen(boost::asio::ip::tcp::acceptor& acceptor, const std::string& host, uint16_t port, std::string_view what,
            std::string& error);

}  // namespace server
