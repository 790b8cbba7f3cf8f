#pragma once

// Certificates made at test time: a development CA, a leaf it signed for "localhost" and
// 127.0.0.1, a leaf it signed for another host name only, and one for the development portal
// host.

#include <expected>
#include <string>

#include "devserver/server.hpp"

namespace devserver {

struct TestPki {
    std::string ca_pem;
    TlsIdentity localhost;    // SAN DNS:localhost, IP:127.0.0.1
    TlsIdentity other_host;   // SAN DNS:other.invalid
    TlsIdentity portal_host;  // SAN DNS:playtest.kovali.dev
};

std::expected<TestPki, std::string> make_test_pki();

}  // namespace devserver
