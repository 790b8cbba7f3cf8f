/*
 * Pins down how asset paths are parsed, cleaned up, resolved against a document and turned back
 * into text. Two tables drive the parser, one of texts that must split into given parts and one of
 * texts that must be refused. The remaining tests cover relative paths, extensions and labels.
 */
#include <gtest/gtest.h>

#include <engine/asset/asset_path.hpp>

namespace engine::asset {
namespace {

struct ParseCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    const char* source;
    const char* path;
    const char* label;
};

class ParsedPaths : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsedPaths, SplitIntoSourcePathAndLabel) {
    const ParseCase& c = GetParam();
    auto parsed = AssetPath::parse(c.text);
    // Stops here on a refusal, since the checks below read the parsed value.
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->source(), c.source);
    EXPECT_EQ(parsed->path(), c.path);
    EXPECT_EQ(parsed->label(), c.label);
}

// In dots_inside the single dot drops out and \"..\" cancels b, so a/./b/../c.png becomes a/c.png.
// Only the first slash-separated part after the hash matters to no one: the nested label keeps its
// slash whole.
INSTANTIATE_TEST_SUITE_P(
    AssetPaths, ParsedPaths,
    ::testing::Values(ParseCase{"plain", "city/tower.glb", "", "city/tower.glb", ""},
                      ParseCase{"label", "city/tower.glb#Scene0", "", "city/tower.glb", "Scene0"},
                      ParseCase{"source", "user-avatar://abc.vrm", "user-avatar", "abc.vrm", ""},
                      ParseCase{"dots_inside", "a/./b/../c.png", "", "a/c.png", ""},
                      ParseCase{"backslashes", "a\\b.png", "", "a/b.png", ""},
                      ParseCase{"nested_label", "m.glb#Mesh0/Primitive1", "", "m.glb",
                                "Mesh0/Primitive1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* text;
};

class RefusedPaths : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPaths, NeverNameAnythingOutsideTheSource) {
    auto parsed = AssetPath::parse(GetParam().text);
    // The message is built only if the check fails, which is when parsed holds a value.
    EXPECT_FALSE(parsed.has_value()) << parsed->to_string();
}

// In parent_later the first \"..\" cancels a and the second would climb out of the root.
// Backslashes count as separators here too, and a/.. is refused because no file name is left.
INSTANTIATE_TEST_SUITE_P(AssetPaths, RefusedPaths,
                         ::testing::Values(RefusedCase{"parent", "../secret.txt"},
                                           RefusedCase{"parent_later", "a/../../secret.txt"},
                                           RefusedCase{"parent_backslash", "a\\..\\..\\x"},
                                           RefusedCase{"absolute", "/etc/passwd"},
                                           RefusedCase{"drive", "C:/Windows/win.ini"},
                                           RefusedCase{"source_parent", "user-avatar://../x"},
                                           RefusedCase{"empty_source", "://x"},
                                           RefusedCase{"no_file", "a/.."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssetPathRelative, DocumentPathsStayInTheirSourceAndRoot) {
    auto doc = AssetPath::parse("user-avatar://models/a/doc.gltf").value();
    EXPECT_EQ(doc.resolve_relative("tex/skin.png").value().to_string(),
              "user-avatar://models/a/tex/skin.png");
    // The document sits in models/a, so two steps up reach the root of the source and a third, as
    // in the next check, leaves it.
    EXPECT_EQ(doc.resolve_relative("../../b.bin").value().to_string(), "user-avatar://b.bin");
    EXPECT_FALSE(doc.resolve_relative("../../../b.bin").has_value());
    EXPECT_FALSE(doc.resolve_relative("/etc/passwd").has_value());
    // A reference inside a document may not switch to another source, even a well-formed one.
    EXPECT_FALSE(doc.resolve_relative("other://x.png").has_value());
    EXPECT_FALSE(doc.resolve_relative("file:///etc/passwd").has_value());
}

TEST(AssetPathText, ExtensionIsLowerCaseAndTextRoundTrips) {
    auto path = AssetPath::parse("user-avatar://Dir/Model.GLB#Scene0").value();
    // Only the extension is lowered; the text keeps its case, so Model.GLB still names the same
    // file where case counts.
    EXPECT_EQ(path.extension(), "glb");
    EXPECT_EQ(path.to_string(), "user-avatar://Dir/Model.GLB#Scene0");
    EXPECT_EQ(path.without_label().to_string(), "user-avatar://Dir/Model.GLB");
    EXPECT_EQ(AssetPath::parse("noext").value().extension(), "");
}

}  // namespace
}  // namespace engine::asset
