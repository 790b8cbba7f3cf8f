#pragma once

#include <string>

#include "kovali/portal/account.hpp"
#include "kovali/text/json_bind.hpp"

namespace portal_client {

// The game gateway's answer to a join: the WebSocket session token, the token of the game
// server's HTTP requests, and the account.
struct Joined {
    std::string session_token;
    std::string game_access;
    Account account;
};

constexpr auto json_record(kovali::json::Tag<Joined>) {
    using namespace kovali::json;
    return record<Joined>("Joined", field<&Joined::session_token>("sessionToken"),
                          field<&Joined::game_access>("gameAccess"),
                          field<&Joined::account>("account"))
        .skip_unknown()
        .forms(Forms::object_or_array);
}

// Both tokens and every asset reference present are 64 lower-case hexadecimal digits.
bool accepted(const Joined& joined);

}  // namespace portal_client
