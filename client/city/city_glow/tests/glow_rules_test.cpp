/*
 * Checks the glow rules against literal tables: how strongly each glow class shines by hour, how a
 * name and emissive value pick the class, how motions and slideshows vary with time, and how
 * brightness is scaled for display. The tested functions are called with plain values, and the
 * tests share only constants, so they don't depend on each other's order. Most tests loop over a
 * local Case table, with SCOPED_TRACE naming the failing row. The expected numbers are written out
 * rather than computed, so a change to a curve has to be matched in its rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kovali/city/glow_rules.hpp"

namespace {

using kovali::city_glow::classify;
using kovali::city_glow::display_scale;
using kovali::city_glow::glow_gain;
using kovali::city_glow::glow_step;
using kovali::city_glow::GlowClass;
using kovali::city_glow::lamp_night;
using kovali::city_glow::Motion;
using kovali::city_glow::motion_gain;
using kovali::city_glow::MotionKind;
using kovali::city_glow::night_amount;
using kovali::city_glow::screen_frame;

// The noon test indexes its arrays by position in this list, so reordering the classes means
// reordering those four arrays as well.
constexpr GlowClass kClasses[] = {GlowClass::Interior, GlowClass::Sign, GlowClass::Neon,
                                  GlowClass::Screen, GlowClass::Lamp};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(GlowRules, NoonStepsSitOnTheDaylightFloors) {
    // Steps are negative when dimmed and fall with the gain: with the flag off, Screen has gain
    // 0.2 and step -41, Lamp gain 0.03 and step -89. Setting the flag lowers both the gain and the
    // step of each class.
    const int off[] = {-76, -50, -50, -41, -89};
    const int on[] = {-85, -59, -59, -50, -100};
    const float floor_off[] = {0.05f, 0.14f, 0.14f, 0.2f, 0.03f};
    const float floor_on[] = {0.035f, 0.1f, 0.1f, 0.14f, 0.02f};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(night_amount(kClasses[k], 12.0f), 0.0f);
        EXPECT_NEAR(glow_gain(kClasses[k], 12.0f, false), floor_off[k], 1e-7);
        EXPECT_NEAR(glow_gain(kClasses[k], 12.0f, true), floor_on[k], 1e-7);
        EXPECT_EQ(glow_step(kClasses[k], 12.0f, false), off[k]);
        EXPECT_EQ(glow_step(kClasses[k], 12.0f, true), on[k]);
    }
}

TEST(GlowRules, NightAmountsByHour) {
    struct Case {
        float hour;
        float interior;
        float sign;  // also Neon and Screen
        float lamp;
    };
    // Hours wrap by 24, so 30 must match 6. NaN and both infinities count as full night, so a
    // broken clock leaves the lights on. Lamps are still at 1 at 6:00, when the other classes have
    // begun to fade.
    const Case cases[] = {
        {0.0f, 1, 1, 1},
        {3.0f, 1, 1, 1},
        {21.0f, 1, 1, 1},
        {23.5f, 1, 1, 1},
        {6.0f, 0.60641f, 0.84375f, 1},
        {18.0f, 0.60641f, 0.84375f, 1},
        {30.0f, 0.60641f, 0.84375f, 1},
        {kNaN, 1, 1, 1},
        {kInf, 1, 1, 1},
        {-kInf, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        EXPECT_NEAR(night_amount(GlowClass::Interior, c.hour), c.interior, 1e-5);
        for (GlowClass k : {GlowClass::Sign, GlowClass::Neon, GlowClass::Screen}) {
            EXPECT_NEAR(night_amount(k, c.hour), c.sign, 1e-5);
        }
        EXPECT_NEAR(night_amount(GlowClass::Lamp, c.hour), c.lamp, 1e-5);
        // Full night means gain 1 and step 0 for every class. The 6:00 and 18:00 rows are skipped,
        // as their partial amounts give no such fixed point.
        if (c.interior == 1 && c.sign == 1) {
            for (GlowClass k : kClasses) {
                EXPECT_FLOAT_EQ(glow_gain(k, c.hour, true), 1.0f);
                EXPECT_EQ(glow_step(k, c.hour, false), 0);
            }
        }
    }
    // Hour -1 is 23:00 for every class.
    for (GlowClass k : kClasses) {
        EXPECT_FLOAT_EQ(night_amount(k, -1.0f), night_amount(k, 23.0f));
    }
}

// The lamp fade runs between 6:00 and 7:00. Both ends are compared exactly, so the curve must
// reach 1 and 0 there and not just come close, while a Sign still has 0.13688 left at 7:00.
TEST(GlowRules, LampsFadeOutAfterSixAndStayOnAtNight) {
    EXPECT_NEAR(lamp_night(6.5f), 0.34737f, 1e-5);
    EXPECT_EQ(lamp_night(7.0f), 0.0f);
    EXPECT_NEAR(night_amount(GlowClass::Sign, 7.0f), 0.13688f, 1e-5);
    EXPECT_EQ(lamp_night(6.0f), 1.0f);
    EXPECT_EQ(lamp_night(23.0f), 1.0f);
    EXPECT_EQ(lamp_night(kNaN), 1.0f);
    EXPECT_EQ(lamp_night(-kInf), 1.0f);
}

TEST(GlowRules, ClassifiesByLowerCasedName) {
    struct Case {
        const char* name;
        float emissive;
        GlowClass expected;
    };
    // Several names hold more than one keyword, which fixes the precedence: "window" beats "shop"
    // and "neon", and "lamp" beats "glow". "ntd_cyan" is Neon but "ntd_cyan_2" is not, so a prefix
    // match would be wrong. That name falls back to its emissive value: 0.5 gives Interior, while
    // 1.0 and NaN give Sign. "nk_fac_brick" stays Interior even at 3.0.
    const Case cases[] = {
        {"NK_ADS", 0.0f, GlowClass::Screen},
        {"NK_fac_LED", 0.2f, GlowClass::Screen},
        {"nk_fac_circuit", 0.2f, GlowClass::Screen},
        {"NK_pal", 0.2f, GlowClass::Sign},
        {"NK_fac_shop", 0.2f, GlowClass::Sign},
        {"shop_window_neon", 2.0f, GlowClass::Interior},
        {"Interior_Warm", 2.0f, GlowClass::Interior},
        {"blue_glass", 2.0f, GlowClass::Interior},
        {"street_lamp_glow", 0.5f, GlowClass::Lamp},
        {"nk_fac_brick", 3.0f, GlowClass::Interior},
        {"Pink_Neon", 0.1f, GlowClass::Neon},
        {"tube_glow", 0.1f, GlowClass::Neon},
        {"NTD_amber", 0.1f, GlowClass::Neon},
        {"ntd_cyan", 0.1f, GlowClass::Neon},
        {"ntd_cyan_2", 0.5f, GlowClass::Interior},
        {"ntd_cyan_2", 1.0f, GlowClass::Sign},
        {"ntd_cyan_2", kNaN, GlowClass::Sign},
        {"Shop_Sign", 0.1f, GlowClass::Sign},
        {"movie_poster", 0.1f, GlowClass::Sign},
        {"ATLAS_1", 0.1f, GlowClass::Sign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.emissive));
        EXPECT_EQ(classify(c.name, c.emissive), c.expected);
    }
}

TEST(GlowRules, FixtureMotionGains) {
    struct Case {
        MotionKind kind;
        std::uint8_t payload;
        double t;
        float gain;
    };
    // Slideshow and Ticker rows repeat the Flicker gains for the same payload and time: 0.6 for
    // payload 0 at 0.45, and 0.42 for payload 1 at 0.6. Negative times must work too, as the row
    // at -36.95 shows.
    const Case cases[] = {
        {MotionKind::Steady, 1, 3.25, 1.0f},    {MotionKind::Breathe, 0, 0.0, 1.0f},
        {MotionKind::Breathe, 2, 3.25, 0.82f},  {MotionKind::Breathe, 1, 0.0, 0.84839f},
        {MotionKind::Flicker, 0, 23.05, 0.45f}, {MotionKind::Flicker, 0, 0.45, 0.6f},
        {MotionKind::Flicker, 0, -0.5, 1.0f},   {MotionKind::Flicker, 0, 0.2, 1.0f},
        {MotionKind::Flicker, 1, 0.6, 0.42f},   {MotionKind::Flicker, 1, -36.95, 0.5f},
        {MotionKind::Slideshow, 0, 0.45, 0.6f}, {MotionKind::Ticker, 1, 0.6, 0.42f},
    };
    for (const Case& c : cases) {
        // The casts make the trace readable: a std::uint8_t would print as a character, and a
        // scoped enum has no stream output of its own.
        SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << int(c.payload) << " t=" << c.t);
        EXPECT_NEAR(motion_gain(Motion{c.kind, c.payload}, c.t), c.gain, 1e-5);
    }
}

TEST(GlowRules, SlideshowFramesFadeAtEachChange) {
    struct Case {
        std::uint8_t slot;
        double t;
        // A negative value marks a row whose fade is not checked.
        float fade;
        int column;
        int row;
    };
    // Slot 0 changes slide every 11 seconds. At 10.8 the fade is 0.575, halfway between 1 and
    // 0.15, and at 11.0 it is back at 0.15 on the next cell. Time -20 gives the same frame as time
    // 0.
    const Case cases[] = {
        {0, 0.0, 0.15f, 0, 0},  {0, 5.5, 1.0f, 0, 0}, {0, 10.8, 0.575f, 0, 0},
        {0, 11.0, 0.15f, 1, 1}, {1, 0.0, -1, 3, 0},   {0, -20.0, 0.15f, 0, 0},
        {3, 11.0, 0.15f, 2, 3},  // slot 3 runs on slot 0's clock with its own cells
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << int(c.slot) << " t=" << c.t);
        const auto frame = screen_frame(c.slot, c.t);
        if (c.fade >= 0) {
            EXPECT_NEAR(frame.fade, c.fade, 1e-5);
        }
        EXPECT_EQ(frame.column, c.column);
        EXPECT_EQ(frame.row, c.row);
        EXPECT_GE(frame.flicker, 0.96f);
        EXPECT_LE(frame.flicker, 1.04f);
    }
    EXPECT_FLOAT_EQ(screen_frame(0, 0.0).flicker, 1.0f);
    // A time beyond every slide count saturates instead of wrapping to a small count.
    const auto late = screen_frame(0, 1e300);
    // The unsigned product wraps to 4294967291, whose remainder by 4 is 3. With a count of 1 the
    // same formula gives 5 % 4 = 1, the column expected at 11.0.
    EXPECT_EQ(late.column, (4294967295U * 5U) % 4);
}

TEST(GlowRules, DisplayScale) {
    struct Case {
        float brightness;
        float factor;
        bool atmospheric;
        float expected;
        float tolerance;
    };
    // Above 1 the factor passes through up to a cap of 1.25, whatever the atmospheric flag. A
    // brightness that is zero, negative or not finite gives 1, as does a NaN factor, and a factor
    // of -3 ends at 0. A tolerance of 0 demands an exact match.
    const Case cases[] = {
        {0.5f, 0.5f, false, 0.5f, 1e-6f},      {2.0f, 0.5f, false, 0.25f, 1e-6f},
        {1.0f, 0.985f, false, 0.9925f, 1e-6f}, {1.0f, 0.5f, true, 0.27065f, 1e-5f},
        {1.0f, 1.1f, false, 1.1f, 0},          {1.0f, 1.1f, true, 1.1f, 0},
        {1.0f, 2.0f, false, 1.25f, 0},         {1.0f, 2.0f, true, 1.25f, 0},
        {0.0f, 0.5f, false, 1.0f, 0},          {-1.0f, 0.5f, true, 1.0f, 0},
        {kInf, 0.5f, false, 1.0f, 0},          {kNaN, 0.5f, true, 1.0f, 0},
        {1.0f, kNaN, false, 1.0f, 0},          {1.0f, 1.0f, true, 1.0f, 0},
        {1.0f, -3.0f, false, 0.0f, 1e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.brightness << " x " << c.factor << (c.atmospheric ? " atmospheric" : ""));
        EXPECT_NEAR(display_scale(c.brightness, c.factor, c.atmospheric), c.expected, c.tolerance);
    }
}

}  // namespace
