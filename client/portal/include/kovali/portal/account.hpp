#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "kovali/text/json_bind.hpp"

namespace portal_client {

// The account a game join admitted.
struct Account {
    std::string id;
    std::string display_name;
    std::optional<std::string> player_asset;  // digest of the account's own avatar
    std::optional<std::string> yuvo_asset;    // digest of the companion's avatar
};

constexpr auto json_record(kovali::json::Tag<Account>) {
    using namespace kovali::json;
    return record<Account>("Account", field<&Account::id>("id"),
                           field<&Account::display_name>("display_name"),
                           field<&Account::player_asset>("player_asset"),
                           field<&Account::yuvo_asset>("yuvo_asset"))
        .skip_unknown()
        .forms(Forms::object_or_array);
}

// The bytes of the origin's "account.dat": compact JSON, keys in ascending byte order, absent
// avatars as null, no secret.
std::string account_file_text(std::string_view origin, const Account& account);

// Writes "account.dat" in the origin data folder through "account.<process id>.tmp" beside it;
// an earlier file stays as it was when any step fails.
std::expected<void, std::error_code> save_account(std::string_view origin, const Account& account);

}  // namespace portal_client
