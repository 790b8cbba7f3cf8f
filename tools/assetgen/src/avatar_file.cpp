// The default avatar: a box per bone, skinned to that bone, a face on the head box (eyes, brows,
// mouth, cheeks and hair, each a small box of one paint), a few expressions that move the face's
// boxes and a hair chain that the spring bones swing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "kovali/assetgen/humanoid.hpp"

namespace kovali::assetgen {

namespace {

constexpr std::size_t hair_joints = 3;

// VRM 0.x models face -z, the clips' skeleton faces +z: the avatar is that skeleton turned half
// a turn about the vertical, so that playback's turn of the clips brings its arms down.
glm::vec3 facing_back(glm::vec3 offset) {
    return {-offset.x, offset.y, -offset.z};
}

// The skin texture is an atlas: its left half is the body colour with a lighter band, spread over
// each face of a bone's box; its right half holds cells of one paint each, for the face.
constexpr int atlas_width = 16;
constexpr int atlas_height = 8;
constexpr int body_columns = 8;
constexpr int cell = 2;  // texels on a side of a paint cell
enum class Paint { Body, Skin, Sclera, Pupil, Mouth, Hair, Blush };

// The texture coordinate at the centre of a paint's cell (the body spans the faces instead).
glm::vec2 paint_uv(Paint paint) {
    const int index = static_cast<int>(paint) - 1;
    const int per_row = (atlas_width - body_columns) / cell;
    const float column = static_cast<float>(body_columns + cell * (index % per_row)) + 0.5f * cell;
    const float row = static_cast<float>(cell * (index / per_row)) + 0.5f * cell;
    return {column / atlas_width, row / atlas_height};
}

struct Mesh {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<std::uint16_t> joints;
    std::vector<float> weights;
    std::vector<std::uint16_t> indices;
};

// An axis-aligned box from lo to hi in one paint, every vertex bound to one joint.
void add_box(Mesh& mesh, glm::vec3 lo, glm::vec3 hi, std::uint16_t joint, Paint paint) {
    static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static constexpr float normals[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                            {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        const auto base = static_cast<std::uint16_t>(mesh.positions.size() / 3);
        for (int c = 0; c < 4; ++c) {
            const int corner = faces[f][c];
            // Corner bits: 4 = x, 2 = y, 1 = z.
            mesh.positions.push_back((corner & 4) != 0 ? hi.x : lo.x);
            mesh.positions.push_back((corner & 2) != 0 ? hi.y : lo.y);
            mesh.positions.push_back((corner & 1) != 0 ? hi.z : lo.z);
            mesh.normals.insert(mesh.normals.end(), normals[f], normals[f] + 3);
            // The body's half of the atlas across the face, up to its last column's centre.
            const glm::vec2 uv =
                paint == Paint::Body
                    ? glm::vec2((c == 1 || c == 2) ? (body_columns - 0.5f) / atlas_width : 0.0f,
                                c >= 2 ? 1.0f : 0.0f)
                    : paint_uv(paint);
            mesh.uvs.insert(mesh.uvs.end(), {uv.x, uv.y});
            mesh.joints.insert(mesh.joints.end(), {joint, 0, 0, 0});
            mesh.weights.insert(mesh.weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
        }
        for (const int i : {0, 1, 2, 0, 2, 3})
            mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
    }
}

glm::vec3 paint_colour(Paint paint, const AvatarLook& look) {
    switch (paint) {
        case Paint::Body:
            return look.colour;
        case Paint::Skin:
            return look.skin;
        case Paint::Sclera:
            return {0.96f, 0.96f, 0.94f};
        case Paint::Pupil:
            return {0.08f, 0.06f, 0.1f};
        case Paint::Mouth:
            return {0.62f, 0.2f, 0.26f};
        case Paint::Hair:
            return look.hair;
        case Paint::Blush:
            return glm::mix(look.skin, glm::vec3(0.95f, 0.45f, 0.5f), 0.45f);
    }
    return look.colour;
}

// The atlas as PNG (colours are sRGB values).
Bytes skin_png(const AvatarLook& look) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < atlas_height; ++y) {
        for (int x = 0; x < atlas_width; ++x) {
            glm::vec3 colour = look.colour * (y < 2 ? 1.0f : 0.85f);
            if (x >= body_columns) {
                const int per_row = (atlas_width - body_columns) / cell;
                const int index = (y / cell) * per_row + (x - body_columns) / cell;
                colour = index + 1 <= static_cast<int>(Paint::Blush)
                             ? paint_colour(static_cast<Paint>(index + 1), look)
                             : look.colour;
            }
            for (int c = 0; c < 3; ++c)
                pixels.push_back(static_cast<std::uint8_t>(
                    std::lround(255.0f * std::clamp(colour[c], 0.0f, 1.0f))));
            pixels.push_back(255);
        }
    }
    Bytes png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<Bytes*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, atlas_width, atlas_height, 4, pixels.data(), atlas_width * 4);
    return png;
}

// What an expression does to a vertex of a face box.
enum class Part { Still, Jaw, Eye, Pupil, Mouth };

struct FacePiece {
    Part part;
    Paint paint;
    glm::vec3 lo;  // from the head joint, metres at scale 1, the face towards -z
    glm::vec3 hi;
};

// The head box about the head joint (a head's size, the chin just below the joint), the face
// on its front and the hair over its top and back. Pieces to one side are paired with their
// mirror image.
constexpr glm::vec3 head_lo{-0.075f, -0.03f, -0.08f};
constexpr glm::vec3 head_hi{0.075f, 0.2f, 0.08f};
constexpr float front = head_lo.z;
constexpr std::array<FacePiece, 7> face_pieces{{
    {Part::Eye, Paint::Sclera, {0.016f, 0.075f, front - 0.004f}, {0.048f, 0.108f, front + 0.01f}},
    {Part::Pupil, Paint::Pupil, {0.025f, 0.078f, front - 0.008f}, {0.041f, 0.102f, front}},
    {Part::Still, Paint::Hair, {0.012f, 0.12f, front - 0.005f}, {0.054f, 0.131f, front + 0.01f}},
    {Part::Still, Paint::Blush, {0.046f, 0.042f, front - 0.002f}, {0.066f, 0.058f, front + 0.01f}},
    {Part::Mouth, Paint::Mouth, {-0.024f, 0.012f, front - 0.004f}, {0.024f, 0.025f, front + 0.01f}},
    {Part::Still, Paint::Hair, {-0.085f, 0.148f, front - 0.012f}, {0.085f, 0.22f, 0.09f}},
    {Part::Still, Paint::Hair, {-0.085f, -0.02f, 0.05f}, {0.085f, 0.22f, 0.09f}},
}};

}  // namespace

GlbBuilder avatar_builder(const AvatarLook& look) {
    GlbBuilder b;
    Json& doc = b.document;
    const std::size_t bones = skeleton.size();
    const std::size_t head = 5;

    // Nodes and rest world positions.
    std::vector<glm::vec3> world(bones + hair_joints);
    Json nodes = Json::array();
    for (std::size_t i = 0; i < bones; ++i) {
        const Bone& bone = skeleton[i];
        const glm::vec3 t = facing_back(bone.offset) * look.scale;
        world[i] = bone.parent < 0 ? t : world[static_cast<std::size_t>(bone.parent)] + t;
        nodes.push_back({{"name", std::string(bone.mixamo)}, {"translation", {t.x, t.y, t.z}}});
    }
    for (std::size_t i = 0; i < bones; ++i) {
        Json children = Json::array();
        for (std::size_t c = 0; c < bones; ++c) {
            if (skeleton[c].parent == static_cast<int>(i))
                children.push_back(c);
        }
        if (i == head)
            children.push_back(bones);
        if (!children.empty())
            nodes[i]["children"] = children;
    }
    for (std::size_t h = 0; h < hair_joints; ++h) {
        const std::size_t index = bones + h;
        // Down the back of the head.
        const glm::vec3 t =
            facing_back(h == 0 ? glm::vec3(0.0f, 0.08f, -0.09f) : glm::vec3(0.0f, -0.07f, -0.02f)) *
            look.scale;
        world[index] = world[h == 0 ? head : index - 1] + t;
        Json node = {{"name", "Hair" + std::to_string(h + 1)}, {"translation", {t.x, t.y, t.z}}};
        if (h + 1 < hair_joints)
            node["children"] = {index + 1};
        nodes.push_back(std::move(node));
    }
    const std::size_t joint_count = bones + hair_joints;
    const std::size_t body_node = joint_count;
    nodes.push_back({{"name", "Body"}, {"mesh", 0}, {"skin", 0}});

    // One box per bone, along the bone towards its first child.
    Mesh mesh;
    std::size_t jaw_from = 0;  // the head box's first vertex
    for (std::size_t i = 0; i < joint_count; ++i) {
        glm::vec3 tip = world[i] + glm::vec3(0.0f, 0.05f, 0.0f) * look.scale;
        for (std::size_t c = 0; c < bones; ++c) {
            if (skeleton[c].parent == static_cast<int>(i)) {
                tip = world[c];
                break;
            }
        }
        if (i >= bones && i + 1 < joint_count)
            tip = world[i + 1];
        const float r = (i >= bones ? 0.02f : 0.045f) * look.scale;
        glm::vec3 lo = glm::min(world[i], tip) - glm::vec3(r);
        glm::vec3 hi = glm::max(world[i], tip) + glm::vec3(r);
        if (i == head) {
            lo = world[i] + head_lo * look.scale;
            hi = world[i] + head_hi * look.scale;
        }
        const bool skin = i < bones && (i == head || skeleton[i].vrm == "neck" ||
                                        skeleton[i].vrm.ends_with("Hand"));
        if (i == head)
            jaw_from = mesh.positions.size() / 3;
        add_box(mesh, lo, hi, static_cast<std::uint16_t>(i),
                i >= bones ? Paint::Hair : (skin ? Paint::Skin : Paint::Body));
    }
    std::vector<Part> parts(mesh.positions.size() / 3, Part::Still);
    // The head box's lower corners are its jaw.
    for (std::size_t v = jaw_from; v < jaw_from + 24; ++v)
        parts[v] = Part::Jaw;
    const auto face_box = [&](const FacePiece& piece, glm::vec3 lo, glm::vec3 hi) {
        add_box(mesh, world[head] + lo * look.scale, world[head] + hi * look.scale,
                static_cast<std::uint16_t>(head), piece.paint);
        parts.resize(mesh.positions.size() / 3, piece.part);
    };
    for (const FacePiece& piece : face_pieces) {
        face_box(piece, piece.lo, piece.hi);
        // Eyes, pupils, brows and cheeks come in pairs: the other one mirrored in x.
        if (piece.lo.x > 0.0f)
            face_box(piece, {-piece.hi.x, piece.lo.y, piece.lo.z},
                     {-piece.lo.x, piece.hi.y, piece.hi.z});
    }
    const std::size_t vertex_count = mesh.positions.size() / 3;
    // Morph targets: mouth open (the jaw and the mouth's lower edge drop), eyes shut (each eye's
    // upper edge comes down to its lower one), smile (the mouth widens and lifts).
    std::vector<std::vector<float>> targets(3, std::vector<float>(vertex_count * 3, 0.0f));
    for (std::size_t v = 0; v < vertex_count; ++v) {
        const float y = mesh.positions[3 * v + 1] - world[head].y;
        const float x = mesh.positions[3 * v] - world[head].x;
        float* open = &targets[0][3 * v];
        float* shut = &targets[1][3 * v];
        float* smile = &targets[2][3 * v];
        switch (parts[v]) {
            case Part::Jaw:
                if (y < 0.08f * look.scale)
                    open[1] = -0.03f * look.scale;
                break;
            case Part::Mouth:
                if (y < 0.02f * look.scale)
                    open[1] = -0.022f * look.scale;
                smile[0] = (x > 0.0f ? 0.01f : -0.01f) * look.scale;
                smile[1] = 0.004f * look.scale;
                break;
            case Part::Eye:
                if (y > 0.09f * look.scale)
                    shut[1] = -0.034f * look.scale;
                break;
            case Part::Pupil:
                if (y > 0.09f * look.scale)
                    shut[1] = -0.027f * look.scale;
                break;
            case Part::Still:
                break;
        }
    }

    Json attributes = {{"POSITION", b.add_floats(mesh.positions, "VEC3", true)},
                       {"NORMAL", b.add_floats(mesh.normals, "VEC3")}};
    attributes["JOINTS_0"] = b.add_u16(mesh.joints, "VEC4");
    attributes["WEIGHTS_0"] = b.add_floats(mesh.weights, "VEC4");
    attributes["TEXCOORD_0"] = b.add_floats(mesh.uvs, "VEC2");
    Json morphs = Json::array();
    for (const auto& target : targets)
        morphs.push_back({{"POSITION", b.add_floats(target, "VEC3", true)}});
    const std::size_t indices = b.add_u16(mesh.indices, "SCALAR");
    doc["meshes"] = Json::array({{{"name", "Body"},
                                  {"primitives", Json::array({{{"attributes", attributes},
                                                               {"indices", indices},
                                                               {"material", 0},
                                                               {"targets", morphs}}})},
                                  {"extras", {{"targetNames", {"A", "Blink", "Joy"}}}}}});

    std::vector<float> inverse_bind;
    for (std::size_t i = 0; i < joint_count; ++i) {
        const glm::mat4 m = glm::translate(glm::mat4(1.0f), -world[i]);
        inverse_bind.insert(inverse_bind.end(), glm::value_ptr(m), glm::value_ptr(m) + 16);
    }
    Json joints = Json::array();
    for (std::size_t i = 0; i < joint_count; ++i)
        joints.push_back(i);
    doc["skins"] = Json::array({{{"inverseBindMatrices", b.add_floats(inverse_bind, "MAT4")},
                                 {"joints", joints},
                                 {"skeleton", 0}}});
    doc["images"] = Json::array({{{"name", "Skin"},
                                  {"mimeType", "image/png"},
                                  {"bufferView", b.add_bytes(skin_png(look))}}});
    // Clamped, so the body's half never blends with the paint cells at its edge.
    doc["samplers"] = Json::array(
        {{{"magFilter", 9729}, {"minFilter", 9729}, {"wrapS", 33071}, {"wrapT", 33071}}});
    doc["textures"] = Json::array({{{"source", 0}, {"sampler", 0}}});
    doc["materials"] = Json::array({{{"name", "Body"},
                                     {"pbrMetallicRoughness",
                                      {{"baseColorFactor", {1.0f, 1.0f, 1.0f, 1.0f}},
                                       {"baseColorTexture", {{"index", 0}}},
                                       {"metallicFactor", 0.0f},
                                       {"roughnessFactor", 0.8f}}}}});
    doc["nodes"] = nodes;
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"nodes", {0, body_node}}}});

    Json human = Json::array();
    for (std::size_t i = 0; i < bones; ++i)
        human.push_back(
            {{"bone", std::string(skeleton[i].vrm)}, {"node", i}, {"useDefaultValues", true}});
    const auto group = [](const char* name, const char* preset, Json binds) {
        return Json{{"name", name},
                    {"presetName", preset},
                    {"binds", std::move(binds)},
                    {"materialValues", Json::array()},
                    {"isBinary", false}};
    };
    const auto bind = [](int index, int weight) {
        return Json::array({{{"mesh", 0}, {"index", index}, {"weight", weight}}});
    };
    doc["extensionsUsed"] = {"VRM"};
    doc["extensions"]["VRM"] = {
        {"exporterVersion", "kovali-assetgen-1"},
        {"specVersion", "0.0"},
        {"meta",
         {{"title", std::string(look.title)},
          {"version", "1"},
          {"author", "Kovali"},
          {"allowedUserName", "Everyone"},
          {"violentUssageName", "Disallow"},
          {"sexualUssageName", "Disallow"},
          {"commercialUssageName", "Allow"},
          {"licenseName", "CC0"}}},
        {"humanoid", {{"humanBones", human}}},
        {"firstPerson",
         {{"firstPersonBone", head}, {"firstPersonBoneOffset", {{"x", 0}, {"y", 0.06}, {"z", 0}}}}},
        {"blendShapeMaster",
         {{"blendShapeGroups",
           Json::array({group("Neutral", "neutral", Json::array()), group("A", "a", bind(0, 100)),
                        group("Blink", "blink", bind(1, 100)),
                        group("Joy", "joy", bind(2, 100))})}}},
        {"secondaryAnimation",
         {{"boneGroups", Json::array({{{"comment", "hair"},
                                       {"stiffiness", 1.2},
                                       {"gravityPower", 0.3},
                                       {"gravityDir", {{"x", 0}, {"y", -1}, {"z", 0}}},
                                       {"dragForce", 0.4},
                                       {"center", -1},
                                       {"hitRadius", 0.02},
                                       {"bones", {bones}},
                                       {"colliderGroups", {0}}}})},
          {"colliderGroups",
           Json::array({{{"node", head},
                         {"colliders", Json::array({{{"offset", {{"x", 0}, {"y", 0.1}, {"z", 0}}},
                                                     {"radius", 0.1 * look.scale}}})}}})}}},
        {"materialProperties", Json::array()}};
    return b;
}

}  // namespace kovali::assetgen
