// The strict reader applied to the six documents: round trips and the refusals every
// document shares.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "fixtures.hpp"

namespace {

using namespace kovali::world_contract;

// Changes only the first match. A missing pattern fails the test rather than leaving the case to
// run on unedited text unnoticed. ASSERT_NE needs a function returning void, which is why the edit
// is separate from with().
void replace_once(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Writes each fixture with to_json and expects the reader to give back an equal object, so a field
// lost or altered on either side shows up here.
TEST(DocumentReading, EveryDocumentRoundTrips) {
    auto catalog = fixtures::catalog();
    EXPECT_EQ(AssetCatalog::read(fixtures::to_json(catalog)), catalog);
    auto manifest = fixtures::manifest();
    EXPECT_EQ(CityManifest::read(fixtures::to_json(manifest)), manifest);
    // Covers both forms of the optional light: the road and tower write null, the lamp writes an
    // object.
    auto shown = fixtures::presentation();
    EXPECT_EQ(presentation::CityPresentation::read(fixtures::to_json(shown)), shown);
    auto world = fixtures::atlas_3x3();
    EXPECT_EQ(regions::WorldAtlas::read(fixtures::to_json(world.atlas)), world.atlas);
    auto chunk = world.chunks.at("c_0_0");
    // Reads the stored body rather than a fresh dump, so the text that the atlas fixture sealed is
    // itself shown to match its chunk.
    EXPECT_EQ(regions::WorldChunk::read(world.bodies.at("c_0_0")), chunk);
    auto cars = fixtures::vehicles();
    EXPECT_EQ(vehicles::VehicleCatalog::read(fixtures::to_json(cars)), cars);
}

// Each case edits the JSON of one valid document and expects a reader error containing a text.
struct ReadCase {
    const char* label;
    // A function, not a string, so the document is built and edited while the test runs, where a
    // pattern that is not found can be reported against that case.
    std::function<std::string()> text;
    std::function<std::string(const std::string&)> read;  // the error text, or "" on success
    // Part of the expected error; empty means the text must be read without error.
    std::string error_part;
};

// Hides the document type behind one signature so that a single table can hold cases for different
// readers. Success becomes an empty string, which the test then tells apart from an error text.
template <class T>
std::function<std::string(const std::string&)> reader() {
    return [](const std::string& text) -> std::string {
        auto out = T::read(text);
        return out ? std::string() : out.error();
    };
}

std::string catalog_text() {
    return fixtures::to_json(fixtures::catalog());
}
std::string manifest_text() {
    return fixtures::to_json(fixtures::manifest());
}
// Takes the text by value and edits that copy. If the pattern is missing, the assertion only
// leaves replace_once, so the unchanged text is still returned, with the failure already recorded.
std::string with(std::string text, std::string_view from, std::string_view to) {
    replace_once(text, from, to);
    return text;
}

const auto kCatalog = reader<AssetCatalog>();
const auto kManifest = reader<CityManifest>();
const auto kPresentation = reader<presentation::CityPresentation>();
const auto kVehicles = reader<vehicles::VehicleCatalog>();
const auto kChunk = reader<regions::WorldChunk>();

class DocumentRead : public testing::TestWithParam<ReadCase> {};

// Only reading is tested here; validate is not called, so a document that reads well may still
// hold values that validation would refuse.
TEST_P(DocumentRead, GivesTheReaderError) {
    std::string error = GetParam().read(GetParam().text());
    if (GetParam().error_part.empty()) {
        // Comparing with "" instead of testing for emptiness prints the unexpected error when the
        // case fails.
        EXPECT_EQ(error, "");
    } else {
        EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
        // Every refusal must also say where in the text it happened, whatever its cause.
        EXPECT_NE(error.find(" at line "), std::string::npos) << error;
    }
}

// The search patterns must match the fixtures' compact output exactly: no spaces, keys in written
// order, and whole floats printed as 4.0. Labels become test names, so they must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentRead,
    testing::Values(
        ReadCase{"duplicate_key",
                 [] { return with(catalog_text(), R"("id":"lamp")", R"("id":"lamp","id":"x")"); },
                 kCatalog, "duplicate field `id`"},
        ReadCase{"extra_key",
                 [] { return with(catalog_text(), R"("id":"lamp")", R"("id":"lamp","tag":1)"); },
                 kCatalog, "unknown field `tag`, expected one of `id`, `glb`, `size`, `colliders`"},
        ReadCase{"missing_schema_version",
                 [] { return with(catalog_text(), R"("schema_version":1,)", ""); }, kCatalog,
                 "missing field `schema_version`"},
        ReadCase{"trailing_garbage", [] { return catalog_text() + " \n x"; }, kCatalog,
                 "trailing characters"},
        ReadCase{"trailing_whitespace", [] { return catalog_text() + " \r\n\t "; }, kCatalog, ""},
        ReadCase{"byte_order_mark", [] { return "\xEF\xBB\xBF" + catalog_text(); }, kCatalog,
                 "byte order mark"},
        ReadCase{
            "vector_of_two",
            [] { return with(catalog_text(), R"("size":[0.5,4.0,0.5])", R"("size":[0.5,4.0])"); },
            kCatalog, "invalid length 2, expected an array of length 3"},
        ReadCase{"vector_of_four",
                 [] {
                     // The pattern is the lamp's size, whose values are exact in binary and so
                     // print short. One element too many is refused just like one too few.
                     return with(catalog_text(), R"("size":[0.5,4.0,0.5])",
                                 R"("size":[0.5,4.0,0.5,1])");
                 },
                 kCatalog, "invalid length 4, expected an array of length 3"},
        ReadCase{
            "integer_literal_for_float",
            [] { return with(catalog_text(), R"("module_grid_m":4.0)", R"("module_grid_m":4)"); },
            kCatalog, ""},
        ReadCase{
            "float_as_text",
            [] { return with(catalog_text(), R"("module_grid_m":4.0)", R"("module_grid_m":"4")"); },
            kCatalog, "invalid type: string \"4\", expected f32"},
        ReadCase{
            "u8_fraction",
            [] { return with(manifest_text(), R"("yaw_quarters":3)", R"("yaw_quarters":1.5)"); },
            kManifest, "invalid type: floating point `1.5`, expected u8"},
        ReadCase{
            "u8_too_large",
            [] { return with(manifest_text(), R"("yaw_quarters":3)", R"("yaw_quarters":256)"); },
            kManifest, "invalid value: integer `256`, expected u8"},
        ReadCase{
            "u8_negative",
            [] { return with(manifest_text(), R"("yaw_quarters":3)", R"("yaw_quarters":-1)"); },
            kManifest, "invalid value: integer `-1`, expected u8"},
        ReadCase{"u32_exponent",
                 [] {
                     // 1e0 equals 1, but the exponent makes it a floating point literal, and an
                     // integer field goes by the literal's form, not its value.
                     return with(manifest_text(), R"("schema_version":1)",
                                 R"("schema_version":1e0)");
                 },
                 kManifest, "invalid type: floating point `1e0`, expected u32"},
        ReadCase{"u32_too_large",
                 [] { return with(manifest_text(), R"("id":1000000)", R"("id":4294967296)"); },
                 kManifest, "invalid value: integer `4294967296`, expected u32"},
        ReadCase{
            "record_as_array",
            [] {
                // The array holds the same four values in field order. Records are accepted only
                // as objects with named keys, so this positional form is refused.
                return with(
                    manifest_text(),
                    R"({"id":1000000,"asset_id":"road-a","translation":[0.0,0.0,0.0],"yaw_quarters":0})",
                    R"([1000000,"road-a",[0,0,0],0])");
            },
            kManifest, "invalid type: sequence, expected struct Placement"},
        ReadCase{"deep_nesting",
                 [] {
                     // The brackets balance and the comma keeps the first real placement a
                     // separate element, so the text is still well-formed JSON. An array in place
                     // of a placement would normally be a type error, as in the case above; here
                     // the depth limit has to be reported instead.
                     return with(
                         manifest_text(), R"("placements":[)",
                         R"("placements":[)" + std::string(200, '[') + std::string(200, ']') + ",");
                 },
                 kManifest, "nesting deeper than 127 levels"},
        ReadCase{"light_null_is_no_light",
                 [] { return fixtures::to_json(fixtures::presentation()); }, kPresentation, ""},
        ReadCase{"light_missing_is_no_light",
                 [] {
                     // Removes the first null light, the road's. A missing optional field reads
                     // like null, while a missing required one such as schema_version is an error.
                     return with(fixtures::to_json(fixtures::presentation()), R"("light":null,)",
                                 "");
                 },
                 kPresentation, ""},
        ReadCase{"district_center_of_three",
                 [] {
                     // Matches the centre district, since the harbour's centre starts with -250.0.
                     // Ground points hold x and z only, so three numbers are refused.
                     return with(fixtures::to_json(fixtures::presentation()),
                                 R"("center":[0.0,0.0])", R"("center":[0.0,0.0,0.0])");
                 },
                 kPresentation, "invalid length 3, expected an array of length 2"},
        ReadCase{"vehicle_size_of_two",
                 [] {
                     // The fixture's floats are widened to double before printing, so 1.9f appears
                     // as 1.899999976158142 and the pattern has to carry those digits.
                     return with(fixtures::to_json(fixtures::vehicles()),
                                 R"("size":[1.899999976158142,1.5,4.599999904632568])",
                                 R"("size":[1.9,1.5])");
                 },
                 kVehicles, "invalid length 2, expected an array of length 3"},
        ReadCase{"chunk_key_fraction",
                 [] {
                     // Even a whole value written with a decimal point is refused for an integer.
                     // The edited body no longer fits the digest in the atlas, which has no effect
                     // here because the reader is given only the text.
                     return with(fixtures::atlas_3x3().bodies.at("c_1_1"), R"("key":{"x":1,)",
                                 R"("key":{"x":1.0,)");
                 },
                 kChunk, "invalid type: floating point `1.0`, expected i32"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

// Splits the work between reader and validator: 1e39 is above the largest float, about 3.4e38, yet
// reading succeeds with infinity and validation refuses it with the ordinary ground sentence.
TEST(DocumentReading, FloatBeyondRangeIsReadAsInfinityForTheValidator) {
    std::string text = with(manifest_text(), R"("ground_size":500.0)", R"("ground_size":1e39)");
    auto manifest = CityManifest::read(text);
    // Stops here if reading failed, since the lines below dereference the result.
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_TRUE(std::isinf(manifest->ground_size));
    EXPECT_EQ(manifest->validate(fixtures::catalog()).error(), "Invalid ground half-size");
}

}  // namespace
