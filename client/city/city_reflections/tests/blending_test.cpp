// The day/night mix of two captures and the pair a probe uses.
#include <gtest/gtest.h>

#include "kovali/city/blending.hpp"
#include "kovali/city/half.hpp"
#include "kovali/city/selection.hpp"

namespace {

namespace cr = kovali::city_reflections;

// Checks the day/night mix of two captures on maps whose texels are identical, so reading the
// first texel is enough to judge a whole blend. uniform_map builds a full mip chain of half-float
// RGBA texels, low byte first, and half_at reads single halves back from the blended bytes. The
// step runs from 0, all day, to 32, all night, so the 16 used in these tests is the midpoint. The
// last test needs no texels: it looks up cube indices from the names a probe holds.
cr::CapturedMap uniform_map(std::uint32_t size, std::uint32_t mips, float rgb, float a) {
    std::size_t texels = 0;
    for (std::uint32_t m = 0; m < mips; ++m)
        texels += 6ULL * (size >> m) * (size >> m);
    cr::CapturedMap map{{}, size, mips};
    for (std::size_t i = 0; i < texels; ++i) {
        for (const float v : {rgb, rgb, rgb, a}) {
            const std::uint16_t h = cr::float_to_half(v);
            map.bytes.push_back(static_cast<std::uint8_t>(h & 0xFF));
            map.bytes.push_back(static_cast<std::uint8_t>(h >> 8));
        }
    }
    return map;
}

// The index counts halves, not bytes or texels: 0 is the red of the first texel and 3 its alpha,
// at bytes 6 and 7.
float half_at(const std::vector<std::uint8_t>& bytes, std::size_t half) {
    return cr::half_to_float(
        static_cast<std::uint16_t>(bytes[half * 2] | (bytes[half * 2 + 1] << 8)));
}

TEST(BlendMaps, EqualLuminanceMixesColourAndAlphaAlike) {
    const auto day = uniform_map(16, 1, 2.0F, 1.0F);
    auto night = uniform_map(16, 1, 2.0F, 0.0F);
    auto mixed = cr::blend_maps(day, night, 16);
    ASSERT_TRUE(mixed.has_value()) << mixed.error();
    ASSERT_EQ(mixed->size(), day.bytes.size());
    EXPECT_EQ(half_at(*mixed, 0), 2.0F);
    EXPECT_EQ(half_at(*mixed, 3), 0.5F);
}

TEST(BlendMaps, UnequalLuminanceMatchesItWhileAlphaStaysLinear) {
    const auto day = uniform_map(16, 1, 4.0F, 1.0F);
    const auto night = uniform_map(16, 1, 1.0F, 0.0F);
    auto mixed = cr::blend_maps(day, night, 16);
    ASSERT_TRUE(mixed.has_value()) << mixed.error();
    // With means 4 and 1 the target is 2, so day weighs (2 - 1) / (4 - 1) = 1/3 and night 2/3,
    // giving 4/3 + 2/3 = 2. A linear mix would give 2.5. Alpha ignores these weights and stays at
    // 0.5.
    const auto [wd, wn] = cr::capture_weights(day, night, 16);
    EXPECT_EQ(half_at(*mixed, 0), cr::half_to_float(cr::float_to_half(wd * 4.0F + wn * 1.0F)));
    EXPECT_NEAR(half_at(*mixed, 0), 2.0F, 0.002F);  // the geometric mean of 4 and 1
    EXPECT_EQ(half_at(*mixed, 3), 0.5F);
}

TEST(BlendMaps, EndsCopyAndFaultsAreTexts) {
    const auto day = uniform_map(16, 1, 4.0F, 1.0F);
    const auto night = uniform_map(16, 1, 1.0F, 0.0F);
    EXPECT_EQ(*cr::blend_maps(day, night, 0), day.bytes);
    EXPECT_EQ(*cr::blend_maps(day, night, 32), night.bytes);
    EXPECT_EQ(cr::blend_maps(day, night, 33).error(), cr::incompatible_maps);
    // Step 0 would copy day, yet maps of different size are still refused.
    EXPECT_EQ(cr::blend_maps(uniform_map(128, 8, 1, 1), uniform_map(256, 9, 1, 1), 0).error(),
              cr::incompatible_maps);
    auto bad = night;
    bad.bytes[6] = 0x00;
    bad.bytes[7] = 0xBC;  // alpha -1
    EXPECT_EQ(cr::blend_maps(day, bad, 16).error(),
              "captured radiance must be finite and nonnegative");
    int asked = 0;
    // The third poll asks to stop; the count staying at 3 shows that the callback is not polled
    // again afterwards.
    auto stopped = cr::blend_maps(day, night, 16, [&asked] { return ++asked == 3; });
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error(), cr::blend_cancelled);
    EXPECT_EQ(asked, 3);
}

TEST(PairForProbe, FirstCubesNamedByTheProbe) {
    cr::ReflectionSet set;
    // Two cubes share the id "a". Probe "p" gets index 0 for it, not 2, because the first match
    // wins.
    set.cubes = {{"a", {}, {}}, {"b", {}, {}}, {"a", {}, {}}};
    set.probes = {{"p", {}, {}, "b", "a"}, {"q", {}, {}, "a", "gone"}};
    EXPECT_EQ(cr::pair_for_probe(set, 0), (cr::CapturePair{1, 0}));
    EXPECT_EQ(cr::pair_for_probe(set, 1), std::nullopt);
    // Index 2 equals the probe count and gives no pair instead of reading past the end.
    EXPECT_EQ(cr::pair_for_probe(set, 2), std::nullopt);
    set.cubes.clear();
    EXPECT_EQ(cr::pair_for_probe(set, 0), std::nullopt);
}

}  // namespace
