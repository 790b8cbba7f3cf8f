// The mission registry: the one place that turns a mission id into its rules, fresh or restored
// from the saved state of a mission view. Mission ids are not show kinds: "street_race" here is
// the story mission, not the show game of that name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/mission/brief.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/games.hpp"

namespace kovali_gameplay::mission {

// One row per brief, in the brief table's order; a mission whose rules have not landed has an
// empty row.
class Registry {
  public:
    static constexpr std::size_t kRows = 9;

    // The mission's fresh rules; null for an id outside the table or without rules.
    std::unique_ptr<show::Mode> create(std::string_view id, std::uint64_t seed) const;
    // The mission's rules read from a saved state (borrowed, never changed); null when the id
    // has no rules or the state does not read as the mission's state.
    std::unique_ptr<show::Mode> restore(std::string_view id, json::Value state) const;
    // The same from the text of a saved state.
    std::unique_ptr<show::Mode> restore(std::string_view id, std::string_view state) const;

    // A copy of this table with the mission's row replaced (ignored for an id outside it).
    Registry with(std::string_view id, show::games::Entry row) const;

    std::array<show::games::Entry, kRows> rows{};
};

// The missions built into the library.
const Registry& registry();

// The mission's rules restored from its saved state; null for another id or an unreadable state.
std::unique_ptr<show::Mode> restore(std::string_view id, json::Value state);

}  // namespace kovali_gameplay::mission
