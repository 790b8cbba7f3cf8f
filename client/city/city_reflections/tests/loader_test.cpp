// Loading the optional capture set: absent, loaded, and one fault per row with its message, in
// the order the checks run.
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "capture_folder.hpp"
#include "kovali/city/captures.hpp"

namespace {

using capture_folder::CaptureFolder;
using nlohmann::ordered_json;
namespace cr = kovali::city_reflections;

// Runs load_optional on folders written by CaptureFolder and checks three outcomes: a loaded set,
// an absent one, and an error text. load_error writes the manifest itself, so a test must finish
// its changes before calling it; it turns the outcome into one string, with "loaded" standing for
// a result that holds no error. Tests that need a manifest the JSON member cannot express write
// the text or a link themselves and call the loader directly. The closing tests call validate_map,
// mip_faces and valid_id without a folder.
std::string load_error(CaptureFolder& folder) {
    folder.write_manifest();
    auto result = cr::load_optional(folder.root());
    if (result) {
        return "loaded";
    }
    return result.error();
}

TEST(ReflectionLoad, WithoutManifestOrCityFolderTheCapturesAreAbsent) {
    CaptureFolder folder;
    // The map files exist at this point but no manifest does. That is a success holding an empty
    // optional, which callers can tell apart from a fault.
    auto none = cr::load_optional(folder.root());
    ASSERT_TRUE(none.has_value()) << none.error();
    EXPECT_FALSE(none->has_value());
    auto no_city = cr::load_optional(folder.outside() / "missing");
    ASSERT_TRUE(no_city.has_value()) << no_city.error();
    EXPECT_FALSE(no_city->has_value());
}

TEST(ReflectionLoad, ADirectoryInPlaceOfTheManifestIsAnError) {
    CaptureFolder folder;
    // The manifest path exists here, so this is not the absent case, and the fault comes from the
    // file reading step rather than the JSON parser.
    std::filesystem::create_directories(folder.root() / cr::manifest_path);
    auto result = cr::load_optional(folder.root());
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().ends_with(" exceeds reflection file budget")) << result.error();
}

TEST(ReflectionLoad, AValidSetLoadsWholeInManifestOrder) {
    CaptureFolder folder;
    // Unknown keys are skipped both at the top level and inside a map record.
    folder.manifest["unknown"] = {{"nested", 1}};
    folder.manifest["cubes"][0]["specular"]["note"] = "skipped";
    // A record may be written as an array of its values.
    folder.manifest["cubes"][1]["diffuse"] = {"reflections/night_diffuse.rgba16f", 16, 1};
    folder.manifest["probes"].push_back(
        CaptureFolder::probe("day"));  // a probe may share a cube id
    folder.write_manifest();
    auto result = cr::load_optional(folder.root());
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_TRUE(result->has_value());
    // The first star unwraps the expected, the second the optional; both were asserted above.
    const cr::ReflectionSet& set = **result;
    ASSERT_EQ(set.cubes.size(), 2U);
    EXPECT_EQ(set.cubes[0].id, "day");
    EXPECT_EQ(set.cubes[1].id, "night");
    EXPECT_EQ(set.cubes[0].specular.bytes.size(), capture_folder::specular_128);
    // Size and mip count are carried over from the manifest next to the bytes, so later code can
    // work out the layout without the file.
    EXPECT_EQ(set.cubes[0].specular.size, 128U);
    EXPECT_EQ(set.cubes[0].specular.mip_levels, 8U);
    EXPECT_EQ(set.cubes[1].diffuse.bytes.size(), capture_folder::diffuse_16);
    ASSERT_EQ(set.probes.size(), 2U);
    EXPECT_EQ(set.probes[0].id, "street");
    EXPECT_EQ(set.probes[0].center, (std::array<float, 3>{10.0F, 2.0F, -5.0F}));
    EXPECT_EQ(set.probes[1].id, "day");
}

TEST(ReflectionLoad, EachFaultGivesItsMessage) {
    struct Row {
        const char* name;
        std::function<void(CaptureFolder&)> mutate;
        std::string message;  // a '*' at either end matches any text there
    };
    const std::string header = "unsupported or oversized city reflection manifest";
    const std::string cube_ids = "reflection cube IDs must be unique";
    const std::string probe_ref = "invalid reflection probe ID or cube reference";
    const std::string bounds = "invalid reflection probe bounds";
    const std::string relative = "reflection map path must stay relative to city assets";
    const std::string dims = "reflection map dimensions violate schema v1";
    // The helpers return closures that copy their argument, because the closure is stored in a row
    // and runs long after the helper has returned.
    const auto set_path = [](std::string p) {
        return [p](CaptureFolder& f) { f.manifest["cubes"][0]["specular"]["path"] = p; };
    };
    const auto half_extent = [](double v) {
        return [v](CaptureFolder& f) { f.manifest["probes"][0]["half_extents"][1] = v; };
    };
    const auto center = [](double v) {
        return [v](CaptureFolder& f) { f.manifest["probes"][0]["center"][0] = v; };
    };
    // A row changes one thing unless its name speaks of order; those rows plant two faults and
    // expect the message of the one found first. Numbers sit just past a limit where there is one:
    // 33 cubes, 65 probes, 97 id bytes, and 249 + 8 = 257 path bytes.
    const Row rows[] = {
        {"empty cubes", [](CaptureFolder& f) { f.manifest["cubes"] = ordered_json::array(); },
         header},
        {"empty probes", [](CaptureFolder& f) { f.manifest["probes"] = ordered_json::array(); },
         header},
        {"33 cubes",
         [](CaptureFolder& f) {
             // None of these 33 cubes has files, and the probe's "day" and "night" are gone from
             // the list. The header message still wins, so the count is checked before references
             // and map files.
             f.manifest["cubes"] = ordered_json::array();
             for (int i = 0; i < 33; ++i)
                 f.manifest["cubes"].push_back(CaptureFolder::cube("c" + std::to_string(i)));
         },
         header},
        {"65 probes",
         [](CaptureFolder& f) {
             // 64 more on top of "street" make 65.
             for (int i = 0; i < 64; ++i)
                 f.manifest["probes"].push_back(CaptureFolder::probe("p" + std::to_string(i)));
         },
         header},
        {"schema 2", [](CaptureFolder& f) { f.manifest["schema_version"] = 2; }, header},
        {"world id with a space", [](CaptureFolder& f) { f.manifest["world_id"] = "mvp-city "; },
         header},
        {"no probes key", [](CaptureFolder& f) { f.manifest.erase("probes"); },
         "invalid reflection manifest: *"},
        {"fractional schema", [](CaptureFolder& f) { f.manifest["schema_version"] = 1.5; },
         "invalid reflection manifest: *"},
        {"two cubes named alike", [](CaptureFolder& f) { f.manifest["cubes"][1]["id"] = "day"; },
         cube_ids},
        {"cube id of 97 bytes",
         [](CaptureFolder& f) { f.manifest["cubes"][0]["id"] = std::string(97, 'a'); }, cube_ids},
        {"cube id with a tab", [](CaptureFolder& f) { f.manifest["cubes"][0]["id"] = "da\ty"; },
         cube_ids},
        {"two probes named alike",
         [](CaptureFolder& f) { f.manifest["probes"].push_back(CaptureFolder::probe("street")); },
         probe_ref},
        {"night cube unknown",
         [](CaptureFolder& f) { f.manifest["probes"][0]["night_cube"] = "dusk"; }, probe_ref},
        {"half extent 0.09", half_extent(0.09), bounds},
        {"half extent 5000.5", half_extent(5000.5), bounds},
        {"center 100001", center(100001.0), bounds},
        {"center 1e39 (beyond a float)", center(1e39), bounds},
        {"bad bounds before a bad reference",
         [](CaptureFolder& f) {
             // Probe 0 has a bad extent and probe 1 an unknown cube. Getting the bounds message
             // means that probe 0 is checked in full before the references of probe 1 are looked
             // at.
             f.manifest["probes"][0]["half_extents"][0] = 0.0;
             f.manifest["probes"].push_back(CaptureFolder::probe("second"));
             f.manifest["probes"][1]["day_cube"] = "nowhere";
         },
         bounds},
        {"specular 512", [](CaptureFolder& f) { f.manifest["cubes"][0]["specular"]["size"] = 512; },
         "unsupported specular capture size"},
        {"specular 128 with 9 mips",
         [](CaptureFolder& f) { f.manifest["cubes"][0]["specular"]["mip_levels"] = 9; },
         "unsupported specular capture size"},
        {"diffuse with 2 mips",
         [](CaptureFolder& f) { f.manifest["cubes"][0]["diffuse"]["mip_levels"] = 2; }, dims},
        {"diffuse of 32 px",
         [](CaptureFolder& f) { f.manifest["cubes"][0]["diffuse"]["size"] = 32; }, dims},
        {"parent component", set_path("reflections/../day.rgba16f"), relative},
        {"leading dot", set_path("./reflections/day.rgba16f"), relative},
        {"leading slash", set_path("/reflections/day.rgba16f"), relative},
        {"backslash", set_path("reflections\\day.rgba16f"), relative},
        {"drive letter", set_path("C:reflections/day.rgba16f"), relative},
        {"capital suffix", set_path("reflections/day.RGBA16F"), relative},
        {"257 bytes", set_path(std::string(249, 'a') + ".rgba16f"), relative},
        {"no such file", set_path("reflections/none.rgba16f"), "reflections/none.rgba16f: *"},
        {"one byte short",
         [](CaptureFolder& f) {
             // A short file is read without complaint and fails later, when its length is compared
             // with the layout. One byte too many already fails in the read, so the two cases give
             // different messages.
             f.file("reflections/day.rgba16f", capture_folder::specular_128 - 1);
         },
         "captured cubemap byte length does not match mip-major RGBA16Float layout"},
        {"one byte long",
         [](CaptureFolder& f) {
             f.file("reflections/day.rgba16f", capture_folder::specular_128 + 1);
         },
         "* exceeds reflection file budget"},
        {"first cube's fault before the second's",
         [](CaptureFolder& f) {
             // The fault in the first cube shows up only on opening a file, while the one in the
             // second is visible in the manifest. The first is still reported, so a cube's maps
             // are read before the next cube's sizes are checked.
             f.manifest["cubes"][0]["diffuse"]["path"] = "reflections/gone.rgba16f";
             f.manifest["cubes"][1]["specular"]["size"] = 64;
         },
         "reflections/gone.rgba16f: *"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh folder for each row keeps one row's changes to files and manifest out of the
        // next.
        CaptureFolder folder;
        row.mutate(folder);
        const std::string error = load_error(folder);
        if (row.message.starts_with('*')) {
            EXPECT_TRUE(error.ends_with(row.message.substr(1))) << error;
            // The pattern's length still includes its star, so the open part must be at least two
            // characters long. In the branch below the star is cut off first, and one character is
            // enough.
            EXPECT_GT(error.size(), row.message.size()) << error;
        } else if (row.message.ends_with('*')) {
            const std::string fixed = row.message.substr(0, row.message.size() - 1);
            EXPECT_TRUE(error.starts_with(fixed)) << error;
            EXPECT_GT(error.size(), fixed.size()) << error;
        } else {
            EXPECT_EQ(error, row.message);
        }
    }
}

TEST(ReflectionLoad, AKeyGivenTwiceIsAParseFault) {
    CaptureFolder folder;
    // The JSON object cannot hold one key twice, so the repeat is spliced into the text right
    // after the opening brace. Both copies have the same value: repetition alone is refused, not a
    // conflict.
    std::string text = folder.manifest.dump();
    text.insert(1, "\"world_id\":\"mvp-city\",");
    folder.write_manifest_text(text);
    auto result = cr::load_optional(folder.root());
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("invalid reflection manifest: ")) << result.error();
}

TEST(ReflectionLoad, PathsWithDoubledSlashesOrAMiddleDotPassTheTextCheck) {
    // The text check refuses a leading "./" and a ".." component, as the table above shows, but
    // lets these two spellings through. Both resolve to the existing day map, so the load
    // succeeds.
    for (const char* path : {"reflections//day.rgba16f", "reflections/./day.rgba16f"}) {
        SCOPED_TRACE(path);
        CaptureFolder folder;
        folder.manifest["cubes"][0]["specular"]["path"] = path;
        EXPECT_EQ(load_error(folder), "loaded");
    }
}

TEST(ReflectionLoad, HalfExtentsAndCentresAtTheirLimitsLoad) {
    CaptureFolder folder;
    // The limits are inclusive: 0.1 and 5000 for half extents, 100000 of either sign for a centre.
    // The table above has values just beyond them.
    folder.manifest["probes"][0]["half_extents"] = {0.1, 5000.0, 0.1};
    folder.manifest["probes"][0]["center"] = {100000.0, -100000.0, 0.0};
    EXPECT_EQ(load_error(folder), "loaded");
}

TEST(ReflectionLoad, LinksLeavingTheCityFolderAreRefused) {
    CaptureFolder folder;
    {
        // The target has exactly the length a 128 px, 8 mip map needs, so its location is the one
        // thing wrong with it.
        std::ofstream(folder.outside() / "outside.rgba16f", std::ios::binary)
            .write(std::string(capture_folder::specular_128, '\0').data(),
                   static_cast<std::streamsize>(capture_folder::specular_128));
    }
    // The link's own path is relative and inside the city folder, so it passes the text check; the
    // refusal depends on where the link leads.
    std::filesystem::create_symlink(folder.outside() / "outside.rgba16f",
                                    folder.root() / "reflections/link.rgba16f");
    folder.manifest["cubes"][0]["specular"]["path"] = "reflections/link.rgba16f";
    EXPECT_EQ(load_error(folder), "reflection map escapes the city asset directory");

    // A second folder, on which write_manifest is never called, leaves the manifest path free for
    // a link. The linked text is a valid manifest, so again the location alone is at fault.
    CaptureFolder manifest_outside;
    {
        std::ofstream(manifest_outside.outside() / "elsewhere.json")
            << manifest_outside.manifest.dump();
    }
    std::filesystem::create_symlink(manifest_outside.outside() / "elsewhere.json",
                                    manifest_outside.root() / cr::manifest_path);
    auto result = cr::load_optional(manifest_outside.root());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "reflection manifest escapes the city asset directory");
}

TEST(ReflectionLoad, AnOversizedManifestIsRefusedUnread) {
    CaptureFolder folder;
    // One byte over the limit. Blanks alone are not JSON, so a loader that parsed first would
    // report an invalid manifest; the budget message shows that the size check comes first.
    folder.write_manifest_text(std::string(cr::manifest_limit + 1, ' '));
    auto result = cr::load_optional(folder.root());
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().ends_with("manifest.v1.json exceeds reflection file budget"))
        << result.error();
}

TEST(ReflectionMaps, TexelValuesMustBeFiniteAndNotNegative) {
    struct Row {
        const char* name;
        std::uint16_t half;
        bool passes;
    };
    // The check goes by value, not by sign bit: 0x8000 is minus zero and passes, while 0x8001, the
    // next value below it, fails.
    const Row rows[] = {
        {"zero", 0x0000, true},
        {"negative zero", 0x8000, true},
        {"one", 0x3C00, true},
        {"alpha -1", 0xBC00, false},
        {"infinity", 0x7C00, false},
        {"not a number", 0x7E00, false},
        {"smallest negative", 0x8001, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cr::CapturedMap map{std::vector<std::uint8_t>(capture_folder::diffuse_16, 0), 16, 1};
        // Texel 100 starts at byte 800 and its alpha is the fourth half, so the value goes to
        // bytes 806 and 807. The other texels stay zero, so the result hangs on this half, and a
        // check that skipped alpha would miss it.
        const std::size_t alpha = 6 + 8 * 100;
        map.bytes[alpha] = static_cast<std::uint8_t>(row.half & 0xFF);
        map.bytes[alpha + 1] = static_cast<std::uint8_t>(row.half >> 8);
        auto valid = cr::validate_map(map);
        EXPECT_EQ(valid.has_value(), row.passes);
        if (!row.passes) {
            EXPECT_EQ(valid.error(), "captured radiance must be finite and nonnegative");
        }
    }
}

TEST(ReflectionMaps, LayoutIsMipMajorAndBounded) {
    auto faces = cr::mip_faces(128, 8);
    ASSERT_TRUE(faces.has_value());
    // Eight levels of six faces.
    ASSERT_EQ(faces->size(), 48U);
    // A 128 px face takes 128 x 128 x 8 = 131072 bytes.
    EXPECT_EQ(faces->front(), (cr::FaceRegion{0, 131072, 0, 0, 128}));
    // All six faces of a level come before the next level, so entry 6 is face 0 of mip 1. It
    // starts at 6 x 131072 = 786432 and is 64 x 64 x 8 = 32768 bytes long.
    EXPECT_EQ((*faces)[6], (cr::FaceRegion{786432, 819200, 1, 0, 64}));
    EXPECT_EQ(faces->back().end, capture_folder::specular_128);
    EXPECT_EQ(cr::mip_faces(256, 9)->back().end, 4194288U);
    EXPECT_EQ(cr::mip_faces(16, 1)->back().end, capture_folder::diffuse_16);
    EXPECT_EQ(cr::mip_faces(1, 1)->back().end, 48U);
    // In turn: too large, not a power of two, no size, no levels, and one level more than the five
    // (16, 8, 4, 2, 1) that a 16 px face can have.
    for (const auto& [size, mips] :
         {std::pair{512U, 1U}, {96U, 1U}, {0U, 1U}, {16U, 0U}, {16U, 6U}}) {
        SCOPED_TRACE(size);
        auto refused = cr::mip_faces(size, mips);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "invalid bounded cubemap dimensions");
    }
}

TEST(ReflectionIds, AreShortUtf8WithoutControlCharacters) {
    EXPECT_TRUE(cr::valid_id("plaza day/east 1"));
    EXPECT_TRUE(cr::valid_id(std::string(96, 'x')));
    // An accented letter in two bytes is accepted, so ids are not limited to ASCII. The limit of
    // 96 counts inclusively.
    EXPECT_TRUE(cr::valid_id("caf\xC3\xA9"));
    EXPECT_FALSE(cr::valid_id(""));
    EXPECT_FALSE(cr::valid_id(std::string(97, 'x')));
    EXPECT_FALSE(cr::valid_id("a\nb"));
    EXPECT_FALSE(cr::valid_id("a\x7F"));
    // A control character encoded in two bytes: valid UTF-8, yet refused like the single-byte ones
    // above.
    EXPECT_FALSE(cr::valid_id("a\xC2\x85"));  // U+0085
    EXPECT_FALSE(cr::valid_id("a\xC3"));      // cut UTF-8
}

}  // namespace
