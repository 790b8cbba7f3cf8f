/*
 * Builds small VRM0 avatars in memory and turns them into GLB files that tests can alter in one
 * detail. An AvatarBuilder holds a JSON document and the BIN bytes side by side; its adding
 * methods extend the document, and the bytes where there is new data, and return the index by
 * which later entries refer to the new one. minimal_avatar() fills a builder with a skinned
 * triangle on an 18-node skeleton. Edits must come before glb(), which pads and writes copies of
 * both parts, while document_of() and bin_of() split a finished file again.
 */
#include "avatar_builder.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>

#include <stb_image_write.h>

namespace kovali::avatar_testing {
namespace {

// Writes the low byte first whatever the host's byte order, as GLB requires: 28 becomes 1C 00 00
// 00.
void append_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::span<const std::uint8_t> as_bytes(std::span<const float> values) {
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
}

// Callback for the stb image writers, which may hand over a file in several pieces; each is
// appended. `context` must point to the Bytes that collect the file.
void collect(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::vector<std::uint8_t> pattern(int width, int height, int channels) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The value depends on the position alone, so equal sizes give equal images. The cast
        // keeps the low eight bits: for i = 100, 700 ^ 1 is 701, stored as 189.
        pixels[i] = static_cast<std::uint8_t>((i * 7) ^ (i / 97));
    }
    return pixels;
}

}  // namespace

// The view starts at the present end of bin, so the offset must be taken before the bytes go in.
// `data` must not point into bin, which may move while it grows.
std::uint64_t AvatarBuilder::add_view(std::span<const std::uint8_t> data,
                                      std::optional<std::uint64_t> stride) {
    Json view = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", data.size()}};
    if (stride)
        view["byteStride"] = *stride;
    bin.insert(bin.end(), data.begin(), data.end());
    // Padding comes after the data and is not counted in byteLength, so the next view starts on a
    // multiple of four. Three u16 indices give a view of 6 bytes and let bin grow by 8.
    while (bin.size() % 4 != 0)
        bin.push_back(0);
    document["bufferViews"].push_back(view);
    return document["bufferViews"].size() - 1;
}

// Nothing is checked against the view, so a test can describe more data than there is, or lay a
// second accessor over a view in use.
std::uint64_t AvatarBuilder::add_accessor(std::uint64_t view, std::uint64_t component_type,
                                          std::string_view type, std::uint64_t count) {
    document["accessors"].push_back({{"bufferView", view},
                                     {"componentType", component_type},
                                     {"type", type},
                                     {"count", count}});
    return document["accessors"].size() - 1;
}

// The count follows from the type: 240 floats as "MAT4" make 15 elements. A type not in the list
// is taken as 16 components, and the division drops a remainder.
std::uint64_t AvatarBuilder::add_floats(std::span<const float> values, std::string_view type) {
    const std::size_t components = type == "SCALAR" ? 1
                                   : type == "VEC2" ? 2
                                   : type == "VEC3" ? 3
                                   : type == "VEC4" ? 4
                                   : type == "MAT2" ? 4
                                   : type == "MAT3" ? 9
                                                    : 16;
    return add_accessor(add_view(as_bytes(values)), f32, type, values.size() / components);
}

std::uint64_t AvatarBuilder::add_positions(std::span<const std::array<float, 3>> positions) {
    std::vector<float> flat;
    std::array<float, 3> low{}, high{};
    // Starting from the opposite extremes lets the first vertex set both bounds; lowest() is the
    // most negative float, whereas min() would be a tiny positive one. Without vertices the bounds
    // stay reversed.
    low.fill(std::numeric_limits<float>::max());
    high.fill(std::numeric_limits<float>::lowest());
    for (const auto& position : positions) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            flat.push_back(position[axis]);
            low[axis] = std::min(low[axis], position[axis]);
            high[axis] = std::max(high[axis], position[axis]);
        }
    }
    const std::uint64_t accessor = add_floats(flat, "VEC3");
    document["accessors"][accessor]["min"] = low;
    document["accessors"][accessor]["max"] = high;
    return accessor;
}

// A type other than u8 and u16 is written with four bytes. An index too large for its width loses
// its upper bytes: 256 as u8 is stored as 0.
std::uint64_t AvatarBuilder::add_indices(std::span<const std::uint32_t> indices,
                                         std::uint64_t component_type) {
    const std::size_t width = component_type == u8 ? 1 : component_type == u16 ? 2 : 4;
    Bytes data;
    for (const std::uint32_t index : indices) {
        for (std::size_t byte = 0; byte < width; ++byte) {
            data.push_back(static_cast<std::uint8_t>(index >> (8 * byte)));
        }
    }
    return add_accessor(add_view(data), component_type, "SCALAR", indices.size());
}

std::uint64_t AvatarBuilder::add_image(std::span<const std::uint8_t> data,
                                       std::string_view mime_type) {
    document["images"].push_back({{"bufferView", add_view(data)}, {"mimeType", mime_type}});
    return document["images"].size() - 1;
}

// Links material to texture to image. No primitive uses the material until the caller puts the
// returned index into one.
std::uint64_t AvatarBuilder::add_textured_material(std::span<const std::uint8_t> image) {
    const std::uint64_t source = add_image(image);
    document["textures"].push_back({{"source", source}});
    const std::uint64_t texture = document["textures"].size() - 1;
    document["materials"].push_back(
        {{"name", "Textured" + std::to_string(texture)},
         {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
    return document["materials"].size() - 1;
}

std::uint64_t AvatarBuilder::node(std::string_view name) const {
    const Json& list = document.at("nodes");
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].value("name", "") == name)
            return i;
    }
    throw std::out_of_range("no node named " + std::string(name));
}

Json AvatarBuilder::gltf() const {
    Json copy = document;
    // The buffer length is set this late, and on a copy, so it fits bin however much was added. It
    // replaces a "buffers" entry in the document.
    copy["buffers"] = Json::array({{{"byteLength", bin.size()}}});
    return copy;
}

Bytes AvatarBuilder::glb() const {
    return glb_of(gltf(), bin);
}

Bytes glb_of(const Json& document, std::span<const std::uint8_t> bin) {
    std::string json = document.dump();
    // GLB chunks end on multiples of four: JSON is filled up with spaces, which a parser skips,
    // and BIN with zeros.
    while (json.size() % 4 != 0)
        json.push_back(' ');
    Bytes padded(bin.begin(), bin.end());
    while (padded.size() % 4 != 0)
        padded.push_back(0);
    return glb_file(json, padded);
}

AvatarBuilder minimal_avatar() {
    AvatarBuilder avatar;
    Json& doc = avatar.document;
    doc["asset"] = {{"version", "2.0"}, {"generator", "kovali avatar tests"}};
    doc["extensionsUsed"] = {"VRM"};
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"nodes", {0}}}});
    doc["images"] = Json::array();

    // name, parent, translation
    struct Bone {
        const char* name;
        int parent;
        std::array<float, 3> translation;
    };
    // A row's place is its node index. Rows 1 to 15 must keep the order of required_bones, because
    // humanBones and the skin's joints are counted off from node 1. Translations are relative to
    // the parent: LeftFoot stands at y = 1 - 0.1 - 0.45 - 0.4 = 0.05.
    const Bone skeleton[] = {
        {"Root", -1, {0, 0, 0}},
        {"Hips", 0, {0, 1, 0}},
        {"Spine", 1, {0, 0.2f, 0}},
        {"Head", 2, {0, 0.4f, 0}},
        {"LeftUpperArm", 2, {0.2f, 0.3f, 0}},
        {"LeftLowerArm", 4, {0.3f, 0, 0}},
        {"LeftHand", 5, {0.25f, 0, 0}},
        {"RightUpperArm", 2, {-0.2f, 0.3f, 0}},
        {"RightLowerArm", 7, {-0.3f, 0, 0}},
        {"RightHand", 8, {-0.25f, 0, 0}},
        {"LeftUpperLeg", 1, {0.1f, -0.1f, 0}},
        {"LeftLowerLeg", 10, {0, -0.45f, 0}},
        {"LeftFoot", 11, {0, -0.4f, 0}},
        {"RightUpperLeg", 1, {-0.1f, -0.1f, 0}},
        {"RightLowerLeg", 13, {0, -0.45f, 0}},
        {"RightFoot", 14, {0, -0.4f, 0}},
        {"Body", 0, {0, 0, 0}},
        {"Hair", 3, {0, 0.15f, -0.05f}},
    };
    Json& nodes = doc["nodes"];
    for (const Bone& bone : skeleton) {
        nodes.push_back({{"name", bone.name}, {"translation", bone.translation}});
        // A parent must stand in an earlier row, as its node is changed here to name the child.
        if (bone.parent >= 0)
            nodes[bone.parent]["children"].push_back(nodes.size() - 1);
    }
    nodes[16]["mesh"] = 0;
    nodes[16]["skin"] = 0;
    nodes[0]["rotation"] = {0, 0, 0, 1};
    nodes[0]["scale"] = {1, 1, 1};

    const std::array<std::array<float, 3>, 3> triangle{{{0, 1, 0}, {0.5f, 1, 0}, {0, 1.5f, 0}}};
    const std::uint64_t positions = avatar.add_positions(triangle);
    const std::uint32_t indices[] = {0, 1, 2};
    const std::uint64_t index_accessor = avatar.add_indices(indices, u16);
    // Four entries per vertex, counted in the skin's joints and not in nodes: vertices 0, 1 and 2
    // follow joints 0, 1 and 2, which are nodes 1, 2 and 3.
    const std::uint8_t joints[] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    const std::uint64_t joint_accessor =
        avatar.add_accessor(avatar.add_view(joints), u8, "VEC4", 3);
    const float weights[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const std::uint64_t weight_accessor = avatar.add_floats(weights, "VEC4");
    const float morph[] = {0, 0.01f, 0, 0, 0.01f, 0, 0, -0.01f, 0};
    const std::uint64_t morph_accessor = avatar.add_floats(morph, "VEC3");
    std::vector<float> inverse_binds;
    // One identity matrix for each of the 15 joints; in a 4x4 matrix the diagonal is at 0, 5, 10
    // and 15, the multiples of five.
    for (int joint = 0; joint < 15; ++joint) {
        for (int i = 0; i < 16; ++i)
            inverse_binds.push_back(i % 5 == 0 ? 1.0f : 0.0f);
    }
    const std::uint64_t bind_accessor = avatar.add_floats(inverse_binds, "MAT4");

    doc["materials"] = Json::array(
        {{{"name", "Body"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 1, 1, 1}}}}}});
    doc["meshes"] = Json::array({{
        {"name", "Body"},
        {"primitives", Json::array({{
                           {"attributes",
                            {{"POSITION", positions},
                             {"JOINTS_0", joint_accessor},
                             {"WEIGHTS_0", weight_accessor}}},
                           {"indices", index_accessor},
                           {"material", 0},
                           {"mode", 4},
                           {"targets", Json::array({{{"POSITION", morph_accessor}}})},
                       }})},
        {"extras", {{"targetNames", {"A"}}}},
    }});
    Json joint_nodes = Json::array();
    for (std::uint64_t node = 1; node <= 15; ++node)
        joint_nodes.push_back(node);
    doc["skins"] = Json::array(
        {{{"joints", joint_nodes}, {"skeleton", 1}, {"inverseBindMatrices", bind_accessor}}});

    Json human_bones = Json::array();
    for (std::size_t i = 0; i < required_bones.size(); ++i) {
        human_bones.push_back(
            {{"bone", required_bones[i]}, {"node", i + 1}, {"useDefaultValues", true}});
    }
    // The contract's bone order and the skeleton's node order above match.
    Json& vrm = avatar.vrm();
    vrm["exporterVersion"] = "kovali-tests";
    vrm["specVersion"] = "0.0";
    vrm["meta"] = {{"title", "Test Avatar"},
                   {"author", "Kovali Tests"},
                   {"version", "1.0"},
                   {"allowedUserName", "Everyone"},
                   {"licenseName", "CC0"}};
    vrm["humanoid"] = {{"humanBones", human_bones}};
    vrm["blendShapeMaster"] = {
        {"blendShapeGroups",
         Json::array({{{"name", "A"},
                       {"presetName", "a"},
                       {"binds", Json::array({{{"mesh", 0}, {"index", 0}, {"weight", 100}}})},
                       {"materialValues", Json::array()}}})}};
    // "stiffiness" is how VRM0 spells the key. The hair, node 17, is tied to collider group 0,
    // which sits on node 3, the head.
    vrm["secondaryAnimation"] = {
        {"boneGroups", Json::array({{{"comment", "hair"},
                                     {"stiffiness", 1.0},
                                     {"gravityPower", 0},
                                     {"gravityDir", {{"x", 0}, {"y", -1}, {"z", 0}}},
                                     {"dragForce", 0.4},
                                     {"center", -1},
                                     {"hitRadius", 0.02},
                                     {"bones", {17}},
                                     {"colliderGroups", {0}}}})},
        {"colliderGroups",
         Json::array({{{"node", 3},
                       {"colliders", Json::array({{{"offset", {{"x", 0}, {"y", 0.1}, {"z", 0}}},
                                                   {"radius", 0.1}}})}}})}};
    vrm["materialProperties"] = Json::array({{{"name", "Body"}, {"shader", "VRM_USE_GLTFSHADER"}}});
    return avatar;
}

Bytes glb_file(std::string_view json, std::span<const std::uint8_t> bin) {
    Bytes out;
    // 28 is the 12-byte file header and two chunk headers of 8, so 100 JSON and 40 BIN bytes give
    // 168. Nothing is padded here, unlike in glb_of(), so a test can write a misaligned file.
    const std::size_t total = 28 + json.size() + bin.size();
    append_u32(out, 0x46546C67);
    append_u32(out, 2);
    append_u32(out, static_cast<std::uint32_t>(total));
    append_u32(out, static_cast<std::uint32_t>(json.size()));
    append_u32(out, 0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    append_u32(out, static_cast<std::uint32_t>(bin.size()));
    append_u32(out, 0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

namespace {

std::uint32_t word_at(std::span<const std::uint8_t> data, std::size_t offset) {
    return data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
           static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

}  // namespace

// Needs a file that starts with a complete JSON chunk: its length is at byte 12 and its text
// starts at byte 20.
Json document_of(std::span<const std::uint8_t> glb) {
    const std::uint32_t length = word_at(glb, 12);
    return Json::parse(glb.begin() + 20, glb.begin() + 20 + length);
}

// The BIN chunk follows the JSON: length at 20 + json, type at 24 + json, data from 28 + json.
// Padding counted in the chunk length is part of the result.
Bytes bin_of(std::span<const std::uint8_t> glb) {
    const std::uint32_t json = word_at(glb, 12);
    const std::uint32_t length = word_at(glb, 20 + json);
    return Bytes(glb.begin() + 28 + json, glb.begin() + 28 + json + length);
}

Bytes png_image(int width, int height, int channels) {
    const auto pixels = pattern(width, height, channels);
    Bytes out;
    stbi_write_png_to_func(collect, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

Bytes jpeg_image(int width, int height) {
    const auto pixels = pattern(width, height, 3);
    Bytes out;
    stbi_write_jpg_to_func(collect, &out, width, height, 3, pixels.data(), 90);
    return out;
}

}  // namespace kovali::avatar_testing
