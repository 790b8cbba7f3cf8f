/*
 * Builds a radio connection whose preference file sits in the origin's cache folder; without a
 * folder, preference_path stays empty.
 */
#include "kovali/client/radio.hpp"

#include "kovali/portal/origin_folders.hpp"

namespace kovali {

RadioConnection RadioConnection::make(std::string origin, std::optional<std::filesystem::path> ca) {
    RadioConnection connection{std::move(origin), {}, std::move(ca)};
    // Reads connection.origin because the parameter was moved from.
    if (auto folder = portal_client::cache_root_for_origin(connection.origin))
        connection.preference_path = *folder / "radio-preferences.json";
    return connection;
}

}  // namespace kovali
