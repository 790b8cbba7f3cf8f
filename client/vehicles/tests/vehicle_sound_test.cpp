// The synthesised vehicle loops: one header for all six, samples within the clamp, and samples
// that match the formulas computed again in double precision.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/vehicles/vehicle_sound.hpp"

namespace {

using namespace kovali::vehicle_sound;

// Checks the generated WAV files byte by byte and sample by sample. `sample` joins the two
// little-endian bytes of sample `n` behind the 44-byte header, and the cast turns values from
// 0x8000 up into negative ones. The tests fix the header first, then the peak of each file, and
// last compare chosen samples with sums of sines worked out independently by `noise` and two small
// lambdas. `n` must stay below the sample count, as nothing here checks the range.
std::int16_t sample(const std::vector<std::uint8_t>& file, std::size_t n) {
    return static_cast<std::int16_t>(file[44 + 2 * n] | (file[45 + 2 * n] << 8));
}

TEST(VehicleSound, SixFilesShareOneHeader) {
    const std::vector<std::uint8_t> first = wav(0);
    ASSERT_EQ(first.size(), 96'044U);
    const std::vector<std::uint8_t> header(first.begin(), first.begin() + 44);
    // The sizes are little-endian: 0x17724 is 96036, the file less its first 8 bytes, and 0x17700
    // is 96000 bytes of samples. Between them stand PCM, one channel, 24000 samples and 48000
    // bytes a second, and 16 bits, so a file lasts two seconds.
    const std::vector<std::uint8_t> expected{
        'R', 'I', 'F', 'F', 0x24, 0x77, 0x01, 0x00, 'W', 'A',  'V',  'E',  'f',  'm',  't',
        ' ', 16,  0,   0,   0,    1,    0,    1,    0,   0xC0, 0x5D, 0,    0,    0x80, 0xBB,
        0,   0,   2,   0,   16,   0,    'd',  'a',  't', 'a',  0x00, 0x77, 0x01, 0x00};
    EXPECT_EQ(header, expected);
    for (std::size_t number = 1; number < sound_count; ++number) {
        const std::vector<std::uint8_t> file = wav(number);
        ASSERT_EQ(file.size(), 96'044U);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin())) << number;
        EXPECT_NE(file, first) << number;
    }
    // The same number must give the same bytes again, so the noise may not depend on a random
    // source.
    EXPECT_EQ(wav(3), wav(3));
}

TEST(VehicleSound, NoSampleLeavesTheClamp) {
    for (std::size_t number = 0; number < sound_count; ++number) {
        const std::vector<std::uint8_t> file = wav(number);
        int peak = 0;
        for (std::size_t n = 0; n < sample_count; ++n)
            peak = std::max(peak, std::abs(static_cast<int>(sample(file, n))));
        // 0.8 * 32767 cut to a whole number is 26213. The lower bound catches a file that is
        // nearly silent.
        EXPECT_LE(peak, 26'213) << number;
        EXPECT_GT(peak, 1'000) << number;
    }
}

// The noise of seed c written out again: 24 partials from c in steps of 137 within 80..1980.
double noise(int c, double t) {
    double sum = 0.0;
    for (int k = 1; k <= 24; ++k) {
        // Partials that pass the top wrap round to the bottom: from 548 the eleventh is 1918, and
        // the twelfth, 2055, becomes 155.
        const int f = ((c + 137 * (k - 1) - 80) % 1900) + 80;
        // The phase grows with `k`, so the partials do not all start at zero, and later ones are
        // weaker.
        sum += std::sin(2.0 * std::numbers::pi * f * t + 1.234 * k) / std::sqrt(double(k));
    }
    return sum;
}

TEST(VehicleSound, SamplesFollowTheFormulas) {
    const auto s = [](double f, double t) { return std::sin(2.0 * std::numbers::pi * f * t); };
    // Clamps before scaling and cuts towards zero; rounding instead would put some samples off by
    // one.
    const auto stored = [](double v) {
        return static_cast<std::int16_t>(std::trunc(std::clamp(v, -0.8, 0.8) * 32'767.0));
    };
    const std::vector<std::uint8_t> standard = wav(0);
    const std::vector<std::uint8_t> road = wav(3);
    const std::vector<std::uint8_t> rotor_file = wav(5);
    EXPECT_EQ(sample(standard, 0), 0);
    // At time zero the plain sine has vanished, so this sample shows the noise alone.
    EXPECT_EQ(sample(road, 0), stored(0.016 * noise(548, 0.0)));
    EXPECT_NE(sample(road, 0), 0);
    // Covers the first step, an odd place, the one-second mark where whole-number frequencies
    // begin their cycles again, and the last sample.
    for (const std::size_t n : {1U, 333U, 24'000U, 47'999U}) {
        const double t = n / 24'000.0;
        SCOPED_TRACE(n);
        EXPECT_EQ(sample(standard, n), stored(0.2 * s(60, t) + 0.12 * s(120, t) +
                                              0.035 * s(360, t) + 0.012 * s(720, t)));
        EXPECT_EQ(sample(road, n), stored(0.018 * s(22, t) + 0.016 * noise(548, t)));
        EXPECT_EQ(sample(rotor_file, n),
                  stored(0.075 * (s(84, t) + s(86, t) + s(87, t) + s(89, t)) +
                         0.045 * (s(170, t) + s(173, t)) + 0.022 * s(258, t) +
                         0.012 * (s(690, t) + s(697, t)) + 0.016 * 0.55 * noise(740, t)));
    }
}

}  // namespace
