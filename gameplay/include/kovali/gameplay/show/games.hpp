// The show game registry: the one place that turns a show kind into a game, fresh from a seed or
// restored from the saved state of a show view.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay::show::games {

// One show kind's game: its constructor and its state reader, boxed.
struct Entry {
    std::unique_ptr<Mode> (*create)(std::uint64_t seed) = nullptr;
    std::unique_ptr<Mode> (*restore)(json::Value state) = nullptr;
};

template <Game G>
constexpr Entry entry() {
    return Entry{
        [](std::uint64_t seed) -> std::unique_ptr<Mode> {
            return std::make_unique<Boxed<G>>(G::make(seed));
        },
        [](json::Value state) -> std::unique_ptr<Mode> {
            auto read = json::read<G>(state);
            if (!read)
                return nullptr;  // the reader's error is dropped; the caller decides
            return std::make_unique<Boxed<G>>(std::move(*read));
        },
    };
}

// A dense table of the fifty show kinds, row 0 for kind 32.
class Registry {
  public:
    static constexpr std::size_t kRows = 50;

    // The game of a show kind from the seed; null for other kinds and for kinds without a game.
    std::unique_ptr<Mode> create(Kind kind, std::uint64_t seed) const;
    // The game of a show kind read from a saved state (borrowed, never changed); null when the
    // kind has no game or the state does not read as its state.
    std::unique_ptr<Mode> restore(Kind kind, json::Value state) const;
    // The same from the text of a saved state.
    std::unique_ptr<Mode> restore(Kind kind, std::string_view state) const;

    // A copy of this table with the kind's row replaced (ignored for a kind that is not a show).
    Registry with(Kind kind, Entry row) const;

    std::array<Entry, kRows> rows{};
};

// The games built into the library.
const Registry& registry();

std::unique_ptr<Mode> create(Kind kind, std::uint64_t seed);
std::unique_ptr<Mode> restore(Kind kind, json::Value state);

}  // namespace kovali_gameplay::show::games
