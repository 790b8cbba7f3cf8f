/*
 * Checks the loading of clips and avatars by building a real asset folder on disk for each test
 * and running the preload over it. The folder helper writes generated files, and its load gathers
 * the progress lines beside the resulting library or error. Because the lines are kept when
 * loading fails, the tests can tell how far it got as well as why it stopped. The last test goes
 * through the variant that ends the process.
 */
#include "kovali/app/preload.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "kovali/animation_data/clip_table.hpp"
#include "kovali/assetgen/humanoid.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using kovali::animation_data::clip_table;
using kovali::animation_data::ClipGroup;

void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // The files go into subfolders such as "animations" that a fresh scratch folder lacks, and
    // opening a stream for writing creates no directories.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a load reads the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// An asset folder with the movement clips, optionally the vehicle clips and the catalogue, and
// the default avatars.
struct Folder {
    ScratchFolder scratch;
    // Declared after the scratch folder because members are initialised in order of declaration
    // and this one is taken from it.
    const fs::path& root = scratch.path();

    void clip(std::string_view name) {
        write(root / "animations" / (std::string(name) + ".glb"),
              kovali::assetgen::clip_builder(name).glb());
    }
    void clips(ClipGroup group) {
        for (const auto& entry : clip_table) {
            if (entry.group == group)
                clip(entry.name);
        }
    }
    // An empty JSON object is enough: what these tests vary is whether the catalogue exists, not
    // what it holds.
    void catalogue() { write(root / "vehicles/catalog.v1.json", {'{', '}'}); }
    void avatar(std::string_view name) {
        write(root / "vrms" / (std::string(name) + ".vrm"),
              kovali::assetgen::avatar_builder({name, 1.0f, {1, 1, 1}}).glb());
    }
    void avatars() {
        avatar("default_female");
        avatar("default_female1");
    }

    struct Result {
        std::vector<std::string> lines;
        std::expected<kovali::avatar::Library, std::string> library;
    };
    Result load() const {
        std::vector<std::string> lines;
        // The callback appends to the local list while the load runs, so the list may be moved out
        // only after the call has returned.
        auto library =
            kovali::preload::load(root, [&](const std::string& line) { lines.push_back(line); });
        return {std::move(lines), std::move(library)};
    }
};

std::vector<std::string> tags(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    // Keeps the text before the first space, "AVATAR_DATA name=x" giving "AVATAR_DATA"; a line
    // without a space is kept whole.
    for (const auto& line : lines)
        out.push_back(line.substr(0, line.find(' ')));
    return out;
}

// The reason is taken from the standard library's own message for the error code, so the
// comparison does not depend on its wording.
std::string not_found(const std::string& relative) {
    return relative + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message();
}

TEST(Preload, RequiredClipsAndAvatarsInTableOrder) {
    Folder f;
    f.clips(ClipGroup::Movement);
    f.clips(ClipGroup::Vehicle);
    f.catalogue();
    f.avatars();
    const auto result = f.load();
    ASSERT_TRUE(result.library) << result.library.error();
    // Nine movement clips and three vehicle clips make the twelve, so the vehicle clips take
    // indices 9 to 11 and the avatars follow from 12.
    std::vector<std::string> expected(12, "ANIMATION_READY");
    expected.insert(expected.end(), 2, "AVATAR_DATA");
    EXPECT_EQ(tags(result.lines), expected);
    EXPECT_EQ(result.lines[0], "ANIMATION_READY name=\"Idle2\" tracks=16 duration=2.000");
    EXPECT_EQ(result.lines[2], "ANIMATION_READY name=\"Slow Run\" tracks=16 duration=0.700");
    EXPECT_EQ(result.lines[11], "ANIMATION_READY name=\"Hit By Car\" tracks=16 duration=1.600");
    EXPECT_EQ(result.lines[12],
              "AVATAR_DATA name=default_female humanoid_bones=22 spring_groups=1 "
              "spring_joints=3 colliders=1 hips=0.9500");
    const auto& library = *result.library;
    EXPECT_EQ(library.clips.size(), 12u);
    EXPECT_TRUE(library.clips.contains("Walking"));
    EXPECT_EQ(library.avatars.size(), 2u);
    EXPECT_EQ(library.paths,
              (std::vector<std::string>{"vrms/default_female.vrm", "vrms/default_female1.vrm"}));
    EXPECT_TRUE(library.index.empty());
}

TEST(Preload, VehicleClipsAreOptionalOnlyWithoutTheCatalogue) {
    Folder f;
    f.clips(ClipGroup::Movement);
    f.avatars();
    const auto without = f.load();
    ASSERT_TRUE(without.library) << without.library.error();
    EXPECT_EQ(without.lines.size(), 9u + 2u);

    // Same folder, one file more: the catalogue alone turns the absent vehicle clips into an
    // error, raised after the nine movement clips were reported.
    f.catalogue();
    const auto with = f.load();
    ASSERT_FALSE(with.library);
    EXPECT_EQ(with.library.error(), not_found("animations/Entering Car.glb"));
    EXPECT_EQ(with.lines.size(), 9u);
}

TEST(Preload, MissingWalkingFailsAfterTheClipsBeforeIt) {
    Folder f;
    f.clips(ClipGroup::Movement);
    f.avatars();
    fs::remove(f.root / "animations/Walking.glb");
    const auto result = f.load();
    ASSERT_FALSE(result.library);
    EXPECT_EQ(result.library.error(), not_found("animations/Walking.glb"));
    EXPECT_EQ(
        result.lines,
        (std::vector<std::string>{"ANIMATION_READY name=\"Idle2\" tracks=16 duration=2.000"}));
}

TEST(Preload, AnOptionalClipThatExistsMustDecode) {
    Folder f;
    f.clip("Waving 2");
    write(f.root / "animations/Shrugging.glb", {'n', 'o', 'p', 'e'});
    f.clips(ClipGroup::Movement);
    f.avatars();
    const auto result = f.load();
    ASSERT_FALSE(result.library);
    EXPECT_TRUE(result.library.error().starts_with("animations/Shrugging.glb: "))
        << result.library.error();
    // Nine movement clips are present, yet one line is reported: the broken optional file stops
    // the load in its place in the table, not at the end.
    EXPECT_EQ(result.lines.size(), 1u);
}

TEST(Preload, MissingSecondAvatarFailsAfterTheFirst) {
    Folder f;
    f.clips(ClipGroup::Movement);
    f.avatar("default_female");
    const auto result = f.load();
    ASSERT_FALSE(result.library);
    EXPECT_EQ(result.library.error(), not_found("vrms/default_female1.vrm"));
    ASSERT_EQ(result.lines.size(), 10u);
    EXPECT_TRUE(result.lines.back().starts_with("AVATAR_DATA name=default_female "));
}

TEST(PreloadDeathTest, FailureEndsTheProcessWithCodeTwo) {
    Folder f;
    f.avatars();
    // The statement runs in a child process, and the pattern is matched against its standard
    // error. No clip was written, so the first required one is the one named.
    EXPECT_EXIT(kovali::preload::load_or_exit(f.root), testing::ExitedWithCode(2),
                "^Animation loading failed: animations/Idle2.glb: No such file or directory\n$");
}

}  // namespace
