/*
 * Accepts a join answer only when its tokens and any avatar digests are well formed.
 */
#include "kovali/portal/joined.hpp"

#include "kovali/portal/digest.hpp"

namespace portal_client {
namespace {

bool valid_if_present(const std::optional<std::string>& reference) {
    // An absent digest passes, but an empty string does not, since it lacks 64 characters.
    return !reference || valid_hash(*reference);
}

}  // namespace

bool accepted(const Joined& joined) {
    return valid_hash(joined.session_token) && valid_hash(joined.game_access) &&
           valid_if_present(joined.account.player_asset) &&
           valid_if_present(joined.account.yuvo_asset);
}

}  // namespace portal_client
