// The six vehicle loops computed sample by sample in double precision.
#include "kovali/vehicles/vehicle_sound.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovali::vehicle_sound {

namespace {

// Must agree with the sample rate written into the header in wav, or every pitch would shift.
constexpr double rate = 24'000.0;
constexpr double two_pi = 2.0 * std::numbers::pi;

double s(double hertz, double t) {
    return std::sin(two_pi * hertz * t);
}

// 24 partials spread over 80 to 1980 Hz from the seed, each at its own phase.
double noise(int seed, double t) {
    double sum = 0.0;
    // From seed 290 the partials run 290, 427, 564 Hz and so on up to 1934, then wrap to 171.
    // Dividing by the root of `k` weakens the later ones, and the phase step keeps them from all
    // starting at zero together.
    for (int k = 1; k <= 24; ++k) {
        const double f = ((seed + 137 * (k - 1) - 80) % 1900) + 80;
        sum += std::sin(two_pi * f * t + 1.234 * k) / std::sqrt(static_cast<double>(k));
    }
    return sum;
}

// Writes the low byte first, as WAV requires, whatever the byte order of the machine.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFFU));
    out.push_back(static_cast<std::uint8_t>(v >> 8U));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFFU));
    put16(out, static_cast<std::uint16_t>(v >> 16U));
}

// The array holds four letters and the terminating zero; only the letters are written.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

// Every frequency used is a whole number of hertz, so the signal repeats each second and a loop
// lasting whole seconds joins without a click. An unknown number gives silence.
double value(std::size_t number, double t) {
    switch (number) {
        case standard_engine:
            return 0.2 * s(60, t) + 0.12 * s(120, t) + 0.035 * s(360, t) + 0.012 * s(720, t);
        case sport_engine:
            return 0.2 * s(45, t) + 0.13 * s(90, t) + 0.065 * s(135, t) + 0.025 * s(225, t) +
                   0.016 * 0.3 * noise(290, t);
        case heavy_engine:
            return 0.23 * s(35, t) + 0.15 * s(70, t) + 0.06 * s(105, t) +
                   0.016 * 0.35 * noise(254, t);
        case road_noise:
            return 0.018 * s(22, t) + 0.016 * noise(548, t);
        case brake_squeal:
            return 0.035 * s(780, t) + 0.018 * s(1170, t) + 0.016 * 0.7 * noise(1026, t);
        case rotor:
            // Close frequencies beat against each other, which gives the rotor its throb: 84 and
            // 86 Hz swell twice a second, 690 and 697 Hz seven times.
            return 0.075 * (s(84, t) + s(86, t) + s(87, t) + s(89, t)) +
                   0.045 * (s(170, t) + s(173, t)) + 0.022 * s(258, t) +
                   0.012 * (s(690, t) + s(697, t)) + 0.016 * 0.55 * noise(740, t);
        default:
            return 0.0;
    }
}

std::vector<std::uint8_t> wav(std::size_t number) {
    std::vector<std::uint8_t> out;
    out.reserve(file_size);
    put_tag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field itself, hence the 8.
    put32(out, static_cast<std::uint32_t>(file_size - 8));
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    // Format block of 16 bytes: PCM, one channel, 24000 samples and 48000 bytes per second, 2
    // bytes per sample, 16 bits. The whole header takes 44 bytes, so `file_size` has to equal 44
    // plus twice `sample_count`.
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, 24'000);
    put32(out, 48'000);
    put16(out, 2);
    put16(out, 16);
    put_tag(out, "data");
    put32(out, static_cast<std::uint32_t>(2 * sample_count));
    for (std::size_t n = 0; n < sample_count; ++n) {
        // Limits peaks to 0.8 of full scale, so the largest sample is 26213 after truncation
        // towards zero.
        const double v = std::clamp(value(number, static_cast<double>(n) / rate), -0.8, 0.8);
        const double scaled = std::clamp(v * 32'767.0, -32'768.0, 32'767.0);
        const auto sample = static_cast<std::int16_t>(std::trunc(scaled));
        put16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}

}  // namespace kovali::vehicle_sound
