#pragma once

// The Asio side of `tls::Trust`, for the HTTP and WebSocket units of this library only.

#include <openssl/ssl.h>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream_base.hpp>

#include <expected>
#include <string>

#include "kovali/network/error.hpp"
#include "kovali/network/tls.hpp"

namespace tls {

class Trust {
  public:
    Trust() : context_(boost::asio::ssl::context::tls_client) {}
    boost::asio::ssl::context& context() const { return context_; }

  private:
    mutable boost::asio::ssl::context context_;
};

// Turns on SNI (for names, not address literals) and host-name verification on one stream's
// native handle, before its handshake.
std::expected<void, net::Error> prepare_client(SSL* ssl, const std::string& host);

// Describes a failed handshake, telling an untrusted or mismatched certificate apart.
net::Error handshake_error(SSL* ssl, const std::string& library_text);

}  // namespace tls
