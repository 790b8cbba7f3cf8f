#pragma once

// Trust for TLS clients: the compiled-in root set plus the optional extra anchors of a PEM file
// (the `--ca` option). HTTP and WebSocket clients share this one configuration; peers are always
// verified, with SNI and host-name checks set per connection.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/network/error.hpp"

namespace tls {

class Trust;

// Shared, immutable client configuration trusting the built-in roots and every certificate of
// `extra_anchors` (other PEM blocks such as keys are skipped; a malformed block fails).
std::expected<std::shared_ptr<const Trust>, net::Error> client_trust(
    const std::optional<std::filesystem::path>& extra_anchors);

// The line said once on standard error when the built-in root set's PEM text does not parse
// (no peer can then be trusted); none when it parses.
std::optional<std::string> builtin_roots_failure(std::string_view pem);

// The DER bytes of every CERTIFICATE block of a PEM text, in order. Blocks of other kinds are
// skipped; a malformed block or a text without any certificate fails.
std::expected<std::vector<std::string>, net::Error> pem_certificates(std::string_view pem);

}  // namespace tls
