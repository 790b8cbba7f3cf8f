// Accessors, skins, primitives with their budgets, and the decoded geometry.
#include <cstring>
#include <limits>
#include <string>

#include "contract_cases.hpp"

namespace kovali::avatar_contract {
namespace {

using avatar_testing::f32;
using avatar_testing::u16;

// Accessor indices of the minimal avatar.
constexpr int positions = 0;
// These numbers must follow the order in which minimal_avatar() adds its accessors; a change there
// silently redirects the cases below.
constexpr int indices = 1;
// Holds float VEC4 data for three vertices, so components 0 to 11 exist. InfinityInWeights writes
// the last one, and PositionsVec4 relies on the type being VEC4.
constexpr int weights = 3;
constexpr int morph = 4;

// Overwrites one float of an accessor's data in the BIN chunk.
void put_float(AvatarBuilder& a, int accessor, int component, float value) {
    // The lookup goes from accessor to buffer view and then to the BIN data. The view must have a
    // byteOffset, since a const lookup cannot create a missing key.
    const Json& view = a.document["bufferViews"][a.accessors()[accessor]["bufferView"].get<int>()];
    // The accessor's own byteOffset and any stride are ignored: component 5 is 20 bytes after the
    // start of the view, even when a case has moved the accessor.
    std::memcpy(&a.bin[view["byteOffset"].get<std::size_t>() + 4 * component], &value, 4);
}

// An unused float accessor over the data of `view`.
void add_float_accessor(AvatarBuilder& a, int view, std::uint64_t count) {
    a.add_accessor(view, f32, "SCALAR", count);
}

// In glTF an accessor without a buffer view stands for zeros, so it can declare a large count with
// no BIN data. The budget cases use this to reach their limits with a small file.
Json no_view_accessor(std::uint64_t component_type, std::string_view type, std::uint64_t count) {
    return {{"componentType", component_type}, {"type", type}, {"count", count}};
}

// Adds a primitive to a second mesh, outside the expression bound to the first one.
void add_primitive(AvatarBuilder& a, Json primitive) {
    // The first call creates mesh 1 and later calls append to it. In mesh 0 a primitive without
    // targets would fail first with "Invalid expression target".
    if (a.document["meshes"].size() < 2) {
        a.document["meshes"].push_back({{"primitives", Json::array()}});
    }
    a.document["meshes"][1]["primitives"].push_back(std::move(primitive));
}

void drop_geometry(AvatarBuilder& a) {
    for (const char* key : {"accessors", "meshes", "skins"})
        a.document.erase(key);
    // Node 16 and the expression groups refer to the erased arrays. Clearing those references
    // leaves the missing arrays as the thing to report.
    a.nodes()[16].erase("mesh");
    a.nodes()[16].erase("skin");
    a.vrm()["blendShapeMaster"]["blendShapeGroups"] = Json::array();
}

// Where a case breaks several rules its message also fixes the order of the checks, so moving a
// check in the validator can change a verdict here.
const ContractCase geometry_cases[] = {
    edit("NoAccessors", drop_geometry, "Missing mesh accessors"),
    edit(
        "AccessorCountMissing", [](AvatarBuilder& a) { a.accessors()[weights].erase("count"); },
        "Invalid glTF references or mesh data"),
    edit(
        "Accessor300000",
        [](AvatarBuilder& a) { a.accessors().push_back(no_view_accessor(f32, "VEC3", 300'000)); },
        ""),
    edit(
        "Accessor300001",
        [](AvatarBuilder& a) { a.accessors().push_back(no_view_accessor(f32, "VEC3", 300'001)); },
        "Oversized or sparse mesh accessor"),
    edit(
        "SparseAccessor",
        [](AvatarBuilder& a) {
            a.accessors()[weights]["sparse"] = {
                {"count", 1},
                {"indices", {{"bufferView", 1}, {"componentType", u16}}},
                {"values", {{"bufferView", 0}}}};
        },
        "Oversized or sparse mesh accessor"),
    edit(
        "NaNInUnusedAccessor",
        [](AvatarBuilder& a) {
            add_float_accessor(a, 3, 12);
            put_float(a, weights, 5, std::numeric_limits<float>::quiet_NaN());
        },
        "Non-finite avatar numeric data"),
    edit(
        "InfinityInWeights",
        [](AvatarBuilder& a) { put_float(a, weights, 11, std::numeric_limits<float>::infinity()); },
        "Non-finite avatar numeric data"),
    edit(
        "FloatReadOutsideBin",
        [](AvatarBuilder& a) { a.accessors()[weights]["byteOffset"] = 1'000'000; },
        "Invalid numeric accessor"),
    // The float scan runs first: only finite values reach the view bound.
    edit(
        "FloatPastViewInsideBin",
        [](AvatarBuilder& a) { a.accessors()[weights]["byteOffset"] = 4; },
        "Accessor extends beyond its buffer view"),
    edit(
        "NaNPastViewInsideBin",
        [](AvatarBuilder& a) {
            // Moving the start by 4 makes the last read end 4 bytes beyond the view.
            // FloatPastViewInsideBin gets the bounds message for that; the NaN added here must win
            // over it.
            a.accessors()[weights]["byteOffset"] = 4;
            put_float(a, morph, 0, std::numeric_limits<float>::quiet_NaN());
        },
        "Non-finite avatar numeric data"),
    edit(
        "StrideSmallerThanElement",
        [](AvatarBuilder& a) { a.document["bufferViews"][0]["byteStride"] = 8; },
        "Accessor extends beyond its buffer view"),
    edit(
        "IndicesPastView", [](AvatarBuilder& a) { a.accessors()[indices]["count"] = 5; },
        "Accessor extends beyond its buffer view"),
    edit(
        "Skin256Joints",
        [](AvatarBuilder& a) {
            // Joint 1 is repeated as filler, which also shows that duplicate joints are accepted;
            // only the length of the list matters, with 256 as the last valid one.
            Json& joints = a.document["skins"][0]["joints"];
            while (joints.size() < 256)
                joints.push_back(1);
        },
        ""),
    edit(
        "Skin257Joints",
        [](AvatarBuilder& a) {
            Json& joints = a.document["skins"][0]["joints"];
            while (joints.size() < 257)
                joints.push_back(1);
        },
        "Invalid skin joint"),
    edit(
        "LineMode", [](AvatarBuilder& a) { a.primitive()["mode"] = 1; },
        "Only triangle meshes are supported"),
    edit(
        "NoPosition", [](AvatarBuilder& a) { a.primitive()["attributes"].erase("POSITION"); },
        "Invalid VRM index"),
    edit(
        "PositionsNotFloat",
        [](AvatarBuilder& a) {
            // The size is read before the push, so it is the index the new accessor will get. The
            // cases below depend on the same order.
            a.primitive()["attributes"]["POSITION"] = a.accessors().size();
            // VEC3 and a count of 3 match the other attributes, which leaves the component type as
            // the only mismatch.
            a.accessors().push_back(no_view_accessor(u16, "VEC3", 3));
        },
        "Positions require floating-point VEC3 accessors"),
    edit(
        "PositionsVec4",
        [](AvatarBuilder& a) { a.primitive()["attributes"]["POSITION"] = weights; },
        "Positions require floating-point VEC3 accessors"),
    edit(
        "IndicesU8",
        [](AvatarBuilder& a) {
            // Three indices still form one triangle, and with no data behind them there are no
            // index values to check, so this tests the component type alone.
            a.primitive()["indices"] = a.accessors().size();
            a.accessors().push_back(no_view_accessor(avatar_testing::u8, "SCALAR", 3));
        },
        ""),
    edit(
        "IndicesU32",
        [](AvatarBuilder& a) {
            a.primitive()["indices"] = a.accessors().size();
            a.accessors().push_back(no_view_accessor(avatar_testing::u32, "SCALAR", 3));
        },
        ""),
    edit(
        "IndicesSigned",
        [](AvatarBuilder& a) { a.accessors()[indices]["componentType"] = avatar_testing::i16; },
        "Triangle indices require unsigned scalar accessors"),
    edit(
        "IndicesNormalized", [](AvatarBuilder& a) { a.accessors()[indices]["normalized"] = true; },
        "Triangle indices require unsigned scalar accessors"),
    edit(
        "Attributes17",
        [](AvatarBuilder& a) {
            // The primitive already has three attributes, so 14 more make 17; the next case adds
            // 13 and stays at 16. All of them reuse the position accessor, which keeps the lengths
            // equal.
            for (int i = 0; i < 14; ++i) {
                a.primitive()["attributes"]["TEXCOORD_" + std::to_string(i)] = positions;
            }
        },
        "Vertex attribute budget exceeded"),
    edit(
        "Attributes16",
        [](AvatarBuilder& a) {
            for (int i = 0; i < 13; ++i) {
                a.primitive()["attributes"]["TEXCOORD_" + std::to_string(i)] = positions;
            }
        },
        ""),
    edit(
        "NormalOneShort",
        [](AvatarBuilder& a) {
            // The primitive has three positions, so a count of 2 is one short.
            a.primitive()["attributes"]["NORMAL"] = a.accessors().size();
            a.accessors().push_back(no_view_accessor(f32, "VEC3", 2));
        },
        "Mismatched vertex attribute lengths"),
    edit(
        "MatrixAttribute",
        [](AvatarBuilder& a) {
            // The count of 3 matches the positions, so the length check cannot be what refuses it;
            // the matrix type is.
            a.primitive()["attributes"]["_MATRIX"] = a.accessors().size();
            a.accessors().push_back(no_view_accessor(f32, "MAT2", 3));
        },
        "Invalid vertex attribute type"),
    edit(
        "Primitives129",
        [](AvatarBuilder& a) {
            // Each copy counts in full although all share the same accessors: 129 x 3 is 387
            // vertices and 129 x 132 is 17,028 attribute bytes. Only the primitive count is over
            // its limit.
            Json& primitives = a.document["meshes"][0]["primitives"];
            while (primitives.size() < 129)
                primitives.push_back(primitives[0]);
        },
        "Avatar exceeds decoded geometry budget (vertices: 387 / 500000; attribute bytes: 17028 "
        "/ 67108864; primitives: 129 / 128)"),
    edit(
        "VerticesOverBudget",
        [](AvatarBuilder& a) {
            // One accessor may hold at most 300,000 elements, so passing 500,000 vertices takes
            // two. With the original three that is 600,003 vertices, and 2 x 300,000 x 12 + 132
            // gives the 7,200,132 bytes.
            for (int i = 0; i < 2; ++i) {
                add_primitive(a, {{"attributes", {{"POSITION", a.accessors().size()}}}});
                a.accessors().push_back(no_view_accessor(f32, "VEC3", 300'000));
            }
        },
        "Avatar exceeds decoded geometry budget (vertices: 600003 / 500000; attribute bytes: "
        "7200132 / 67108864; primitives: 3 / 128)"),
    edit("NoMeshes", drop_geometry, "Missing mesh accessors"),
    edit(
        "MeshesWithoutPrimitives",
        [](AvatarBuilder& a) {
            // An avatar with no triangles is refused with the budget message, although zero is
            // below the limit. The expression groups are emptied as well because their bind needs
            // a target in this mesh.
            a.document["meshes"][0]["primitives"] = Json::array();
            a.vrm()["blendShapeMaster"]["blendShapeGroups"] = Json::array();
        },
        "Avatar exceeds triangle or expression memory budget (triangles: 0 / 150000; expression "
        "bytes: 0 / 100663296)"),
    edit(
        "Triangles150000",
        [](AvatarBuilder& a) {
            // 224,997 / 3 + 225,000 / 3 is 149,999, and the original triangle makes exactly
            // 150,000. Two primitives are needed because one accessor cannot hold that many
            // indices.
            for (const std::uint64_t count : {224'997u, 225'000u}) {
                Json primitive = a.primitive();
                // Kept targets would add expression bytes for each copy; without them the total
                // stays at the original 108, as the next case's message shows.
                primitive.erase("targets");
                primitive["indices"] = a.accessors().size();
                a.accessors().push_back(no_view_accessor(u16, "SCALAR", count));
                add_primitive(a, primitive);
            }
        },
        ""),
    edit(
        "Triangles150001",
        [](AvatarBuilder& a) {
            // Three more indices than above give one more triangle: 75,000 + 75,000 + 1.
            for (const std::uint64_t count : {225'000u, 225'000u}) {
                Json primitive = a.primitive();
                primitive.erase("targets");
                primitive["indices"] = a.accessors().size();
                a.accessors().push_back(no_view_accessor(u16, "SCALAR", count));
                add_primitive(a, primitive);
            }
        },
        "Avatar exceeds triangle or expression memory budget (triangles: 150001 / 150000; "
        "expression bytes: 108 / 100663296)"),
    edit(
        "Targets65",
        [](AvatarBuilder& a) {
            Json& targets = a.primitive()["targets"];
            while (targets.size() < 65)
                targets.push_back(targets[0]);
        },
        "Too many expression targets"),
    edit(
        "TargetNotFloat", [](AvatarBuilder& a) { a.primitive()["targets"][0]["NORMAL"] = indices; },
        "Morph targets require matching floating-point VEC3 accessors"),
    edit(
        "ExpressionBytesOverBudget",
        [](AvatarBuilder& a) {
            // Uses 64 targets, the most the Targets65 case leaves possible, so memory and not the
            // target count decides. Each costs 36 bytes a vertex: 64 x 300,000 x 36 is
            // 691,200,000, plus 108 for the original.
            Json targets = Json::array();
            for (int i = 0; i < 64; ++i)
                targets.push_back({{"POSITION", a.accessors().size()}});
            add_primitive(
                a, {{"attributes", {{"POSITION", a.accessors().size()}}}, {"targets", targets}});
            // This must be the next accessor added, as the position and all 64 targets already
            // name its index. Without indices, its 300,000 vertices also count as 100,000
            // triangles.
            a.accessors().push_back(no_view_accessor(f32, "VEC3", 300'000));
        },
        "Avatar exceeds triangle or expression memory budget (triangles: 100001 / 150000; "
        "expression bytes: 691200108 / 100663296)"),
    edit(
        "Coordinate100", [](AvatarBuilder& a) { put_float(a, positions, 0, 100.0f); }, ""),
    edit(
        "Coordinate100Point01", [](AvatarBuilder& a) { put_float(a, positions, 0, 100.01f); },
        "Invalid avatar geometry coordinates"),
    edit(
        "IndexEqualsPositionCount",
        [](AvatarBuilder& a) {
            const int view = a.accessors()[indices]["bufferView"].get<int>();
            // Three positions allow indices 0 to 2, so 3 is the first value out of bounds. glTF
            // data is little-endian, which makes the first byte of an index its low byte.
            a.bin[a.document["bufferViews"][view]["byteOffset"].get<std::size_t>() + 4] = 3;
        },
        "Triangle index out of bounds"),
    edit(
        "PositionsWithoutData",
        [](AvatarBuilder& a) { a.accessors()[positions].erase("bufferView"); },
        "Missing vertex positions"),
    edit(
        "IndicesWithoutDataUnchecked",
        [](AvatarBuilder& a) { a.accessors()[indices].erase("bufferView"); }, ""),
};

// Separate from the other tables' fixtures, so that the instantiation below runs geometry_cases
// and nothing else.
class GeometryTable : public ContractTable {};

TEST_P(GeometryTable, Verdict) {
    expect_verdict(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Geometry, GeometryTable, testing::ValuesIn(geometry_cases), case_name);

TEST(Geometry, TriangleCountSumsIndexCountsDividedByThree) {
    auto avatar = avatar_testing::minimal_avatar();
    // Each primitive is divided by three by itself: 10 gives 3 and 5 gives 1. Dividing the sum of
    // all 18 indices would give 6 instead of the expected 5.
    for (const std::uint64_t count : {10u, 5u}) {
        Json primitive = avatar.primitive();
        primitive.erase("targets");
        primitive["indices"] = avatar.accessors().size();
        avatar.accessors().push_back(no_view_accessor(u16, "SCALAR", count));
        add_primitive(avatar, primitive);
    }
    const auto result = validate(avatar.glb());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->triangle_count, 1u + 3u + 1u);
}

TEST(Geometry, NonIndexedPrimitiveCountsWholeTriangles) {
    auto avatar = avatar_testing::minimal_avatar();
    const std::array<std::array<float, 3>, 4> quad{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    // These positions have real data in the BIN chunk, because validate() goes on to read them and
    // would report "Missing vertex positions" otherwise.
    add_primitive(avatar, {{"attributes", {{"POSITION", avatar.add_positions(quad)}}}});
    const auto result = validate(avatar.glb());
    ASSERT_TRUE(result) << result.error();
    // Four vertices without indices make one whole triangle and the fourth is left over; the other
    // triangle is the original one.
    EXPECT_EQ(result->triangle_count, 2u);
}

TEST(Geometry, ScaleMultipliesTheVertexBudget) {
    auto avatar = avatar_testing::minimal_avatar();
    for (int i = 0; i < 4; ++i) {
        // All four reuse index accessor 1, so each adds a single triangle and the vertices are
        // what exceeds the budget.
        add_primitive(avatar,
                      {{"attributes", {{"POSITION", avatar.accessors().size()}}}, {"indices", 1}});
        avatar.accessors().push_back(no_view_accessor(f32, "VEC3", 300'000));
    }
    const Bytes file = avatar.glb();
    // Four primitives were added, yet the message reports 3 in total with 600,003 vertices:
    // counting stops at the first primitive that goes over, so the figures are running totals and
    // not those of the whole file.
    EXPECT_EQ(message_of(validate_budget(file, standard_texture_budget, 1)),
              "Avatar exceeds decoded geometry budget (vertices: 600003 / 500000; attribute "
              "bytes: 7200132 / 67108864; primitives: 3 / 128)");
    // With four times the budget the budgets pass; the positions without data fail later.
    EXPECT_EQ(message_of(validate_budget(file, standard_texture_budget, 4)),
              "Missing vertex positions");
}

}  // namespace
}  // namespace kovali::avatar_contract
