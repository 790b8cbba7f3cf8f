/*
 * Turns the game's configuration into the setup of the network thread: a connection description
 * wrapped in a connector, plus the session and a way to load a saved login.
 */
#include "kovali/app/network_setup.hpp"

#include <utility>

#include "kovali/network/game_connection.hpp"
#include "kovali/network/saved_login.hpp"

namespace kovali {

network::ThreadSetup network_setup(const Config& config) {
    network::GameConnection connection;
    connection.origin = std::string(config.origin());
    connection.websocket_url = config.websocket_url();
    connection.ca = config.ca;
    connection.name = config.name;
    connection.avatar_path = config.avatar_path();
    connection.access_code = config.access_code;
    connection.login = login::Place{.server = config.server,
                                    .name = config.name,
                                    .login_dir = config.login_dir,
                                    .session_given = config.session.has_value(),
                                    .fresh_login = config.fresh_login};
    connection.portal = config.portal.has_value();
    // A fresh login also counts as session-only, whatever the configuration's own flag says.
    connection.session_only = config.session_only || config.fresh_login;

    network::ThreadSetup setup;
    setup.portal = config.portal.has_value();
    setup.session = config.session;
    // The place is copied into the closure before the next line moves the connection away. In the
    // other order the closure would copy a moved-from login.
    setup.load_login = [place = connection.login] { return login::load(place); };
    setup.connector = network::game_connector(std::move(connection));
    return setup;
}

}  // namespace kovali
