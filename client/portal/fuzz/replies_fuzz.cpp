// The account portal's and the game gateway's replies come from the network: the device-login
// start (a grant), the poll and the refresh (tokens, or an error object) and the join. Every
// reader must take any text without crashing, and a record it accepts must read back the same
// from the form the client keeps of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kovali/portal/joined.hpp"
#include "kovali/portal/tokens.hpp"
#include "kovali/text/json_bind.hpp"
#include "kovali/text/json_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto grant = kovali::json::read<portal_client::Grant>(text))
        (void)grant->verification_uri_complete.size();
    if (auto tokens = kovali::json::read<portal_client::Tokens>(text)) {
        (void)portal_client::acceptable(*tokens);
        const auto kept =
            kovali::json::read<portal_client::Tokens>(portal_client::write_tokens(*tokens));
        if (!kept || kept->access_token != tokens->access_token ||
            kept->refresh_token != tokens->refresh_token || kept->expires_in != tokens->expires_in)
            std::abort();
    }
    if (auto joined = kovali::json::read<portal_client::Joined>(text))
        (void)portal_client::accepted(*joined);
    // A refused poll names its reason in "error".
    if (auto document = kovali::json::parse(text)) {
        const auto root = document->root();
        if (root.is_object()) {
            if (const auto error = root.find("error");
                error && error.kind() == kovali::json::Kind::string)
                (void)error.string();
        }
    }
    return 0;
}
