// The generated car and air-taxi models: boxes arranged as a body, glazing, four wheels, two
// hinged doors and lamp lenses, or a cabin with four rotors, under the node and material names
// the client animates and tunes.
#include "kovali/assetgen/world_files.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovali::assetgen {

namespace {

// A document under construction: box meshes, named materials and nodes.
class Model {
  public:
    // A material; returns its index.
    std::size_t material(const std::string& name, glm::vec3 colour, float metallic, float roughness,
                         glm::vec3 emissive = glm::vec3(0.0f)) {
        Json m = {{"name", name},
                  {"pbrMetallicRoughness",
                   {{"baseColorFactor", {colour.r, colour.g, colour.b, 1.0f}},
                    {"metallicFactor", metallic},
                    {"roughnessFactor", roughness}}}};
        // glTF treats a missing emissiveFactor as black, so leaving it out for non-glowing
        // materials changes nothing in the look.
        if (emissive != glm::vec3(0.0f))
            m["emissiveFactor"] = {emissive.r, emissive.g, emissive.b};
        materials_.push_back(m);
        // Entries are only ever appended, so an index handed out here stays valid until export.
        // The same holds for meshes and nodes.
        return materials_.size() - 1;
    }

    // A box of `size` centred on `center` (in the node's space); returns the mesh index.
    std::size_t box(glm::vec3 center, glm::vec3 size, std::size_t material) {
        // The primitive takes two opposite corners, so the centre and size become minimum and
        // maximum: a centre of 1.0 and a height of 1.6 span 0.2 to 1.8.
        meshes_.push_back(
            {{"primitives", Json::array({box_primitive(b_, center - size * 0.5f,
                                                       center + size * 0.5f, material)})}});
        return meshes_.size() - 1;
    }

    // A node at `at` below the root; returns its index.
    std::size_t node(const std::string& name, glm::vec3 at, std::optional<std::size_t> mesh) {
        Json n = {{"name", name}, {"translation", {at.x, at.y, at.z}}};
        if (mesh)
            n["mesh"] = *mesh;
        nodes_.push_back(n);
        // This index counts without the root, which glb() puts in front, so in the exported
        // document the node sits one place higher.
        return nodes_.size() - 1;
    }

    // Wraps the collected nodes in one root and fills the builder's document just before export.
    // The material and mesh indices stored earlier are used unchanged, so those two arrays must
    // keep their order.
    Bytes glb() {
        Json root_children = Json::array();
        // The root takes index 0, which shifts each collected node up by one: the eleven nodes of
        // a car become children 1 to 11.
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            root_children.push_back(i + 1);
        Json nodes = Json::array({{{"name", "Vehicle"}, {"children", root_children}}});
        for (Json& n : nodes_)
            nodes.push_back(n);
        Json& doc = b_.document;
        doc["materials"] = materials_;
        doc["meshes"] = meshes_;
        doc["nodes"] = nodes;
        doc["scene"] = 0;
        doc["scenes"] = Json::array({{{"nodes", {0}}}});
        return b_.glb();
    }

  private:
    GlbBuilder b_;
    Json materials_ = Json::array();
    Json meshes_ = Json::array();
    Json nodes_ = Json::array();
};

}  // namespace

// The origin lies on the ground at the middle of the car, with y up and the front towards -z;
// `size` is width, height, length. Body and cabin are stacked from the sill, the cabin taking what
// height is left, so `size.y` must exceed sill plus body. With a height of 1.5 and a wheel radius
// of 0.35 the sill is 0.315, the body 0.63 high and the cabin 0.555, ending exactly at 1.5.
Bytes car_model(glm::vec3 size, glm::vec3 colour, float wheel_radius, float wheelbase,
                float track) {
    Model m;
    const std::size_t paint = m.material("Body Paint", colour, 0.6f, 0.4f);
    const std::size_t glass = m.material("Window Glass", {0.1f, 0.12f, 0.15f}, 0.0f, 0.05f);
    const std::size_t alloy = m.material("Wheel Alloy", {0.08f, 0.08f, 0.09f}, 0.95f, 0.3f);
    const std::size_t trim = m.material("Bumper Trim", {0.05f, 0.05f, 0.06f}, 0.0f, 0.6f);
    const std::size_t tail =
        m.material("Tail Lens", {0.5f, 0.02f, 0.02f}, 0.0f, 0.3f, {1.0f, 0.02f, 0.01f});
    const std::size_t head =
        m.material("Head Lens", {0.9f, 0.9f, 0.9f}, 0.0f, 0.2f, {0.6f, 0.6f, 0.55f});
    const float w = size.x;
    const float h = size.y;
    const float l = size.z;
    const float sill = wheel_radius * 0.9f;
    const float body = h * 0.42f;
    m.node("Body", {0.0f, 0.0f, 0.0f}, m.box({0.0f, sill + body / 2, 0.0f}, {w, body, l}, paint));
    m.node("Cabin", {0.0f, 0.0f, 0.0f},
           m.box({0.0f, sill + body + (h - sill - body) / 2, 0.2f},
                 {w * 0.86f, h - sill - body, l * 0.5f}, glass));
    m.node("Bumpers", {0.0f, 0.0f, 0.0f},
           m.box({0.0f, sill + 0.1f, 0.0f}, {w * 1.02f, 0.2f, l + 0.1f}, trim));
    // The lens is 0.06 deep and its centre lies 0.03 behind the body, so its inner face meets the
    // rear of the body and the whole lens stands proud. The head lens mirrors this at the front.
    m.node("Tail_Lights", {0.0f, 0.0f, 0.0f},
           m.box({0.0f, sill + body * 0.7f, l / 2 + 0.03f}, {w * 0.8f, 0.12f, 0.06f}, tail));
    m.node("Head_Lights", {0.0f, 0.0f, 0.0f},
           m.box({0.0f, sill + body * 0.6f, -l / 2 - 0.03f}, {w * 0.8f, 0.12f, 0.06f}, head));
    constexpr std::array<const char*, 4> wheels{"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    // Index order matters: even entries are left and the first two are front, so i = 2 gives
    // Wheel_RL at -x, +z.
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        // Facing -z the left side is -x.
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * track / 2;
        const float z = (i < 2 ? -1.0f : 1.0f) * wheelbase / 2;
        // The box is centred on its node, so turning the node spins the wheel about its own hub.
        // At a height of one radius its lowest edge rests on y = 0.
        m.node(wheels[i], {x, wheel_radius, z},
               m.box({0.0f, 0.0f, 0.0f}, {0.26f, 2 * wheel_radius, 2 * wheel_radius}, alloy));
    }
    // Hinged at their front edge, so they swing outwards about the node.
    const float door = l * 0.3f;
    // The mesh starts at z = 0 of the node and runs backwards, which puts the pivot on the door's
    // front edge. For a length of 4.5 the door is 1.35 long and covers z from -0.54 to 0.81. Its
    // outer face lies 0.05 outside the body, so the two faces don't coincide.
    m.node("Door_Left", {-w / 2 - 0.02f, 0.0f, -l * 0.12f},
           m.box({0.0f, sill + body / 2, door / 2}, {0.06f, body * 0.9f, door}, paint));
    m.node("Door_Right", {w / 2 + 0.02f, 0.0f, -l * 0.12f},
           m.box({0.0f, sill + body / 2, door / 2}, {0.06f, body * 0.9f, door}, paint));
    return m.glb();
}

// Uses the same axes as the car, with fixed dimensions. The rotors hang at 2.1, just above the
// canopy's top at 2.05, so they clear it when turned.
Bytes air_taxi_model() {
    Model m;
    const std::size_t shell = m.material("Shell", {0.85f, 0.88f, 0.92f}, 0.7f, 0.35f);
    const std::size_t canopy = m.material("Canopy", {0.1f, 0.14f, 0.2f}, 0.0f, 0.05f);
    const std::size_t blade = m.material("Blade", {0.12f, 0.12f, 0.14f}, 0.95f, 0.3f);
    m.node("Cabin", {0.0f, 0.0f, 0.0f}, m.box({0.0f, 1.0f, 0.0f}, {2.4f, 1.6f, 4.2f}, shell));
    m.node("Canopy", {0.0f, 0.0f, 0.0f}, m.box({0.0f, 1.6f, -1.0f}, {2.0f, 0.9f, 1.8f}, canopy));
    // These are x and z positions; the second component becomes the node's z. Hubs are 4.4 apart
    // and blades 3.0 long, so neighbouring rotors don't cross.
    constexpr std::array<glm::vec2, 4> corners{
        {{-2.2f, -2.2f}, {2.2f, -2.2f}, {-2.2f, 2.2f}, {2.2f, 2.2f}}};
    for (std::size_t i = 0; i < corners.size(); ++i)
        m.node("Rotor_" + std::to_string(i), {corners[i].x, 2.1f, corners[i].y},
               m.box({0.0f, 0.0f, 0.0f}, {3.0f, 0.06f, 0.3f}, blade));
    return m.glb();
}

}  // namespace kovali::assetgen
