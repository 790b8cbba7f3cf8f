/*
 * Reads and writes a GameView as JSON through the shared binder, handing its errors to the caller.
 */
#include "kovali/gameplay/game_view.hpp"

namespace kovali_gameplay {

std::expected<GameView, json::Error> read_game_view(std::string_view text) {
    return json::read_view_text<GameView>(text);
}

std::expected<nlohmann::json, std::string> write_game_view(const GameView& view) {
    return json::write(view);
}

}  // namespace kovali_gameplay
