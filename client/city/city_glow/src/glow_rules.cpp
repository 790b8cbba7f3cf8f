/*
 * Turns an hour or a time in seconds into brightness factors, without stored state. For the day
 * cycle, night_amount follows a sine-shaped sun, glow_gain raises the result onto a floor for each
 * class, and glow_step takes the logarithm of that gain. motion_gain and screen_frame depend on
 * time and a payload or slot alone, so equal inputs give equal animation. display_scale stands
 * apart: it converts a wanted on-screen factor into a multiplier for the emissive.
 */
#include "kovali/city/glow_rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace kovali::city_glow {

namespace {

constexpr float kTwoPi = 6.2831855f;
// ln(1.04) in single precision: one step is a 4 % change of gain.
constexpr float kStep = 0.039220676f;

// Daylight floors in the numeric order of GlowClass, without and with atmospheric lighting; a
// reordered enum needs both tables reordered.
constexpr std::array<float, 5> kFloorOff{0.05f, 0.14f, 0.14f, 0.2f, 0.03f};
constexpr std::array<float, 5> kFloorOn{0.035f, 0.1f, 0.1f, 0.14f, 0.02f};

float smooth(float c) {
    return c * c * (3.0f - 2.0f * c);
}

std::size_t index_of(GlowClass glow_class) {
    return std::min<std::size_t>(static_cast<std::size_t>(glow_class), 4);
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

float lamp_night(float hour) {
    if (!std::isfinite(hour)) {
        return 1.0f;
    }
    // The sine is zero at 6:00 and 18:00 and peaks at noon. The factor reaches 0 once the sine
    // passes 0.2, about 46 minutes after 6:00, and rises again over the last 46 minutes before
    // 18:00.
    const float sine = std::sin((hour - 6.0f) * kTwoPi / 24.0f);
    return std::clamp(1.0f - 5.0f * std::max(sine, 0.0f), 0.0f, 1.0f);
}

float night_amount(GlowClass glow_class, float hour) {
    if (!std::isfinite(hour)) {
        return 1.0f;
    }
    if (glow_class == GlowClass::Lamp) {
        return lamp_night(hour);
    }
    float h = std::fmod(hour, 24.0f);
    // fmod keeps the sign of the hour, so -1 comes out as -1 and is moved to 23.
    if (h < 0.0f) {
        h += 24.0f;
    }
    const float sun = 0.8f * std::sin(((h - 6.0f) / 24.0f) * kTwoPi);
    // Interiors fade over a narrower band of sun height than the other classes. At 6:00 the sun is
    // 0, so c is 0.43 for Interior and 0.25 for Sign, giving night amounts of about 0.61 and 0.84.
    const float c = glow_class == GlowClass::Interior
                        ? std::clamp((sun + 0.12f) / 0.28f, 0.0f, 1.0f)
                        : std::clamp((sun + 0.1f) / 0.4f, 0.0f, 1.0f);
    return 1.0f - smooth(c);
}

float glow_gain(GlowClass glow_class, float hour, bool atmospheric_lighting) {
    const std::size_t i = index_of(glow_class);
    const float floor = atmospheric_lighting ? kFloorOn[i] : kFloorOff[i];
    return 1.0f - (1.0f - night_amount(glow_class, hour)) * (1.0f - floor);
}

std::int16_t glow_step(GlowClass glow_class, float hour, bool atmospheric_lighting) {
    // The lower bound keeps the logarithm finite. A gain of 0.05 has a logarithm of about -3.0,
    // which is step -76.
    const float gain = std::max(glow_gain(glow_class, hour, atmospheric_lighting), 0.001f);
    const float steps = std::round(std::log(gain) / kStep);
    return static_cast<std::int16_t>(std::clamp(steps, -32768.0f, 32767.0f));
}

GlowClass classify(std::string_view material_name, float emissive) {
    std::string name(material_name);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // The first match wins, so the order of the tests is part of the rule. These exact names must
    // come before the "nk_fac_" prefix, which would make them Interior; likewise "window_lamp" is
    // Interior and "neon_sign" is Neon.
    if (name == "nk_ads" || name == "nk_fac_led" || name == "nk_fac_circuit") {
        return GlowClass::Screen;
    }
    if (name == "nk_pal" || name == "nk_fac_shop") {
        return GlowClass::Sign;
    }
    if (contains(name, "window") || contains(name, "interior") || contains(name, "glass")) {
        return GlowClass::Interior;
    }
    if (name.starts_with("nk_fac_")) {
        return GlowClass::Interior;
    }
    if (contains(name, "lamp")) {
        return GlowClass::Lamp;
    }
    if (contains(name, "neon") || contains(name, "glow") || name == "ntd_amber" ||
        name == "ntd_cyan") {
        return GlowClass::Neon;
    }
    if (contains(name, "sign") || contains(name, "poster") || contains(name, "atlas")) {
        return GlowClass::Sign;
    }
    return emissive >= 1.0f || std::isnan(emissive) ? GlowClass::Sign : GlowClass::Interior;
}

float motion_gain(Motion motion, double t) {
    constexpr double kTau = 2.0 * 3.14159265358979323846;
    if (motion.kind == MotionKind::Steady) {
        return 1.0f;
    }
    const bool second = (motion.payload & 1) != 0;
    if (motion.kind == MotionKind::Breathe) {
        const double period = second ? 9.0 : 6.5;
        const double phase = second ? 0.37 : 0.0;
        // Swings between 1 and 0.82. The first rhythm starts at 1 and reaches 0.82 at 3.25 s; the
        // second starts 37 % into its cycle.
        return static_cast<float>(1.0 - 0.18 * (0.5 - 0.5 * std::cos(kTau * (t / period + phase))));
    }
    struct Dropout {
        double start;
        double length;
        float gain;
    };
    struct Schedule {
        double cycle;
        Dropout first;
        Dropout second;
    };
    static constexpr Schedule kSchedules[2] = {
        {23.0, {0.0, 0.09, 0.45f}, {0.38, 0.12, 0.6f}},
        {37.0, {0.0, 0.08, 0.5f}, {0.55, 0.1, 0.42f}},
    };
    const Schedule& s = kSchedules[second ? 1 : 0];
    // Each cycle holds two short dropouts and is steady otherwise. In the first schedule t = 46.4
    // leaves d = 0.4, inside the dropout from 0.38 to 0.5, so the gain is 0.6.
    double d = std::fmod(t, s.cycle);
    if (d < 0.0) {
        d += s.cycle;
    }
    for (const Dropout& drop : {s.first, s.second}) {
        if (drop.start <= d && d < drop.start + drop.length) {
            return drop.gain;
        }
    }
    return 1.0f;
}

ScreenFrame screen_frame(std::uint8_t slot, double t) {
    constexpr double kTau = 2.0 * 3.14159265358979323846;
    struct Row {
        double period;
        double offset;
    };
    static constexpr Row kRows[3] = {{11.0, 0.0}, {14.0, 4.5}, {17.0, 9.0}};
    const Row& r = kRows[slot % 3];
    // Negative times (and a time that is not a number) count as 0.
    const double x = (t > 0.0 ? t : 0.0) + r.offset;
    const double n = std::floor(x / r.period);
    const double p = x - r.period * n;
    const double rest = r.period - p;
    // Seconds to the nearest slide change, before or after; the fade dips to 0.15 at the change
    // and is back to 1 after 0.4 s.
    const auto edge = static_cast<float>(std::isnan(rest) ? p : std::min(p, rest));
    const float e = std::clamp(edge / 0.4f, 0.0f, 1.0f);
    ScreenFrame frame;
    frame.fade = smooth(e) * 0.85f + 0.15f;
    frame.flicker = static_cast<float>(1.0 + 0.04 * std::sin(slot + x * kTau / 5.3));
    std::uint32_t count = 0;
    // Converting a double beyond the 32-bit range would be undefined, so huge slide counts
    // saturate.
    if (n >= 4294967295.0) {
        count = std::numeric_limits<std::uint32_t>::max();
    } else if (n > 0.0) {
        count = static_cast<std::uint32_t>(n);
    }
    // A stride of 5 shares no factor with 16, so a slot shows all 16 cells before repeating one.
    // Slot 1 at t = 10 has x = 14.5 and count 1, so g is 8: column 0, row 2.
    const std::uint32_t g = count * 5U + std::uint32_t{slot} * 3U;
    frame.column = static_cast<std::uint8_t>(g % 4);
    frame.row = static_cast<std::uint8_t>((g / 4) % 4);
    return frame;
}

float aces(float v) {
    return (2.51f * v + 0.03f) * v / ((2.43f * v + 0.59f) * v + 0.14f);
}

float display_scale(float brightness, float factor, bool atmospheric_lighting) {
    if (!(brightness > 0.0f) || !std::isfinite(brightness) || !std::isfinite(factor)) {
        return 1.0f;
    }
    if (factor >= 1.0f) {
        return std::min(factor, 1.25f);
    }
    const float f = std::max(factor, 0.0f);
    float e = 0.0f;
    if (!atmospheric_lighting) {
        e = std::min(1.0f, brightness) * f;
    } else {
        // The curve passes 1 at a brightness of about 7.2, and the screen shows no more than 1, so
        // the target is taken from the capped value.
        const float target = std::min(aces(brightness), 1.0f) * f;
        float low = 0.0f;
        float high = brightness;
        // Bisection relies on the curve rising for all non-negative inputs: the wanted emissive
        // stays between low and high while 24 halvings narrow the gap.
        for (int step = 0; step < 24; ++step) {
            const float mid = (low + high) / 2.0f;
            const float m = std::isfinite(mid) ? std::max(mid, 0.0f) : 0.0f;
            if (std::min(aces(m), 1.0f) < target) {
                low = mid;
            } else {
                high = mid;
            }
        }
        e = (low + high) / 2.0f;
    }
    // Eases the correction in between factors 1 and 0.97. Without it a brightness of 2 would jump
    // from scale 1 to about 0.5 as soon as the factor fell below 1, because half of that
    // brightness lies above what the screen shows.
    const float w = std::clamp((f - 1.0f) / (0.97f - 1.0f), 0.0f, 1.0f);
    return 1.0f + smooth(w) * (e / brightness - 1.0f);
}

}  // namespace kovali::city_glow
