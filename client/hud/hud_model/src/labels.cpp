/*
 * Turns plain numbers and status texts into the short strings the HUD shows, keeping no state
 * between calls. The number formatters return new strings, while headline and weather_words return
 * views that stay valid only as long as the caller's text. headline and slashed share one
 * separator constant, so they agree on what splits a text. clock_label gets its whole minutes from
 * the same saturating floor that floor_u64 and floor_u32 expose.
 */
#include "kovali/hud/labels.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "kovali/text/chars.hpp"

namespace hud_model {

namespace {

// U+00B7 in UTF-8 with a space on each side, four bytes in all. A dot lacking either space does
// not separate anything.
constexpr std::string_view middle_dot = " \xC2\xB7 ";

template <class T>
T floor_saturating(double value) {
    // Negative values end here as well, so the truncating cast below is the same as rounding down.
    if (!(value > 0.0))  // NaN too
        return 0;
    // For 64 bits the maximum is not exact in a double and becomes 2^64, which the cast cannot
    // hold; the test below therefore has to be >= and not >.
    constexpr double top = static_cast<double>(std::numeric_limits<T>::max());
    if (value >= top)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

}  // namespace

std::string credits_label(std::int64_t amount) {
    // The magnitude in unsigned arithmetic, so the most negative value has one too.
    const std::uint64_t magnitude = amount < 0
                                        ? std::uint64_t{0} - static_cast<std::uint64_t>(amount)
                                        : static_cast<std::uint64_t>(amount);
    const std::string digits = fmt::format("{}", magnitude);
    std::string out = amount < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: "1234567"
        // gets one before the 2 (six left) and before the 5 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string distance_label(float metres) {
    if (!std::isfinite(metres) || metres < 0.0F)
        return {};
    // 12 m is 2.4 steps and shows "10 m"; 994.9 m still rounds to "995 m", and 995 m itself shows
    // "1.0 km".
    if (metres < 995.0F) {
        // std::round takes halves away from zero.
        const auto steps = static_cast<std::int64_t>(std::round(metres / 5.0F));
        return fmt::format("{} m", steps * 5);
    }
    return fmt::format("{:.1f} km", metres / 1000.0F);
}

std::pair<std::string_view, std::string_view> headline(std::string_view text) {
    const std::size_t at = text.find(middle_dot);
    if (at == std::string_view::npos)
        return {kovali::text::trim(text), {}};
    return {kovali::text::trim(text.substr(0, at)),
            kovali::text::trim(text.substr(at + middle_dot.size()))};
}

std::string slashed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(middle_dot); at != std::string_view::npos;
         at = text.find(middle_dot, from)) {
        out.append(text.substr(from, at - from));
        out += " / ";
        from = at + middle_dot.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string clock_label(float hour) {
    // fmod keeps the sign, so -1.5 stays -1.5 and becomes 22.5 below, shown as "22:30". NaN and
    // infinite hours come out of it as NaN, which floor_u32 turns into "00:00".
    double h = std::fmod(static_cast<double>(hour), 24.0);
    if (h < 0.0)
        h += 24.0;
    std::uint32_t minutes = floor_u32(h * 60.0);
    // A remainder a hair below zero rounds up to 24:00 when 24 is added; that is midnight.
    minutes %= 24 * 60;
    return fmt::format("{:02}:{:02}", minutes / 60, minutes % 60);
}

std::string_view weather_words(std::string_view label) {
    constexpr std::string_view bar = " | ";
    const std::size_t at = label.find(bar);
    return at == std::string_view::npos ? label : label.substr(at + bar.size());
}

std::string speed_label(float metres_per_second) {
    return fmt::format("{:.0f} km/h", std::abs(metres_per_second) * 3.6F);
}

std::uint64_t floor_u64(double value) {
    return floor_saturating<std::uint64_t>(value);
}

std::uint32_t floor_u32(double value) {
    return floor_saturating<std::uint32_t>(value);
}

}  // namespace hud_model
