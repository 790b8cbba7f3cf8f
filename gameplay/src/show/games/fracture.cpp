/*
 * Runs a climb over rising rows of two panels, one of which breaks when landed on, while the start
 * platform and then the rows fall away on a fixed clock. make derives the weak side of each row
 * from the seed, and the other methods ask holding for the sound one. tick moves the shared state
 * on: it finds the panel under each pawn, keeps the furthest place per player in reached, and
 * fills known and broken. Place 0 is the start platform and place n is row n - 1, so one number
 * serves collapse_at, drop, the score and the guide. banner, hint and scene only read that state.
 */
#include "kovali/gameplay/show/fracture.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/session.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::fracture {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kFirstCollapse = 15000;
constexpr std::uint64_t kCollapseStep = 5000;
constexpr std::uint64_t kWarning = 2500;
constexpr std::uint64_t kFalling = 800;
constexpr std::uint64_t kBreaking = 600;
constexpr std::uint64_t kFreeze = 600;
constexpr std::uint64_t kLaterFlash = 1200;
constexpr std::uint64_t kLaterFlashes[] = {25000, 40000, 55000};
constexpr std::uint32_t kPlaces = 11;
constexpr float kStartTop = 0.0f;
constexpr float kStartZ = 26.75f;
constexpr float kFinishTop = 35.2f;
constexpr float kFinishZ = -24.5f;

// The centres lie 4.6 apart, so the reach of 2.1 that tick allows on either side of a centre
// cannot match both panels of a row.
float panel_x(std::uint8_t panel) {
    return panel == 0 ? -2.3f : 2.3f;
}

float row_z(std::uint64_t row) {
    return 21.0f - 4.4f * static_cast<float>(row);
}

// Row 0 stands one step of 3.2 above the start platform; kFinishTop, at 35.2, is the eleventh such
// step.
float row_y(std::uint64_t row) {
    return 3.2f * static_cast<float>(row + 1);
}

// The start platform spot of a player: its place in the two lines of eight.
Vec3 pad_spot(std::uint32_t id) {
    return {(static_cast<float>(id % 8) - 3.5f) * 1.8f, 0.1f, 27.25f};
}

// Blinks by cutting time into slots of 140 ms: 0 to 139 is bright, 140 to 279 is dim, and so on.
// Depending on t alone, it needs no stored phase.
float b140(std::uint64_t t) {
    return (t / 140) % 2 == 0 ? 2.6f : 0.5f;
}

float b200(std::uint64_t t) {
    return (t / 200) % 2 == 0 ? 3.6f : 2.4f;
}

}  // namespace

// Takes a place, not a row index: place 0, the start platform, goes at 15000 and row index 2,
// which is place 3, at 30000. Callers holding a row index must pass index + 1.
std::uint64_t collapse_at(std::uint64_t place) {
    return kFirstCollapse + kCollapseStep * place;
}

// Each pick is added to its own base, so with picks below the last argument the rows come from
// 0-2, 3-4, 5-7 and 8-9: four different rows in rising order. hint calls this again with the same
// seed to learn what the first flash showed.
std::array<std::uint8_t, 4> start_rows(std::uint64_t seed) {
    return {static_cast<std::uint8_t>(kit::pick(seed, 71, 3)),
            static_cast<std::uint8_t>(3 + kit::pick(seed, 72, 2)),
            static_cast<std::uint8_t>(5 + kit::pick(seed, 73, 3)),
            static_cast<std::uint8_t>(8 + kit::pick(seed, 74, 2))};
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    for (std::uint8_t i = 0; i < kRows; ++i)
        s.weak.push_back(static_cast<std::uint8_t>(kit::pick(seed, 50 + i, 2)));
    const auto rows = start_rows(seed);
    // show reads weak through holding, so weak has to be filled before this point.
    s.flash = s.show(rows);
    // 0 means nobody has tested the row yet; otherwise the value is the holding panel plus one, so
    // 1 stands for panel 0 and 2 for panel 1.
    s.known.assign(kRows, 0);
    s.flash_from = 1000;
    s.flash_until = 4500;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return {(static_cast<float>(index % 8) - 3.5f) * 1.8f, 0.1f,
            static_cast<float>(index / 8) * 1.8f + 26.15f};
}

// The holding panel is the one that is not weak. A row past the end answers 1 instead of reading
// outside the vector.
std::uint8_t State::holding(std::uint8_t row) const {
    return row < weak.size() ? static_cast<std::uint8_t>(1 - weak[row]) : 1;
}

std::vector<std::pair<std::uint8_t, std::uint8_t>> State::show(
    std::span<const std::uint8_t> rows) const {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    for (std::uint8_t r : rows)
        out.emplace_back(r, holding(r));
    return out;
}

bool State::is_broken(std::uint8_t row, std::uint8_t panel) const {
    return std::any_of(broken.begin(), broken.end(), [&](const Break& b) {
        return std::get<0>(b) == row && std::get<1>(b) == panel;
    });
}

// Puts a fallen player back on the furthest place reached as long as that place still stands, and
// eliminates them otherwise. With p = 3 a fall at 29999 returns them to row index 2, while one at
// 30000 puts them out.
void State::drop(World& world, std::uint32_t id) {
    const auto r = reached.find(id);
    const std::uint64_t p = r != reached.end() ? r->second.first : 0;
    // The finish test comes first because the finish platform has no collapse time of its own.
    if (p >= kFinishPlace || world.t < collapse_at(p)) {
        Vec3 at = pad_spot(id);
        if (p >= kFinishPlace) {
            at = {0.0f, kFinishTop, kFinishZ};
        } else if (p > 0) {
            const auto row = static_cast<std::uint8_t>(p - 1);
            at = {panel_x(holding(row)), row_y(row) + 0.1f, row_z(row)};
        }
        world.respawn(id, at);
        world.freeze(id, kFreeze);
        return;
    }
    world.hint(id, "The bridge fell away under you");
    world.eliminate(id, "BRIDGE_COLLAPSED");
}

void State::fell(World& world, std::uint32_t id) {
    drop(world, id);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t prev = world.dt > now ? 0 : now - world.dt;
    // True on the one tick whose step passes the given time, so an effect tied to it fires once
    // even when no tick lands exactly on that time.
    const auto crossed = [&](std::uint64_t at) { return now >= at && prev < at; };

    if (now >= flash_until && !flash.empty())
        flash.clear();
    for (std::uint64_t at : kLaterFlashes) {
        if (!crossed(at))
            continue;
        std::vector<std::uint8_t> rows;
        for (std::uint8_t i = 0; i < kRows && rows.size() < 2; ++i) {
            // Shows the two lowest untested rows that will outlast the flash. At 25000 the limit
            // is 26200, which rules out row indexes 0 and 1 (20000 and 25000) and lets in index 2
            // (30000).
            if (known[i] == 0 && now + kLaterFlash < collapse_at(i + 1))
                rows.push_back(i);
        }
        flash = show(rows);
        flash_from = now;
        flash_until = now + kLaterFlash;
    }
    if (crossed(kFirstCollapse))
        world.fx(FxKind::blast, {0.0f, kStartTop, kStartZ}, 5.0f, kRed);
    for (std::uint8_t i = 0; i < kRows; ++i) {
        if (crossed(collapse_at(i + 1)))
            world.fx(FxKind::blast, {0.0f, row_y(i), row_z(i)}, 5.0f, kRed);
    }

    for (const auto& [id, pos] : world.bodies()) {
        const Pawn* pawn = world.pawn(id);
        const float vy = pawn ? pawn->vel.y : 0.0f;
        const float x = pos.x;
        const float y = pos.y;
        const float z = pos.z;
        // A player seen for the first time gets an entry with place 0 and time 0. Both names are
        // references, so assigning to them below updates reached directly.
        auto& [l, at] = reached[id];
        // A pawn that is rising or falling through a panel's height has not landed, so only a
        // small vertical speed counts as standing.
        const bool steady = std::fabs(vy) < 1.0f;

        std::optional<std::pair<std::uint8_t, std::uint8_t>> panel;
        for (std::uint8_t i = 0; i < kRows && !panel && steady; ++i) {
            for (std::uint8_t p = 0; p < 2 && !panel; ++p) {
                // The reach is 0.3 wider on x and z than the half size scene draws, so a pawn
                // balanced on the edge still counts.
                if (now < collapse_at(i + 1) && !is_broken(i, p) &&
                    std::fabs(x - panel_x(p)) <= 2.1f && std::fabs(z - row_z(i)) <= 1.8f &&
                    std::fabs(y - row_y(i)) < 0.35f) {
                    panel = std::pair{i, p};
                }
            }
        }
        if (panel) {
            const auto [i, p] = *panel;
            if (p == holding(i)) {
                if (known[i] == 0) {
                    known[i] = static_cast<std::uint8_t>(p + 1);
                    world.fx(FxKind::spark, {x, y + 0.3f, z}, 2.4f, kGreen);
                }
                // Progress only rises: stepping back onto a lower row leaves both the place and
                // its time alone. Row index 4 is stored as place 5.
                if (i >= l) {
                    l = i + 1;
                    at = now;
                }
            } else {
                // is_broken now hides this panel from the search, for later pawns in the same tick
                // too, so each panel enters broken once. The player's place is not raised.
                broken.emplace_back(i, p, now);
                // A break also proves the other side: weak 0 gives 2, meaning panel 1 holds, and
                // weak 1 gives 1, meaning panel 0 holds.
                known[i] = static_cast<std::uint8_t>(2 - weak[i]);
                world.fx(FxKind::blast, {panel_x(p), row_y(i), row_z(i)}, 3.0f, kWhite);
            }
        }

        // Only a player whose furthest place is the last row can finish. Setting the place to
        // kFinishPlace then stops this branch from running for them again.
        if (l == kRows && steady && std::fabs(x) <= 6.3f && std::fabs(z - kFinishZ) <= 3.3f &&
            std::fabs(y - kFinishTop) < 0.35f) {
            l = kFinishPlace;
            at = now;
            world.progress(id, kPlaces, kPlaces);
            world.hint(id, "Across");
            kit::finish_race(world, id);
            continue;
        }

        // The limit follows the climb, 3 below the furthest place. At place 4 the row is at 12.8,
        // so dropping under 9.8 counts as a fall without waiting for the ground.
        const float floor = l == 0 ? -3.0f : 3.2f * static_cast<float>(l) - 3.0f;
        if (y < floor) {
            drop(world, id);
            // drop may have eliminated the player, so the pawn is looked up again and the score
            // and hint are skipped for anyone out.
            const Pawn* after = world.pawn(id);
            if (!after || after->out != 0)
                continue;
        }

        world.set_score(id,
                        std::min<std::int64_t>(static_cast<std::int64_t>(260 * l / 11), 460) + 40);
        world.progress(id, static_cast<std::uint32_t>(l), kPlaces);
        std::uint64_t fallen = 0;
        // Counts the places already gone, the start platform included. At 26500 that is 3 (15000,
        // 20000, 25000), so a player at place 5 reads "collapse 2 behind" and one at place 3 is
        // standing on the next to go.
        for (std::uint64_t k = 0; k <= kRows; ++k)
            fallen += now >= collapse_at(k) ? 1 : 0;
        if (l > fallen) {
            world.hint(id,
                       fmt::format("Row {}/{} \xc2\xb7 collapse {} behind", l, kRows, l - fallen));
        } else if (l == fallen) {
            // The added 1 turns the cut-off division into a countdown that does not show 0 before
            // the fall: at 26500 place 3 has 3500 ms left and reads 4.
            world.hint(id, fmt::format("Row {}/{} \xc2\xb7 YOUR FOOTING FALLS IN {}", l, kRows,
                                       saturating_sub(collapse_at(l), now) / 1000 + 1));
        } else {
            world.hint(id, "Nothing left behind you");
        }
    }
}

// Steers one pawn towards the next row. A proven row is taken at once; for an untested one the
// pawn makes a guess that stays the same from call to call and may wait first, which gives others
// time to reveal the answer.
Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn>) const {
    const auto r = reached.find(pawn.id);
    const std::uint64_t p = r != reached.end() ? r->second.first : 0;
    const std::uint64_t at = r != reached.end() ? r->second.second : 0;
    const float x = pawn.pos.x;
    const float y = pawn.pos.y;
    const float z = pawn.pos.z;

    // The finished have no panel under them: there is no row beyond the last.
    bool on = false;
    float hx = 0.0f;
    const std::uint64_t row = p == 0 ? 0 : p - 1;
    if (p >= 1 && row < kRows) {
        hx = panel_x(holding(static_cast<std::uint8_t>(row)));
        // Covers the air above the panel as well, so a pawn still coming down on its last row is
        // told to settle there before it heads on.
        on =
            std::fabs(x - hx) <= 1.8f && std::fabs(z - row_z(row)) <= 1.5f && y - row_y(row) < 2.0f;
    }
    const Vec3 settle{hx, row_y(row), row_z(row)};
    if (p >= kRows) {
        if (on && !pawn.grounded)
            return {settle, false};
        const float dx = x;
        const float dz = z - kFinishZ;
        return {Vec3{0.0f, kFinishTop, kFinishZ},
                y + 0.5f < kFinishTop && std::sqrt(dx * dx + dz * dz) < 18.0f};
    }

    // The place count doubles as the index of the next row: a pawn at place 3 stands on row index
    // 2 and aims for index 3.
    const auto n = static_cast<std::uint8_t>(p);
    std::uint8_t c = 0;
    if (n < known.size() && known[n] != 0) {
        c = static_cast<std::uint8_t>(known[n] - 1);
    } else {
        // Mixing seed, pawn and row gives a choice that differs between pawns yet repeats on each
        // call, so the pawn does not waver between panels.
        const std::uint64_t h =
            mix(seed ^ (std::uint64_t{pawn.id} * 7919) ^ (std::uint64_t{n} * 104729));
        const auto starts = start_rows(seed);
        const bool flashed = std::find(starts.begin(), starts.end(), n) != starts.end();
        // On a row from the first flash, two remainders out of three recall the holding panel. The
        // rest, and rows not in that flash, take one bit of the hash as a coin toss.
        c = flashed && h % 3 != 0 ? holding(n) : static_cast<std::uint8_t>((h >> 8) & 1);
        // Waits 400 to 2899 ms from arrival, or from the end of the first flash if that is later.
        // Arriving at 12000 with a remainder of 1000 gives 13400.
        const std::uint64_t wait = std::max<std::uint64_t>(at, 4500) + (h >> 16) % 2500 + 400;
        // The wait is cut short once the pawn's own place has 3.5 s or less left; place 2 falls at
        // 25000, so from 21500 on the pawn goes regardless.
        if (now + 3500 < collapse_at(p) && now < wait) {
            if (p == 0)
                return {pad_spot(pawn.id), false};
            return {Vec3{hx, 3.2f * static_cast<float>(p) + 0.1f, row_z(p - 1)}, false};
        }
    }
    if (on && !pawn.grounded)
        return {settle, false};
    const Vec3 goal{panel_x(c), row_y(n), row_z(n)};
    const float dx = x - goal.x;
    const float dz = z - goal.z;
    return {goal, goal.y > y + 0.5f && std::sqrt(dx * dx + dz * dz) < 18.0f};
}

std::string State::banner(std::uint64_t t) const {
    // A running flash takes precedence over the collapse warnings. Its start time tells the
    // opening flash from the later ones, so this 1000 must match the value set in make.
    if (flash_from <= t && t < flash_until) {
        return flash_from == 1000 ? "MEMORISE \xe2\x80\x94 the green panels hold"
                                  : "SCAN \xe2\x80\x94 safe panels showing";
    }
    if (t >= kFirstCollapse - kWarning && t < kFirstCollapse) {
        return fmt::format("COLLAPSE \xe2\x80\x94 start platform falls in {:.1f}",
                           static_cast<float>(kFirstCollapse - t) / 1000.0f);
    }
    // Here k is a place, which is also the row number shown to players, counted from 1. Warnings
    // last 2500 ms and collapses are 5000 ms apart, so at most one row matches.
    for (std::uint64_t k = 1; k <= kRows; ++k) {
        const std::uint64_t g = collapse_at(k);
        if (t >= g - kWarning && t < g) {
            return fmt::format("COLLAPSE \xe2\x80\x94 row {} falls in {:.1f}", k,
                               static_cast<float>(g - t) / 1000.0f);
        }
    }
    return "One panel in each row holds \xe2\x80\x94 the stair falls away behind you";
}

// Builds the picture from t and the stored state alone. An object keeps its id while it changes
// from standing to falling, and a panel's id comes from its row and side: row index 3, panel 1 is
// 0x10007.
void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    if (t < kFirstCollapse + kFalling) {
        if (t < kFirstCollapse) {
            Prop& start = props.platform(0x20000, {0.0f, kStartTop, kStartZ}, 8.0f, 2.75f, 0.8f);
            if (t >= kFirstCollapse - kWarning) {
                start.color = kRed;
                start.emissive = b140(t);
            }
        } else {
            // Runs from 0 to 1 over kFalling. Squaring it makes the drop speed up: after 400 ms
            // the platform is 4 units down and half faded.
            const float d = static_cast<float>(t - kFirstCollapse) / 800.0f;
            Prop& start = props.add(0x20000, shape::box, {0.0f, -0.4f - 16.0f * d * d, kStartZ},
                                    {8.0f, 0.4f, 2.75f});
            start.color = kRed;
            start.emissive = 1.5f * (1.0f - d);
            start.alpha = 1.0f - d;
        }
    }

    const bool flashing = flash_from <= t && t < flash_until && !flash.empty();
    for (std::uint8_t i = 0; i < kRows; ++i) {
        const std::uint64_t g = collapse_at(i + 1);
        if (t >= g + kFalling)
            continue;
        const std::uint8_t k = i < known.size() && known[i] <= 2 ? known[i] : 0;
        for (std::uint8_t p = 0; p < 2; ++p) {
            const float top = row_y(i) - 0.15f;
            const auto id = static_cast<std::uint32_t>(0x10000 + 2 * i + p);
            const auto b = std::find_if(broken.begin(), broken.end(), [&](const Break& e) {
                return std::get<0>(e) == i && std::get<1>(e) == p;
            });
            // Breaking is tested before the collapse, so a panel that broke earlier does not come
            // back to fall again with its row.
            if (b != broken.end()) {
                const std::uint64_t when = std::get<2>(*b);
                if (t >= saturating_add_u64(when, kBreaking))
                    continue;
                // The guard keeps the unsigned subtraction from wrapping when the drawn time is
                // before the break.
                const float q = t <= when ? 0.0f : static_cast<float>(t - when) / 600.0f;
                Prop& panel = props.add(id, shape::bar, {panel_x(p), top - 10.0f * q * q, row_z(i)},
                                        {1.8f, 0.15f, 1.5f});
                panel.color = kWhite;
                panel.emissive = 2.0f * (1.0f - q);
                panel.alpha = 0.5f * (1.0f - q);
                continue;
            }
            if (t >= g) {
                const float h = static_cast<float>(t - g) / 800.0f;
                Prop& panel = props.add(id, shape::bar, {panel_x(p), top - 16.0f * h * h, row_z(i)},
                                        {1.8f, 0.15f, 1.5f});
                panel.color = kRed;
                panel.emissive = 1.5f * (1.0f - h);
                panel.alpha = 0.5f * (1.0f - h);
                continue;
            }
            Prop& panel =
                props.add(id, shape::bar, {panel_x(p), top, row_z(i)}, {1.8f, 0.15f, 1.5f});
            // Set only for a panel that is still in place; the breaking and falling branches above
            // leave before this line.
            panel.solid = true;
            const bool flashed =
                flashing && std::find(flash.begin(), flash.end(), std::pair{i, p}) != flash.end();
            // The order decides which colour wins: the collapse warning hides both the flash and
            // what is known, and a flash hides the known colours.
            if (t >= g - kWarning) {
                panel.color = kRed;
                panel.emissive = b140(t);
                panel.alpha = 0.55f;
            } else if (flashed) {
                panel.color = kGreen;
                panel.emissive = b200(t);
                panel.alpha = 0.85f;
            } else if (k == p + 1) {
                panel.color = kGreen;
                panel.emissive = 1.5f;
                panel.alpha = 0.6f;
            } else if (k != 0) {
                panel.color = kRed;
                panel.emissive = 0.5f;
                panel.alpha = 0.22f;
            } else {
                panel.emissive = 0.8f;
                panel.alpha = 0.4f;
            }
        }
    }

    Prop& finish = props.platform(0x20001, {0.0f, kFinishTop, kFinishZ}, 6.0f, 3.0f, 0.8f);
    finish.color = kGreen;
    finish.emissive = 1.4f;
    props.column(0x30000, 0.0f, kFinishZ, kFinishTop, kFinishTop + 20.0f, 1.4f).color = kGreen;
    Prop& ring = props.ring(0x30001, 0.0f, kFinishZ, kFinishTop, 2.6f);
    ring.color = kGreen;
    ring.emissive = 2.0f;
}

}  // namespace kovali_gameplay::show::fracture
