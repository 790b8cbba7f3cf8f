#pragma once
// The VRM 0.x extension of a model ("extensions"/"VRM" of its GLB document) as plain data:
// meta, humanoid bones, first person, blend-shape groups, spring bones with their colliders, and
// the material properties. Node, mesh, morph-target and texture indices are checked against the
// document, so every index here names something that exists.
//
// VRM 0.x writes the vectors of colliders, spring gravity and the first-person offset in Unity's
// left-handed axes; they are kept here in glTF's axes (z negated).

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine::vrm {

struct VrmMeta {
    std::string title;
    std::string version;
    std::string author;
    std::string contact_information;
    std::string reference;
    // The thumbnail's texture index.
    std::optional<std::uint32_t> texture;
    std::string allowed_user_name;
    std::string violent_usage;
    std::string sexual_usage;
    std::string commercial_usage;
    std::string other_permission_url;
    std::string license_name;
    std::string other_license_url;
};

enum class FirstPersonFlag : std::uint8_t { Auto, Both, ThirdPersonOnly, FirstPersonOnly };

struct MeshAnnotation {
    std::uint32_t mesh = 0;
    FirstPersonFlag flag = FirstPersonFlag::Auto;
};

// Where the first-person camera sits; the look-at settings are not kept.
struct FirstPerson {
    std::optional<std::uint32_t> bone;
    glm::vec3 bone_offset{0.0f};
    std::vector<MeshAnnotation> mesh_annotations;
};

enum class BlendShapePreset : std::uint8_t {
    Unknown,
    Neutral,
    A,
    I,
    U,
    E,
    O,
    Blink,
    Joy,
    Angry,
    Sorrow,
    Fun,
    LookUp,
    LookDown,
    LookLeft,
    LookRight,
    BlinkL,
    BlinkR,
};

// The preset of a "presetName" ("blink", "blink_l", ...); names VRM 0.x does not know give
// Unknown.
BlendShapePreset blend_shape_preset(std::string_view name);
// The file's name of a preset ("unknown" for Unknown).
std::string_view preset_name(BlendShapePreset preset);

struct MorphTargetBind {
    std::uint32_t mesh = 0;
    std::uint32_t morph_target = 0;
    // 0 to 1; the file writes 0 to 100.
    float weight = 0.0f;
};

struct MaterialValueBind {
    std::string material;
    std::string property;
    std::vector<float> target_value;
};

struct BlendShapeGroup {
    std::string name;
    BlendShapePreset preset = BlendShapePreset::Unknown;
    std::vector<MorphTargetBind> binds;
    std::vector<MaterialValueBind> material_values;
    bool is_binary = false;
};

struct SphereCollider {
    // In the space of the collider group's node.
    glm::vec3 offset{0.0f};
    float radius = 0.0f;
};

struct ColliderGroup {
    std::uint32_t node = 0;
    std::vector<SphereCollider> colliders;
};

// One spring-bone group; each listed bone is the root of a chain through its descendants.
struct SpringBoneGroup {
    std::string comment;
    float stiffness = 1.0f;
    float gravity_power = 0.0f;
    glm::vec3 gravity_dir{0.0f, -1.0f, 0.0f};
    float drag_force = 0.4f;
    std::optional<std::uint32_t> center;
    float hit_radius = 0.0f;
    std::vector<std::uint32_t> bones;
    // Indices into VrmExtension::collider_groups.
    std::vector<std::uint32_t> collider_groups;
};

// A material's entry of "materialProperties" (index for index with the document's materials):
// its shader and the shader's properties by Unity name ("_Color", "_MainTex", ...).
struct MaterialProperties {
    std::string name;
    std::string shader;
    std::int32_t render_queue = -1;
    std::map<std::string, float> floats;
    std::map<std::string, std::vector<float>> vectors;
    // Texture indices of the document.
    std::map<std::string, std::uint32_t> textures;
    std::map<std::string, bool> keywords;
    std::map<std::string, std::string> tags;
};

struct VrmExtension {
    std::string spec_version;
    std::string exporter_version;
    VrmMeta meta;
    // Humanoid bone name ("hips", "leftUpperArm", ...) to node index; always holds "hips".
    std::map<std::string, std::uint32_t> human_bones;
    FirstPerson first_person;
    std::vector<BlendShapeGroup> blend_shape_groups;
    std::vector<SpringBoneGroup> spring_groups;
    std::vector<ColliderGroup> collider_groups;
    std::vector<MaterialProperties> materials;

    std::optional<std::uint32_t> bone(std::string_view name) const;
    // The first group of a preset.
    const BlendShapeGroup* group(BlendShapePreset preset) const;
};

// Reads the extension from the bytes of a GLB file. Refuses a file that is not a GLB container,
// whose JSON chunk is not JSON, that has no VRM extension, or whose extension is malformed (a
// value of the wrong kind, an index that names nothing, a number that is not finite); the error
// names the offending item.
std::expected<VrmExtension, std::string> read_vrm_extension(std::span<const std::uint8_t> glb);

}  // namespace engine::vrm
