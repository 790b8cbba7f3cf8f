/*
 * Works out the full set of venue markers for one moment, as a map from marker name to place, size
 * and palette colour. Nothing is kept between calls. The venue must be enabled, have a start zone
 * and stand in a ready world; then the tracking column depends on the age of the state, while
 * zones, borders and targets depend on how near the player is. Target colours come from the
 * player's progress in the round.
 */
#include "kovali/games/venue_markers.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kovali/gameplay/kind.hpp"

namespace kovali::venue_markers {

namespace {

// An unknown game id gives false, so such a game keeps its markers. With arena_too false an arena
// game also gives false, which is why it can still have the tracking column but no floor markers.
bool stage_kind(const ArcadeState& arcade, bool arena_too) {
    const auto kind = kovali_gameplay::Kind::from_id(arcade.round.game_id);
    return kind && (kind->is_show() || (arena_too && kind->is_arena()));
}

// Which targets are due now: one step at a time in the relay games, every uncollected one in a
// hunt, all of them otherwise.
bool current(const ArcadeState& arcade, const kovali_gameplay::Target& target, std::size_t i) {
    const kovali_gameplay::Progress* self = arcade.progress();
    // Without progress there is no step or collection to compare with, so the target counts as
    // due.
    if (!self)
        return true;
    const std::string_view game = arcade.round.game_id;
    if (game == "team_relay" || game == "courier_dash" || game == "checkpoint_sprint")
        return i == self->step;
    if (game == "signal_hunt")
        return std::ranges::find(self->collected, target.id) == self->collected.end();
    return true;
}

}  // namespace

std::uint8_t palette_index(std::uint32_t rgb) {
    const auto channel = [](std::uint32_t c, int shift) {
        return static_cast<int>((c >> shift) & 0xFFU);
    };
    std::uint8_t best = 0;
    // -1 means nothing is chosen yet, so the first entry is taken. The strict comparison below
    // leaves the lower index in place on a tie.
    long best_d = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        long d = 0;
        for (int shift : {16, 8, 0}) {
            const long delta = channel(palette[i], shift) - channel(rgb, shift);
            d += delta * delta;
        }
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

std::unordered_map<std::string, Wanted> wanted(const Inputs& in) {
    std::unordered_map<std::string, Wanted> out;
    const ArcadeState& arcade = in.arcade;
    const std::optional<protocol::ArcadeVenue>& venue = arcade.venue;
    const bool open = venue && venue->enabled && venue->start && in.world_ready;
    if (!open)
        return out;
    const protocol::RoundZone& start = *venue->start;
    // This column does not need the player's position, so it comes before that check.
    if (in.tracking && !stage_kind(arcade, false) && arcade.age(in.now) <= stale_after_s)
        out.emplace("tracked-venue",
                    Wanted{{start.center_x, 4.0F, start.center_z}, {1.1F, 8.0F, 1.1F}, cyan});

    if (!in.position)
        return out;
    const float dx = in.position->x - start.center_x;
    const float dz = in.position->z - start.center_z;
    // Written as a negated less-than so that a NaN distance also ends here; a distance of exactly
    // near_m is already too far.
    if (!(std::sqrt(dx * dx + dz * dz) < near_m) || stage_kind(arcade, true))
        return out;

    if (venue->finish) {
        const protocol::RoundZone& finish = *venue->finish;
        out.emplace("start", Wanted{{start.center_x, 0.055F, start.center_z},
                                    {2.0F * start.half_x, 0.08F, 2.0F * start.half_z},
                                    cyan});
        out.emplace("finish", Wanted{{finish.center_x, 0.055F, finish.center_z},
                                     {2.0F * finish.half_x, 0.08F, 2.0F * finish.half_z},
                                     mint});
        const float w =
            std::isnan(finish.half_x) ? start.half_x : std::max(start.half_x, finish.half_x);
        // Centres at z 0 and 20 with half depths 1 and 1.5 give a length of 22.5. The floor of 0.2
        // keeps the border visible when everything is close to zero.
        const float length = std::max(
            std::fabs(finish.center_z - start.center_z) + start.half_z + finish.half_z, 0.2F);
        for (int side : {-1, 1})
            out.emplace(fmt::format("border-{}", side),
                        Wanted{{start.center_x + static_cast<float>(side) * w, 0.09F,
                                (start.center_z + finish.center_z) / 2.0F},
                               {0.12F, 0.12F, length},
                               cyan});
    }

    if (arcade.view) {
        const auto& targets = arcade.view->targets;
        // i is compared with the relay step in current, so it must stay the index in the full
        // target list.
        for (std::size_t i = 0; i < std::min(targets.size(), max_targets); ++i) {
            const kovali_gameplay::Target& target = targets[i];
            const bool hazard = target.kind.find("hazard") != std::string::npos;
            std::uint8_t colour = hazard ? hazard_red : palette_index(target.color);
            // This comes last because it overrides the hazard red too: an inactive hazard is dim
            // but keeps its taller box.
            if (!target.active || !current(arcade, target, i))
                colour = dim;
            // emplace does not replace, so of two targets with the same id the first one gives the
            // marker.
            out.emplace(fmt::format("target-{}", target.id),
                        Wanted{{target.x, hazard ? 0.35F : 0.1F, target.z},
                               {2.0F * target.radius, hazard ? 0.7F : 0.12F, 2.0F * target.radius},
                               colour});
        }
    }
    return out;
}

}  // namespace kovali::venue_markers
