/*
 * Fetches the server documents that a connection needs and turns transport, status, decoding and
 * validation failures into error texts. The world documents build on one another: the catalogue
 * must be stored before the atlas or city is checked against it, and the manifest before the
 * presentation is. The first failure ends the bootstrap, so a caller gets a complete result or
 * none. The status and login requests stand apart and pick single fields out of JSON that may have
 * any shape.
 */
#include "bootstrap.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace kovali::network {
namespace {

namespace asio = boost::asio;
using Fetched = std::expected<std::optional<std::string>, std::string>;

// GET origin + path. Nothing for a 404 when `absent_allowed`; a status of 400 or above, a
// failed request or a body past the budget is the error text.
asio::awaitable<Fetched> get_document(const std::string& origin, const http::Client& client,
                                      const char* path, bool absent_allowed) {
    // origin and client are references used inside a coroutine, so the caller must keep both alive
    // until it has finished.
    http::Request request;
    request.url = origin + path;
    auto response = co_await client.send(std::move(request));
    if (!response) {
        co_return std::unexpected(response.error().text);
    }
    unsigned status = response->status();
    // Has to come before the test below, which would turn an allowed 404 into an error. An empty
    // optional means absent, an unexpected means failed.
    if (absent_allowed && status == 404) {
        co_return std::optional<std::string>{};
    }
    if (status >= 400) {
        co_return std::unexpected(status_error(status));
    }
    auto body = co_await http::read_limited(std::move(*response), kDocumentBudget);
    if (!body) {
        co_return std::unexpected(body.error().text);
    }
    // An empty body still fills the optional, so it goes on to the decoder and is not mistaken for
    // an absent document.
    co_return std::optional<std::string>(std::string(body->begin(), body->end()));
}

// A reader's failure reads as a decoding error of the response body.
template <class Document>
std::expected<Document, std::string> decoded(const std::string& bytes) {
    // Works for a type with a static read that takes the bytes and gives an expected whose error
    // is a string.
    auto read = Document::read(bytes);
    if (!read) {
        return std::unexpected("error decoding response body: " + read.error());
    }
    return std::move(*read);
}

}  // namespace

std::string status_error(unsigned status) {
    return fmt::format("HTTP status {} from the server", status);
}

world_contract::CityManifest atlas_manifest(const world_contract::regions::WorldAtlas& atlas) {
    world_contract::CityManifest manifest;
    manifest.schema_version = 1;
    manifest.world_id = atlas.world_id;
    manifest.asset_catalog = "catalog.v1.json";
    manifest.ground_size = atlas.ground_half_size;
    manifest.spawn = atlas.spawn;
    return manifest;
}

asio::awaitable<std::expected<Bootstrap, std::string>> fetch_bootstrap(const std::string& origin,
                                                                       const http::Client& client) {
    Bootstrap out;
    auto catalog_bytes = co_await get_document(origin, client, "/api/mvp/catalog", false);
    if (!catalog_bytes) {
        co_return std::unexpected(catalog_bytes.error());
    }
    // The inner optional needs no test: with absent_allowed false a 404 is an error, so success
    // carries text.
    auto catalog = decoded<world_contract::AssetCatalog>(**catalog_bytes);
    if (!catalog) {
        co_return std::unexpected(catalog.error());
    }
    if (auto valid = catalog->validate(); !valid) {
        co_return std::unexpected(valid.error());
    }
    // Stored before the next fetch because the validations below take out.catalog as their
    // reference.
    out.catalog = std::move(*catalog);

    auto atlas_bytes = co_await get_document(origin, client, "/api/mvp/atlas", true);
    if (!atlas_bytes) {
        co_return std::unexpected(atlas_bytes.error());
    }
    if (*atlas_bytes) {
        auto atlas = decoded<world_contract::regions::WorldAtlas>(**atlas_bytes);
        if (!atlas) {
            co_return std::unexpected(atlas.error());
        }
        if (auto valid = atlas->validate(out.catalog); !valid) {
            co_return std::unexpected(valid.error());
        }
        // Must run before the next line moves the atlas away. The manifest is not validated
        // itself; the checks ran on the atlas it is drawn from.
        out.manifest = atlas_manifest(*atlas);
        out.atlas = std::make_shared<const world_contract::regions::WorldAtlas>(std::move(*atlas));
    } else {
        // Reached only when the atlas gave a 404; an atlas that fails to decode or validate ends
        // the bootstrap and does not fall back to the city. A 404 here is an error, since one of
        // the two documents must exist.
        auto city_bytes = co_await get_document(origin, client, "/api/mvp/city", false);
        if (!city_bytes) {
            co_return std::unexpected(city_bytes.error());
        }
        auto manifest = decoded<world_contract::CityManifest>(**city_bytes);
        if (!manifest) {
            co_return std::unexpected(manifest.error());
        }
        if (auto valid = manifest->validate(out.catalog); !valid) {
            co_return std::unexpected(valid.error());
        }
        out.manifest = std::move(*manifest);
    }

    auto presentation_bytes = co_await get_document(origin, client, "/api/mvp/presentation", true);
    if (!presentation_bytes) {
        co_return std::unexpected(presentation_bytes.error());
    }
    if (*presentation_bytes) {
        auto presentation =
            decoded<world_contract::presentation::CityPresentation>(**presentation_bytes);
        if (!presentation) {
            co_return std::unexpected(presentation.error());
        }
        // out.manifest comes from whichever branch ran above, so a presentation is checked the
        // same way in a regional world and in a single city.
        if (auto valid = presentation->validate(out.catalog, out.manifest); !valid) {
            co_return std::unexpected(valid.error());
        }
        out.presentation = std::move(*presentation);
    }
    co_return out;
}

asio::awaitable<std::optional<std::string>> fetch_dialogue_mode(const std::string& origin,
                                                                const http::Client& client) {
    http::Request request;
    request.url = origin + "/api/mvp/status";
    auto response = co_await client.send(std::move(request));
    if (!response) {
        co_return std::nullopt;
    }
    // Whatever the status: only the body counts.
    auto body = co_await http::read_limited(std::move(*response), kDocumentBudget);
    if (!body) {
        co_return std::nullopt;
    }
    // With exceptions switched off, malformed text gives a discarded value, which has to be tested
    // before it is used.
    auto value = nlohmann::json::parse(body->begin(), body->end(), nullptr, false);
    if (value.is_discarded()) {
        co_return std::nullopt;
    }
    // The bodies [] and {"dialogue_mode": 3} are valid JSON without a usable text and fall through
    // to "unavailable"; a body cut off in the middle has already returned nothing.
    if (value.is_object()) {
        auto mode = value.find("dialogue_mode");
        if (mode != value.end() && mode->is_string()) {
            co_return mode->get<std::string>();
        }
    }
    co_return std::string("unavailable");
}

std::string test_login_body(const TestLogin& login) {
    // Gives both branches the type json, so an absent text becomes an explicit null and its key
    // stays in the body. The parentheses matter: braces could build a one-element array instead of
    // a string.
    auto optional = [](const std::optional<std::string>& text) {
        return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
    };
    // nlohmann's object keeps its keys sorted.
    nlohmann::json body = {{"access_code", optional(login.access_code)},
                           {"avatar_id", login.avatar_id},
                           {"display_name", login.display_name},
                           {"resume_token", optional(login.resume_token)}};
    // Compact output with non-ASCII characters kept as UTF-8. The replace handler puts U+FFFD in
    // place of invalid UTF-8 in a name or code, where the default handler would make dump throw.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

asio::awaitable<std::expected<std::string, std::string>> test_login(const std::string& origin,
                                                                    const http::Client& client,
                                                                    const TestLogin& login) {
    http::Request request;
    request.method = "POST";
    request.url = origin + "/api/auth/test";
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = test_login_body(login);
    auto response = co_await client.send(std::move(request));
    if (!response) {
        co_return std::unexpected(response.error().text);
    }
    // A refusal is reported by its status alone; the server's body is not read.
    if (response->status() >= 400) {
        co_return std::unexpected(status_error(response->status()));
    }
    auto body = co_await http::read_limited(std::move(*response), kDocumentBudget);
    if (!body) {
        co_return std::unexpected(body.error().text);
    }
    // Three outcomes stay apart: text that is no JSON is a decoding error, JSON without a string
    // sessionToken is reported as a missing token, and a string is the result.
    auto value = nlohmann::json::parse(body->begin(), body->end(), nullptr, false);
    if (value.is_discarded()) {
        co_return std::unexpected(std::string("error decoding response body"));
    }
    if (value.is_object()) {
        auto token = value.find("sessionToken");
        if (token != value.end() && token->is_string()) {
            co_return token->get<std::string>();
        }
    }
    co_return std::unexpected(std::string("login did not return sessionToken"));
}

}  // namespace kovali::network
