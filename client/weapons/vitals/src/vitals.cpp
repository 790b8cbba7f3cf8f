/*
 * Turns the server's values and the frame time into what the HUD draws. The police state and the
 * stars are worked out afresh from their arguments, while the gauge and the purse keep state
 * between frames and expect one advance() per frame before flash() or change() is read. A
 * non-finite arrest, scan or heat counts as absent, and a non-finite gauge target leaves the value
 * as it was. Purse differences saturate instead of overflowing.
 */
#include "kovali/weapons/vitals.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace kovali::vitals {

namespace {

bool positive(float value) {
    return std::isfinite(value) && value > 0.0F;
}

// Rounded half away from zero; negative and NaN give 0, too large the maximum.
std::uint32_t percent(float progress) {
    const double p = std::round(static_cast<double>(progress) * 100.0);
    // Written as a negation so that NaN, which fails every comparison, also ends here. The upper
    // limit must be checked before the cast, as converting an out-of-range double is undefined.
    if (!(p > 0.0))
        return 0;
    if (p >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(p);
}

// Balances are the server's; a change between two extreme ones saturates instead of wrapping.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_add_overflow(a, b, &out))
        return out;
    // A sum overflows only when both numbers have the same sign, so the sign of b tells the
    // direction.
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_sub_overflow(a, b, &out))
        return out;
    // A difference overflows only when the signs differ, so a negative b means it ran past the
    // maximum.
    return b < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

constexpr float hit_threshold = 0.0005F;
constexpr float trail_hold = 0.45F;
constexpr float trail_speed = 0.7F;
constexpr float flash_seconds = 0.4F;
constexpr float merge_seconds = 1.5F;
constexpr float change_life = 3.2F;
constexpr float change_fade = 0.8F;
constexpr double count_rate = 7.0;

}  // namespace

Police Police::of(float arrest, bool officer_coming, bool drone_coming, bool scan_target,
                  float scan, std::uint64_t lock_seconds, float heat) {
    // The order of these tests is the priority. An infinite arrest is not positive() and falls
    // through to the next rule instead of showing 100%.
    if (positive(arrest))
        return {Kind::Arrest, std::min(arrest, 1.0F), 0};
    if (officer_coming)
        return {Kind::OfficerComing, 0.0F, 0};
    if (drone_coming) {
        if (scan_target && positive(scan))
            return {Kind::Scanning, std::min(scan, 1.0F), 0};
        return {Kind::DroneComing, 0.0F, 0};
    }
    if (lock_seconds != 0)
        return {Kind::HackLocked, 0.0F, lock_seconds};
    if (std::isfinite(heat) && heat >= 0.05F)
        return {Kind::Noticed, 0.0F, 0};
    return {};
}

std::string Police::label() const {
    switch (kind) {
        case Kind::Calm:
            return {};
        case Kind::Noticed:
            return "NOTICED";
        case Kind::HackLocked:
            return fmt::format("HACKING LOCKED {}:{:02}", seconds / 60, seconds % 60);
        case Kind::DroneComing:
            return "DRONE COMING";
        case Kind::Scanning:
            return fmt::format("SCAN {}%", percent(progress));
        case Kind::OfficerComing:
            return "OFFICER COMING";
        case Kind::Arrest:
            return fmt::format("ARREST {}%", percent(progress));
    }
    return {};
}

std::uint8_t stars(float heat) {
    if (!std::isfinite(heat))
        return 0;
    std::uint8_t count = 0;
    // Counts the thresholds reached: a heat of 2.5 passes 0.5, 1 and 2 and gives three stars.
    for (const float threshold : {0.5F, 1.0F, 2.0F, 3.0F, 3.95F})
        if (heat >= threshold)
            ++count;
    return count;
}

float Gauge::advance(float dt, float target) {
    const float old = value;
    const float next = std::isfinite(target) ? std::clamp(target, 0.0F, 1.0F) : value;
    const float drop = std::max(old - next, 0.0F);
    // Age grows before the hit is tested, so a hit leaves it at exactly 0 and flash() starts at 1.
    age += dt;
    const bool hit = drop > hit_threshold;
    if (hit) {
        hold = trail_hold;
        age = 0.0F;
    }
    value = next;
    // A trail at or below the value snaps to it. Otherwise it waits out the hold, and the frame
    // that uses up the hold does not move it yet.
    if (next >= trail)
        trail = next;
    else if (hold > 0.0F)
        hold -= dt;
    else
        trail = std::max(trail - trail_speed * dt, next);
    return hit ? drop : 0.0F;
}

float Gauge::flash() const {
    return std::clamp(1.0F - age / flash_seconds, 0.0F, 1.0F);
}

void Purse::advance(float dt, std::optional<std::int64_t> balance) {
    bool animate = false;
    if (known) {
        const std::int64_t previous = *known;
        if (balance && *balance != previous) {
            // A change less than 1.5 s old is added to the new one: +200 followed by -100 shows
            // +100.
            const std::int64_t carry = recent && recent->age < merge_seconds ? recent->delta : 0;
            recent = Change{saturating_add(saturating_sub(*balance, previous), carry), 0.0F};
            animate = true;
        } else {
            animate = balance.has_value();
        }
        // This may clear the known balance. The next value then takes the branch below and jumps
        // without showing a change.
        known = balance;
    } else if (balance) {
        // The first value shows at once.
        displayed = static_cast<double>(*balance);
        known = balance;
        animate = true;
    }
    if (animate) {
        const double diff = static_cast<double>(*known) - displayed;
        const double gap = std::abs(diff);
        // At least one credit, but never past the target: a gap of 200 moves 140 in 0.1 s, a gap
        // of 0.5 moves 0.5.
        const double step = std::min(std::max(count_rate * gap * dt, 1.0), gap);
        displayed += diff < 0.0 ? -step : step;
    }
    if (recent) {
        recent->age += dt;
        if (!(recent->age < change_life))
            recent.reset();
    }
}

std::optional<Purse::Shown> Purse::change() const {
    if (!recent)
        return std::nullopt;
    const std::int64_t delta = recent->delta;
    // Negating as unsigned gives the right digits even for the lowest 64-bit value, which has no
    // positive counterpart.
    std::string text =
        delta < 0
            ? fmt::format("-{}", static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(delta))
            : fmt::format("+{}", delta);
    // Fully opaque until 2.4 s, then fading to 0 at 3.2 s.
    return Shown{std::move(text), delta >= 0,
                 std::clamp((change_life - recent->age) / change_fade, 0.0F, 1.0F)};
}

}  // namespace kovali::vitals
