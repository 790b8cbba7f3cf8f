// The default avatar: a box per bone, skinned to that bone, with a few expressions and a hair
// chain that the spring bones swing.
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

struct Mesh {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint16_t> joints;
    std::vector<float> weights;
    std::vector<std::uint16_t> indices;
};

// An axis-aligned box from lo to hi, every vertex bound to one joint.
void add_box(Mesh& mesh, glm::vec3 lo, glm::vec3 hi, std::uint16_t joint) {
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
            mesh.joints.insert(mesh.joints.end(), {joint, 0, 0, 0});
            mesh.weights.insert(mesh.weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
        }
        for (const int i : {0, 1, 2, 0, 2, 3})
            mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
    }
}

// A small skin texture: the body colour with a lighter band, as PNG.
Bytes skin_png(glm::vec3 colour) {
    constexpr int side = 8;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float light = y < 2 ? 1.0f : 0.85f;
            for (int c = 0; c < 3; ++c)
                pixels.push_back(
                    static_cast<std::uint8_t>(std::lround(255.0f * colour[c] * light)));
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
        &png, side, side, 4, pixels.data(), side * 4);
    return png;
}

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
    for (std::size_t i = 0; i < joint_count; ++i) {
        glm::vec3 tip = world[i] + glm::vec3(0.0f, 0.05f, 0.0f) * look.scale;
        for (std::size_t c = 0; c < bones; ++c) {
            if (skeleton[c].parent == static_cast<int>(i)) {
                tip = world[c];
                break;
            }
        }
        if (i == head)
            tip = world[i] + glm::vec3(0.0f, 0.22f, 0.0f) * look.scale;
        if (i >= bones && i + 1 < joint_count)
            tip = world[i + 1];
        const float r = (i == head ? 0.09f : (i >= bones ? 0.02f : 0.045f)) * look.scale;
        const glm::vec3 lo = glm::min(world[i], tip) - glm::vec3(r);
        const glm::vec3 hi = glm::max(world[i], tip) + glm::vec3(r);
        add_box(mesh, lo, hi, static_cast<std::uint16_t>(i));
    }
    const std::size_t vertex_count = mesh.positions.size() / 3;
    // Morph targets on the head box (joint `head`): mouth open, eyes shut, smile.
    std::vector<std::vector<float>> targets(3, std::vector<float>(vertex_count * 3, 0.0f));
    for (std::size_t v = 0; v < vertex_count; ++v) {
        if (mesh.joints[4 * v] != head)
            continue;
        const float y = mesh.positions[3 * v + 1] - world[head].y;
        if (y < 0.08f * look.scale)
            targets[0][3 * v + 1] = -0.03f * look.scale;
        else
            targets[1][3 * v + 1] = -0.01f * look.scale;
        targets[2][3 * v] = (mesh.positions[3 * v] > world[head].x ? 0.01f : -0.01f) * look.scale;
    }

    Json attributes = {{"POSITION", b.add_floats(mesh.positions, "VEC3", true)},
                       {"NORMAL", b.add_floats(mesh.normals, "VEC3")}};
    attributes["JOINTS_0"] = b.add_u16(mesh.joints, "VEC4");
    attributes["WEIGHTS_0"] = b.add_floats(mesh.weights, "VEC4");
    {
        std::vector<float> uv;
        for (std::size_t v = 0; v < vertex_count; ++v)
            uv.insert(uv.end(),
                      {(v % 4 == 1 || v % 4 == 2) ? 1.0f : 0.0f, v % 4 >= 2 ? 1.0f : 0.0f});
        attributes["TEXCOORD_0"] = b.add_floats(uv, "VEC2");
    }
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
                                  {"bufferView", b.add_bytes(skin_png(look.colour))}}});
    doc["samplers"] = Json::array({{{"magFilter", 9729}, {"minFilter", 9729}}});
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
