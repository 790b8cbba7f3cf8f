// Choosing nearby candidates, the day/night step and the capture weights.
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/city/half.hpp"
#include "kovali/city/selection.hpp"

namespace {

namespace cr = kovali::city_reflections;
using Keys = std::vector<std::uint64_t>;

// Checks the choices made each time the viewer or the hour changes: which candidates stay near,
// which of the 33 day/night steps applies, how two captures are weighted, and what the irradiance
// grid holds. Candidates lie on the x axis and the default viewpoint is the origin, so a
// candidate's distance is simply the size of its x. Captures are uniform maps, so means and grid
// values can be worked out by hand and compared exactly or nearly so. Refusals come back as empty
// lists, step 0 or error texts.
cr::Candidate at(std::uint64_t key, float x) {
    return {key, {x, 0.0F, 0.0F}};
}

// The parameters are reordered so that the ones tests vary most come first; select_nearby itself
// takes the point before the limit.
Keys pick(const std::vector<cr::Candidate>& c, const std::set<std::uint64_t>& current,
          std::size_t limit = 6, float entry = 320.0F, float leave = 380.0F,
          std::array<float, 3> point = {0, 0, 0}) {
    return cr::select_nearby(c, current, point, limit, entry, leave);
}

// A map of `texels` texels, every one (r, g, b, a).
cr::CapturedMap uniform_map(std::uint32_t size, std::uint32_t mips, float r, float g, float b,
                            float a = 1.0F) {
    std::size_t texels = 0;
    for (std::uint32_t m = 0; m < mips; ++m)
        texels += 6ULL * (size >> m) * (size >> m);
    cr::CapturedMap map{{}, size, mips};
    for (std::size_t i = 0; i < texels; ++i) {
        for (const float v : {r, g, b, a}) {
            const std::uint16_t h = cr::float_to_half(v);
            map.bytes.push_back(static_cast<std::uint8_t>(h & 0xFF));
            map.bytes.push_back(static_cast<std::uint8_t>(h >> 8));
        }
    }
    return map;
}

TEST(SelectNearby, EntryAndLeaveRadii) {
    // 330 lies between the entry radius 320 and the leave radius 380: too far to enter, near
    // enough to stay. The gap keeps a candidate from flickering in and out at one border.
    EXPECT_EQ(pick({at(1, 330)}, {}), Keys{});
    EXPECT_EQ(pick({at(1, 330)}, {1}), Keys{1});
    EXPECT_EQ(pick({at(1, 381)}, {1}), Keys{});
    EXPECT_EQ(pick({at(1, 320)}, {}), Keys{1});  // on the radius
    // An entry radius of 0 is valid and still admits a candidate exactly at the point.
    EXPECT_EQ(pick({at(1, 0), at(2, 0.5F)}, {}, 6, 0.0F), Keys{1});
}

TEST(SelectNearby, ActiveCandidatesArePreferred) {
    // 0.64 x 120^2 = 9216 < 100^2.
    EXPECT_EQ(pick({at(1, 100), at(2, 120)}, {2}), (Keys{2, 1}));
    EXPECT_EQ(pick({at(1, 100), at(2, 120)}, {}), (Keys{1, 2}));
    // With room for one, the active candidate at 120 keeps its place against the nearer one at
    // 100.
    EXPECT_EQ(pick({at(1, 100), at(2, 120)}, {2}, 1), Keys{2});
}

TEST(SelectNearby, TiesByKeyAndDuplicatesOnce) {
    // All three are 10 away, so the key decides, not the order of the input.
    EXPECT_EQ(pick({at(9, 10), at(3, -10), at(5, 10)}, {}), (Keys{3, 5, 9}));
    // Key 4 counts once, at its nearest distance of 5, and so comes before key 2 at 20. Taking its
    // first entry, at 50, would reverse the order.
    EXPECT_EQ(pick({at(4, 50), at(4, 5), at(2, 20)}, {}), (Keys{4, 2}));
}

TEST(SelectNearby, InvalidArgumentsGiveNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<cr::Candidate> c{at(1, 1)};
    EXPECT_EQ(pick(c, {}, 0), Keys{});
    EXPECT_EQ(pick(c, {}, 6, 400.0F, 380.0F), Keys{});
    EXPECT_EQ(pick(c, {}, 6, -1.0F, 380.0F), Keys{});
    EXPECT_EQ(pick(c, {}, 6, 320.0F, inf), Keys{});
    EXPECT_EQ(pick(c, {}, 6, 320.0F, 380.0F, {nan, 0, 0}), Keys{});
    // A bad viewpoint or radius empties the whole result, but a candidate with a bad position is
    // dropped alone.
    EXPECT_EQ(pick({at(1, nan), at(2, 3)}, {}), Keys{2});
}

TEST(NightBucket, FollowsTheSun) {
    struct Row {
        float hour;
        int bucket;
    };
    // Hours wrap around the day: -6 is 18 and 30 is 6. Dawn and dusk mirror each other, so 6 and
    // 18 share step 11.
    const Row rows[] = {{12, 0},  {0, 32}, {24, 32},   {6, 11},  {18, 11}, {-6, 11},
                        {30, 11}, {7, 0},  {17.5F, 0}, {19, 32}, {5, 32}};
    for (const Row& row : rows) {
        EXPECT_EQ(cr::night_bucket(row.hour), row.bucket) << row.hour;
    }
    EXPECT_EQ(cr::night_bucket(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(cr::night_bucket(std::numeric_limits<float>::infinity()), 0);
    // 17.5 is still step 0 and 18 is step 11, so a time between them must give a step strictly
    // inside the range.
    const int dusk = cr::night_bucket(17.75F);
    EXPECT_GT(dusk, 0);
    EXPECT_LT(dusk, 32);
}

TEST(CaptureWeights, EndsFixedEqualLinearElseGeometric) {
    const auto black = uniform_map(16, 1, 0, 0, 0);
    const auto bright = uniform_map(16, 1, 4, 4, 4);
    // At either end the weights are fixed, even though one of the maps is black.
    EXPECT_EQ(cr::capture_weights(black, bright, 0), (std::pair{1.0F, 0.0F}));
    EXPECT_EQ(cr::capture_weights(black, bright, 32), (std::pair{0.0F, 1.0F}));
    // Equal means leave nothing to match, so the weights are linear in the step: 8 / 32 = 0.25 for
    // night.
    EXPECT_EQ(cr::capture_weights(black, black, 8), (std::pair{0.75F, 0.25F}));
    EXPECT_EQ(cr::capture_weights(bright, bright, 16), (std::pair{0.5F, 0.5F}));
    // Black by day, 4 at night: the mix's luminance is the geometric mean of 1e-6 and 4.
    const auto [wd, wn] = cr::capture_weights(black, bright, 16);
    // The root is 0.002, which gives night 0.0005 and day 0.9995. The 1e-6 stands in for the black
    // map's zero, which would otherwise pull the geometric mean to zero.
    const double target = std::sqrt(1e-6 * 4.0);
    EXPECT_FLOAT_EQ(wn, static_cast<float>(target / 4.0));
    EXPECT_FLOAT_EQ(wd, static_cast<float>(std::clamp((target - 4.0) / (0.0 - 4.0), 0.0, 1.0)));
    EXPECT_DOUBLE_EQ(cr::mean_luminance(bright), 4.0);
}

// The two day cubes differ in red, 1 against 3, so a mixed red reveals how much each probe
// counted. Both probes share one night cube, and their boxes meet at x = 10.
cr::ReflectionSet irradiance_set() {
    cr::ReflectionSet set;
    set.cubes.push_back({"day", uniform_map(128, 8, 0, 0, 0), uniform_map(16, 1, 1, 2, 3)});
    set.cubes.push_back(
        {"night", uniform_map(128, 8, 0, 0, 0), uniform_map(16, 1, 0.5F, 0.5F, 0.5F)});
    set.cubes.push_back({"far", uniform_map(128, 8, 0, 0, 0), uniform_map(16, 1, 3, 2, 1)});
    set.probes.push_back({"a", {0, 0, 0}, {10, 5, 10}, "day", "night"});
    set.probes.push_back({"b", {20, 0, 0}, {10, 5, 10}, "far", "night"});
    return set;
}

float texel(const std::vector<std::uint8_t>& bytes, std::size_t index, std::size_t channel) {
    const std::size_t at = index * 8 + channel * 2;
    return cr::half_to_float(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
}

TEST(IrradianceVoxels, DistanceWeightedDayAveragesAtNoon) {
    const auto set = irradiance_set();
    auto grid = cr::irradiance_voxels(set, 0, 0);
    ASSERT_TRUE(grid.has_value()) << grid.error();
    ASSERT_EQ(grid->size(), cr::irradiance_bytes);
    // Cell o = 0, k = 0 at x = -7.5, z = -8.333: weights by horizontal distance to each probe.
    const double x = -7.5;
    const double z = (0.5 / 6.0 - 0.5) * 20.0;
    // The 16 added to the squared distance keeps a weight finite at the probe itself. Here the
    // squares with it come to about 141.7 and 841.7, so the nearer probe dominates and red is
    // about 1.29.
    const double wa = 1.0 / (x * x + z * z + 16.0);
    const double wb = 1.0 / ((x - 20.0) * (x - 20.0) + z * z + 16.0);
    const float red = static_cast<float>((1.0 * wa + 3.0 * wb) / (wa + wb));
    for (std::size_t d = 0; d < 6; ++d) {
        for (std::size_t m = 0; m < 3; ++m) {
            // Rows hold 4 texels and slices 6 rows. d selects the slice block by d / 2 and the
            // upper or lower three rows by d % 2: d = 3, m = 2 gives (36 + 5) x 4 = 164. The
            // captures look the same from every direction and the weights ignore height, so all 18
            // texels expect one value.
            const std::size_t index = (((d / 2) * 6 + 0) * 6 + (d % 2) * 3 + m) * 4 + 0;
            // The grid stores halves, so the expected value takes the same rounding before the
            // exact comparison.
            EXPECT_EQ(texel(*grid, index, 0), cr::half_to_float(cr::float_to_half(red)));
            EXPECT_EQ(texel(*grid, index, 3), 1.0F);
        }
    }
}

TEST(IrradianceVoxels, RefusesWhatItCannotRead) {
    struct Row {
        const char* name;
        std::function<void(cr::ReflectionSet&)> mutate;
        std::size_t probe;
        std::uint8_t bucket;
        std::string error;
    };
    // The first row has two faults and shows that the probe index is checked before the step. Two
    // later rows ask for probe 0 but break something that only probe "b" uses, so the whole set
    // must be readable, not just the probe asked for.
    const Row rows[] = {
        {"index equal to the count, bad bucket too", [](cr::ReflectionSet&) {}, 2, 33,
         "unknown irradiance probe"},
        {"bucket 33", [](cr::ReflectionSet&) {}, 0, 33, "invalid irradiance blend"},
        {"missing cube", [](cr::ReflectionSet& s) { s.probes[1].day_cube = "gone"; }, 0, 0,
         "irradiance probe b names a missing cube"},
        {"diffuse of 1 texel",
         [](cr::ReflectionSet& s) { s.cubes[2].diffuse = uniform_map(1, 1, 1, 1, 1); }, 0, 0,
         "irradiance capture is smaller than 2 texels"},
        {"diffuse too short", [](cr::ReflectionSet& s) { s.cubes[1].diffuse.bytes.resize(100); }, 0,
         16, "captured cubemap byte length does not match mip-major RGBA16Float layout"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto set = irradiance_set();
        row.mutate(set);
        auto grid = cr::irradiance_voxels(set, row.probe, row.bucket);
        ASSERT_FALSE(grid.has_value());
        EXPECT_EQ(grid.error(), row.error);
    }
}

}  // namespace
