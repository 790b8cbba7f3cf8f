// Automatic exposure's arithmetic: histogram bins, the measured value, the compensation curve
// and the adaptation over time.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include <engine/render/auto_exposure_math.hpp>

namespace engine::render {
namespace {

// Settings with the given EV range and defaults elsewhere. The range sets the width of the
// histogram bins and also limits the correction.
AutoExposure range(float min_ev, float max_ev) {
    AutoExposure s;
    s.min_ev = min_ev;
    s.max_ev = max_ev;
    return s;
}

TEST(ExposureCurve, InterpolatesBetweenPointsAndHoldsTheEnds) {
    const glm::vec2 points[] = {{-16, -15}, {-1, 0}, {1, 0}, {16, 15}};
    auto curve = ExposureCurve::from_points(points);
    ASSERT_TRUE(curve) << curve.error();
    // -8.5 lies halfway from -16 to -1, so the result is halfway from -15 to 0. 6 is a third of
    // the way from 1 to 16, giving 5. Inputs of -20 and 30 lie outside the points and take the end
    // values.
    const std::pair<float, float> cases[] = {{-20, -15}, {-16, -15}, {-8.5F, -7.5F}, {0, 0},
                                             {1, 0},     {6, 5},     {16, 15},       {30, 15}};
    for (auto [in, out] : cases) {
        EXPECT_FLOAT_EQ(curve->at(in), out) << in;
    }
    // A curve without points gives 0.
    EXPECT_FLOAT_EQ(ExposureCurve{}.at(5.0F), 0.0F);
}

// x must rise strictly: two points at the same x would leave no width to interpolate over. An
// empty list is refused too, although a default-constructed curve is valid.
TEST(ExposureCurve, RefusesPointsOutOfOrderOrNotFinite) {
    const glm::vec2 backwards[] = {{1, 0}, {0, 1}};
    const glm::vec2 repeated[] = {{1, 0}, {1, 1}};
    const glm::vec2 infinite[] = {{0, INFINITY}};
    EXPECT_FALSE(ExposureCurve::from_points(backwards));
    EXPECT_FALSE(ExposureCurve::from_points(repeated));
    EXPECT_FALSE(ExposureCurve::from_points(infinite));
    EXPECT_FALSE(ExposureCurve::from_points({}));
}

// The bin is the whole part of (log2(luminance) + 8) * 4: 2^0.3 gives 33.2 and so 33, 2^-0.1 gives
// 31.6 and so 31. Zero and negative luminance have no logarithm and go to bin 0, and values beyond
// the range land in the end bins.
TEST(AutoExposureMath, LuminanceFallsIntoItsBin) {
    const AutoExposure s = range(-8.0F, 8.0F);
    // 64 bins over 16 EV: a quarter EV each.
    const std::pair<float, std::uint32_t> cases[] = {{0.0F, 0},
                                                     {-1.0F, 0},
                                                     {std::exp2(-9.0F), 0},
                                                     {1.0F, 32},
                                                     {std::exp2(0.3F), 33},
                                                     {std::exp2(-0.1F), 31},
                                                     {std::exp2(7.9F), 63},
                                                     {std::exp2(20.0F), 63}};
    for (auto [luminance, bin] : cases) {
        EXPECT_EQ(exposure_bin(luminance, s), bin) << luminance;
    }
}

TEST(AutoExposureMath, MeasuresTheFilteredMeanOfTheHistogram) {
    AutoExposure s = range(-8.0F, 8.0F);
    s.filter = {0.0F, 1.0F};
    std::array<std::uint32_t, exposure_histogram_bins> bins{};
    // An empty histogram has no mean; it measures 0 instead of dividing by a zero count.
    EXPECT_FLOAT_EQ(measured_ev(bins, s), 0.0F);
    // Every pixel at luminance 2^-4: bin 16, centre -3.875.
    bins[exposure_bin(std::exp2(-4.0F), s)] = 100;
    EXPECT_FLOAT_EQ(measured_ev(bins, s), -3.875F);
    // Half dark, half bright: the mean; the filters cut the ends away.
    bins = {};
    bins[8] = 50;   // centre -5.875
    bins[40] = 50;  // centre 2.125
    EXPECT_FLOAT_EQ(measured_ev(bins, s), -1.875F);
    // The filters are fractions of the pixel count, counted from the dark end: 0.5 to 1 drops the
    // 50 dark pixels and leaves bin 40 alone.
    s.filter = {0.5F, 1.0F};
    EXPECT_FLOAT_EQ(measured_ev(bins, s), 2.125F);
    s.filter = {0.0F, 0.5F};
    EXPECT_FLOAT_EQ(measured_ev(bins, s), -5.875F);
    // A cut inside a bin keeps part of it.
    s.filter = {0.25F, 1.0F};
    // A quarter of 100 pixels is 25, all taken from bin 8. That leaves 25 there and 50 in bin 40,
    // a mean of about -0.54.
    EXPECT_FLOAT_EQ(measured_ev(bins, s), (25.0F * -5.875F + 50.0F * 2.125F) / 75.0F);
}

TEST(AutoExposureMath, TheCompensationTakesBackItsShareOfThePicturesOffset) {
    // Mid grey.
    EXPECT_NEAR(correctly_exposed_ev, std::log2(0.18F), 1e-6F);
    const float correct = correctly_exposed_ev;
    // Without a curve the whole offset is taken back.
    AutoExposure s = range(-16.0F, 16.0F);
    EXPECT_FLOAT_EQ(target_correction(correct, s), 0.0F) << "a correct picture is kept";
    EXPECT_FLOAT_EQ(target_correction(correct - 3.0F, s), 3.0F);
    EXPECT_FLOAT_EQ(target_correction(correct + 5.0F, s), -5.0F);
    // The full correction would be -5; min_ev stops it at -2.
    s.min_ev = -2.0F;
    EXPECT_FLOAT_EQ(target_correction(correct + 5.0F, s), -2.0F);
    const glm::vec2 points[] = {{-16, -15}, {-1, 0}, {1, 0}, {16, 15}};
    s = range(-16.0F, 16.0F);
    // With a curve the correction is minus its value at the offset. An offset of 3 reads 2 and
    // gives -2, leaving the picture one stop off; -10 reads -9 and gives 9.
    s.compensation = *ExposureCurve::from_points(points);
    struct Case {
        float offset;
        float correction;
    };
    // Within a stop of a correct exposure the picture stays as exposed; farther off it is
    // brought back to a stop off.
    const Case cases[] = {{0.0F, 0.0F},  {0.5F, 0.0F},   {-0.9F, 0.0F},
                          {3.0F, -2.0F}, {-10.0F, 9.0F}, {-2.4F, 1.4F}};
    for (const Case& c : cases) {
        EXPECT_NEAR(target_correction(correct + c.offset, s), c.correction, 1e-5F)
            << "offset " << c.offset;
    }
}

TEST(AutoExposureMath, AdaptsLinearlyFarAwayAndExponentiallyNear) {
    AutoExposure s;
    // The two speeds differ so that a mix-up shows: half a second moves 1.5 up but only 0.5 down.
    s.speed_brighten = 3.0F;
    s.speed_darken = 1.0F;
    s.exponential_transition_distance = 1.5F;
    // Far: the speed times the time, never past the target.
    EXPECT_FLOAT_EQ(adapt_correction(0.0F, 5.0F, 0.5F, s), 1.5F);
    EXPECT_FLOAT_EQ(adapt_correction(0.0F, -5.0F, 0.5F, s), -0.5F);
    // 3 * 10 would move 30, so the step stops at the target.
    EXPECT_FLOAT_EQ(adapt_correction(0.0F, 2.0F, 10.0F, s), 2.0F);
    // Near: an exponential approach that never overshoots.
    const float near = adapt_correction(0.0F, 1.0F, 0.1F, s);
    // The distance of 1 is below the transition of 1.5, so the step covers 1 - exp(-3 * 0.1 / 1.5)
    // of it, about 0.18.
    EXPECT_NEAR(near, 1.0F - std::exp(-0.3F / 1.5F), 1e-6);
    EXPECT_LT(adapt_correction(0.0F, 1.0F, 100.0F, s), 1.0F + 1e-6F);
    // Being at the target already, or no time passing, changes nothing.
    EXPECT_FLOAT_EQ(adapt_correction(2.0F, 2.0F, 1.0F, s), 2.0F);
    EXPECT_FLOAT_EQ(adapt_correction(0.0F, 1.0F, 0.0F, s), 0.0F);
}

TEST(AutoExposureMath, AStepThatIsNotANumberKeepsAUsableCorrection) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float current;
        float target;
        float seconds;
        float kept;
    };
    // A bad target or time keeps the current correction. A current value that is itself not finite
    // cannot be kept and becomes 0.
    const Case cases[] = {
        {"target not a number", 0.5F, nan, 0.1F, 0.5F},
        {"time not a number", 0.5F, 2.0F, nan, 0.5F},
        {"current not a number", nan, 2.0F, 0.1F, 0.0F},
        {"infinite current", -inf, 0.0F, 0.1F, 0.0F},
    };
    AutoExposure s;
    for (const Case& c : cases) {
        // Equality also catches a result that is not a number, since that compares unequal to
        // everything.
        EXPECT_EQ(adapt_correction(c.current, c.target, c.seconds, s), c.kept) << c.what;
    }
    AutoExposure broken;
    // The target lies above the current value, so the brightening speed is the one that applies.
    broken.speed_brighten = nan;
    EXPECT_EQ(adapt_correction(0.5F, 2.0F, 0.1F, broken), 0.5F) << "speed not a number";
}

}  // namespace
}  // namespace engine::render
