/*
 * Turns an account into the text of its origin's "account.dat" and puts that file in place. Saving
 * finds the origin's folder, creates it, builds the text and hands its bytes to the platform's
 * atomic writer. The first step that fails ends the save with its error, so nothing is written
 * before the folder exists.
 */
#include "kovali/portal/account.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>

#include "kovali/platform/atomic_write.hpp"
#include "kovali/platform/process_id.hpp"
#include "kovali/portal/credentials.hpp"
#include "kovali/portal/origin_folders.hpp"

namespace portal_client {
namespace {

nlohmann::json optional_text(const std::optional<std::string>& text) {
    // A missing avatar becomes an explicit null, so its key stays in the file.
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

std::string account_file_text(std::string_view origin, const Account& account) {
    // nlohmann::json keeps object keys sorted by their bytes.
    nlohmann::json file;
    file["account"] = {{"id", account.id},
                       {"display_name", account.display_name},
                       {"player_asset", optional_text(account.player_asset)},
                       {"yuvo_asset", optional_text(account.yuvo_asset)}};
    file["credential_reference"] = credential_reference(origin);
    file["credential_service"] = credential_service;
    file["origin"] = origin;
    file["schema"] = 1;
    // An indent of -1 keeps the text on one line. With `replace`, invalid UTF-8 in a display name
    // becomes U+FFFD; the default handler would throw.
    return file.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<void, std::error_code> save_account(std::string_view origin, const Account& account) {
    auto folder = origin_data_folder(origin);
    if (!folder)
        return std::unexpected(folder.error());
    if (auto made = prepare_cache(*folder); !made)
        return std::unexpected(made.error());
    const std::string text = account_file_text(origin, account);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const auto target = *folder / "account.dat";
    auto temporary = target;
    // For process 42 this gives "account.42.tmp": replace_extension drops ".dat" and adds the
    // missing dot.
    temporary.replace_extension(std::to_string(kovali::platform::process_id()) + ".tmp");
    return kovali::platform::write_atomically(target, temporary, bytes);
}

}  // namespace portal_client
