#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "kovali/text/json_bind.hpp"

namespace portal_client {

// The account's tokens from a refresh or an approved link.
struct Tokens {
    std::string access_token;
    std::string refresh_token;
    std::uint64_t expires_in = 0;  // carried along, never used
};

// The portal's answer to a device start.
struct Grant {
    std::string device_code;
    std::string user_code;  // shown to the player
    std::uint64_t expires_in = 0;
    std::uint64_t interval = 0;
    std::string verification_uri_complete;
};

constexpr auto json_record(kovali::json::Tag<Tokens>) {
    using namespace kovali::json;
    return record<Tokens>("Tokens", field<&Tokens::access_token>("access_token"),
                          field<&Tokens::refresh_token>("refresh_token"),
                          field<&Tokens::expires_in>("expires_in"))
        .skip_unknown()
        .forms(Forms::object_or_array);
}

constexpr auto json_record(kovali::json::Tag<Grant>) {
    using namespace kovali::json;
    return record<Grant>("Grant", field<&Grant::device_code>("device_code"),
                         field<&Grant::user_code>("user_code"),
                         field<&Grant::expires_in>("expires_in"),
                         field<&Grant::interval>("interval"),
                         field<&Grant::verification_uri_complete>("verification_uri_complete"))
        .skip_unknown()
        .forms(Forms::object_or_array);
}

// Compact JSON with the keys in declaration order (the session copy).
std::string write_tokens(const Tokens& tokens);

// Both tokens are 64 lower-case hexadecimal digits.
bool acceptable(const Tokens& tokens);

}  // namespace portal_client
