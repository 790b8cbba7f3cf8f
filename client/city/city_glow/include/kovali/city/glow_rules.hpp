#pragma once
// How strongly each kind of glowing city material shines at an hour of the day, which kind a
// material is by its name, and how animated fixtures (breathing and flickering signs, slideshow
// screens) vary over time. Pure functions: every client computes the same values.

#include <cstdint>
#include <string_view>

namespace kovali::city_glow {

enum class GlowClass : std::uint8_t { Interior = 0, Sign = 1, Neon = 2, Screen = 3, Lamp = 4 };

// 0 in full daylight, 1 at full night. The hour is taken modulo 24; a non-finite hour is night.
float night_amount(GlowClass glow_class, float hour);
// The street-lamp on factor: 1 from 18:00 to 06:00, 0 while the sun is well up.
float lamp_night(float hour);
// The emissive gain of a class: its daylight floor by day, 1 at night.
float glow_gain(GlowClass glow_class, float hour, bool atmospheric_lighting);
// The gain as a count of 4 % steps (0 at full night, negative by day), so callers rewrite shared
// materials only when the gain has moved by a whole step.
std::int16_t glow_step(GlowClass glow_class, float hour, bool atmospheric_lighting);
// The class of a material from its name (compared lower-cased) and its largest emissive channel.
GlowClass classify(std::string_view material_name, float emissive);

enum class MotionKind : std::uint8_t {
    Steady = 0,
    Breathe = 1,
    Flicker = 2,
    Slideshow = 3,
    Ticker = 4
};

// How a glowing fixture animates. For Breathe and Flicker bit 0 of the payload picks one of two
// rhythms; for Slideshow it is the screen slot.
struct Motion {
    MotionKind kind = MotionKind::Steady;
    std::uint8_t payload = 0;
    friend bool operator==(const Motion&, const Motion&) = default;
};

// The gain factor of a Steady, Breathe or Flicker fixture at time t (seconds); any other kind
// is treated as Flicker.
float motion_gain(Motion motion, double t);

// A slideshow screen at a moment: brightness factors and the shown cell of a 4 x 4 slide atlas.
struct ScreenFrame {
    float fade = 1.0f;     // 0.15..1
    float flicker = 1.0f;  // 0.96..1.04
    std::uint8_t column = 0;
    std::uint8_t row = 0;
};

ScreenFrame screen_frame(std::uint8_t slot, double t);

// The multiplier for an emissive of this brightness (largest channel) so that what the screen
// shows changes by the factor. With atmospheric lighting it inverts the fitted ACES curve the
// tone mapping applies. Brightening is linear and capped at 1.25.
float display_scale(float brightness, float factor, bool atmospheric_lighting);

// The fitted ACES filmic curve of the tone mapping.
float aces(float v);

}  // namespace kovali::city_glow
