// Feeds arbitrary bytes as the server texts the HUD shows (hints, names, status lines, titles):
// none of the formatters may crash or read out of bounds, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "kovali/hud/labels.hpp"
#include "kovali/hud/prompts.hpp"
#include "kovali/hud/tracker.hpp"

// Uses one input three ways: as raw text, as a float taken from its leading bytes, and as fields
// of the structures behind prompts, objective and result card. Return values are dropped, since
// only surviving the calls matters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view borrows the bytes with no terminator after them, and may hold zero bytes or be
    // empty.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)hud_model::prompt_from_hint(text);
    (void)hud_model::headline(text);
    (void)hud_model::slashed(text);
    (void)hud_model::weather_words(text);
    // Stays zero when the input is too short. Otherwise any bit pattern can appear, including NaN
    // and infinities; memcpy avoids a misaligned read.
    float number = 0.0F;
    if (size >= sizeof number)
        std::memcpy(&number, data, sizeof number);
    (void)hud_model::distance_label(number);
    (void)hud_model::clock_label(number);
    (void)hud_model::speed_label(number);

    // Matches the nearby player's id below, so that player counts among the crew.
    const std::uint32_t crew[] = {7};
    hud_model::Surroundings around;
    around.local_player = true;
    around.nearby = hud_model::Surroundings::Other{7, text};
    around.rob = text;
    around.hack = text;
    // The lowest 64-bit value has no positive counterpart, so negating it would overflow.
    around.offer =
        hud_model::Surroundings::Offer{text, text, std::numeric_limits<std::int64_t>::min()};
    around.crew = crew;
    around.seconds_in_world = 1.0;
    (void)hud_model::interaction_prompts(around);

    hud_model::Objective facts;
    facts.games.round_under_way = true;
    facts.games.status = text;
    facts.games.venue = hud_model::CityGames::Venue{text, number, true, 5000, number};
    (void)hud_model::objective(facts);
    // Set after the first objective call, so the second one sees a mission and a round together.
    facts.mission = hud_model::RunningMission{text, 90'500, number, text, {{2, 5, text}}};
    (void)hud_model::objective(facts);
    hud_model::MissionResult result;
    result.outcome = hud_model::MissionResult::Outcome::failed;
    result.reason = text;
    result.title = text;
    (void)hud_model::result_card(result);
    return 0;
}
