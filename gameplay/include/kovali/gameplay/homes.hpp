// The home contract: the request a client sends about homes, the view the server confirms, and
// their JSON forms. Both validators answer only yes or no; callers word their own refusals.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/text/json_document.hpp"

namespace kovali_gameplay::homes {

// 1 to 128 bytes, each an ASCII letter, a digit or one of - . : _
bool valid_id(std::string_view text);

enum class HomeActionKind : std::uint8_t { list, buy, set_primary, return_home };

// "list", "buy", "setPrimary" or "return".
std::string_view action_text(HomeActionKind kind);

struct HomeAction {
    std::string request_id;
    HomeActionKind action = HomeActionKind::list;
    std::optional<std::string> parcel_id;
    std::uint64_t expected_wallet_revision = 0;

    // True when the request may be sent.
    bool validate() const;
    friend bool operator==(const HomeAction&, const HomeAction&) = default;
};

struct HomeProperty {
    std::string parcel_id;
    std::string label;
    std::int64_t price = 0;
    std::array<float, 3> door_position{};
    std::array<float, 3> center_position{};
    std::optional<std::string> owner;
    std::uint64_t revision = 0;
    bool is_primary = false;
    friend bool operator==(const HomeProperty&, const HomeProperty&) = default;
};

struct HomeReceipt {
    std::string transaction_id;
    std::string parcel_id;
    std::int64_t amount = 0;
    bool replayed = false;
    friend bool operator==(const HomeReceipt&, const HomeReceipt&) = default;
};

struct HomeView {
    std::string world_id;
    std::int64_t balance = 0;
    std::uint64_t wallet_revision = 0;
    std::vector<HomeProperty> available;
    std::vector<HomeProperty> owned;
    std::optional<std::string> primary_parcel_id;
    std::optional<HomeReceipt> receipt;
    std::string notice;

    // True when the reply may be shown.
    bool validate() const;
    friend bool operator==(const HomeView&, const HomeView&) = default;
};

// Compact JSON: requestId, action, parcelId (null when absent), expectedWalletRevision.
std::string write_action(const HomeAction& action);

// Reads one view: unknown or repeated keys, a missing required key, a fraction in an integer
// field or a position not of three numbers make the text unreadable.
std::expected<HomeView, kovali::json::Error> read_view(std::string_view text);

}  // namespace kovali_gameplay::homes
