#pragma once

// The bootstrap step of a connection: the world documents, the status document and the test
// login, each fetched from the game server's origin with the plain client.

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "http_client.hpp"
#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/city_manifest.hpp"
#include "kovali/world_contract/presentation.hpp"

namespace kovali::network {

// Each document is read within this many bytes, far above what the documents' own limits allow.
inline constexpr std::size_t kDocumentBudget = 64 * 1024 * 1024;

struct Bootstrap {
    world_contract::AssetCatalog catalog;
    world_contract::CityManifest manifest;
    std::shared_ptr<const world_contract::regions::WorldAtlas> atlas;  // null: a single city
    std::optional<world_contract::presentation::CityPresentation> presentation;
};

// Catalog, then atlas (or on 404 the city), then presentation (404: none), each checked.
boost::asio::awaitable<std::expected<Bootstrap, std::string>> fetch_bootstrap(
    const std::string& origin, const http::Client& client);

// The status document's "dialogue_mode": its text, "unavailable" when it is no text, nothing
// when the document cannot be fetched or is not JSON.
boost::asio::awaitable<std::optional<std::string>> fetch_dialogue_mode(const std::string& origin,
                                                                       const http::Client& client);

struct TestLogin {
    std::optional<std::string> access_code;
    std::string avatar_id;
    std::string display_name;
    std::optional<std::string> resume_token;
};

// The request body: keys in sorted order, absent values as null.
std::string test_login_body(const TestLogin& login);

// POST "/api/auth/test": the session token, or the error text of the attempt.
boost::asio::awaitable<std::expected<std::string, std::string>> test_login(
    const std::string& origin, const http::Client& client, const TestLogin& login);

// The manifest that stands in for a city in a regional world: no placements.
world_contract::CityManifest atlas_manifest(const world_contract::regions::WorldAtlas& atlas);

// The HTTP client's text for a refused status (no URL: it may carry a token).
std::string status_error(unsigned status);

}  // namespace kovali::network
