/*
 * Reads the "VRM" extension out of a GLB's JSON chunk into plain structs and answers lookups on
 * the result. read_vrm_document parses the chunk, counts the document's nodes, meshes, textures
 * and materials, then hands the extension object to one reader per part. The counts come first
 * because the parts check their indices against them. All parts share one JsonReader; they return
 * nothing and leave errors there, and a single check at the end turns an error into the failure of
 * the whole read. read_vrm_extension is the same read with the textures dropped.
 */
#include <engine/vrm/vrm_extension.hpp>

#include <array>
#include <utility>

#include <fmt/format.h>

#include <engine/glb/glb.hpp>
#include "vrm_document.hpp"

namespace engine::vrm {
namespace {

using detail::Json;
using detail::JsonReader;
using detail::place;

// Serves both directions, name to preset and preset to name, so each preset and each text may
// stand here only once. A new preset needs a row and a larger array size; a size larger than the
// number of rows would add rows with an empty name.
constexpr std::array<std::pair<BlendShapePreset, std::string_view>, 18> presets{{
    {BlendShapePreset::Unknown, "unknown"},
    {BlendShapePreset::Neutral, "neutral"},
    {BlendShapePreset::A, "a"},
    {BlendShapePreset::I, "i"},
    {BlendShapePreset::U, "u"},
    {BlendShapePreset::E, "e"},
    {BlendShapePreset::O, "o"},
    {BlendShapePreset::Blink, "blink"},
    {BlendShapePreset::Joy, "joy"},
    {BlendShapePreset::Angry, "angry"},
    {BlendShapePreset::Sorrow, "sorrow"},
    {BlendShapePreset::Fun, "fun"},
    {BlendShapePreset::LookUp, "lookup"},
    {BlendShapePreset::LookDown, "lookdown"},
    {BlendShapePreset::LookLeft, "lookleft"},
    {BlendShapePreset::LookRight, "lookright"},
    {BlendShapePreset::BlinkL, "blink_l"},
    {BlendShapePreset::BlinkR, "blink_r"},
}};

// A list the document lacks keeps the count 0, which leaves no valid index into it.
detail::DocumentCounts counts_of(JsonReader& reader, const Json& document) {
    detail::DocumentCounts counts;
    if (const Json* nodes = reader.array(document, "nodes", "")) {
        counts.nodes = nodes->size();
    }
    if (const Json* textures = reader.array(document, "textures", "")) {
        counts.textures = textures->size();
    }
    if (const Json* materials = reader.array(document, "materials", "")) {
        counts.materials = materials->size();
    }
    if (const Json* meshes = reader.array(document, "meshes", "")) {
        counts.meshes = meshes->size();
        for (std::size_t m = 0; m < meshes->size(); ++m) {
            // Primitives of one mesh may differ in their targets; with 0, 3 and 2 of them the mesh
            // counts 3.
            std::size_t most = 0;
            const std::string at = place("meshes", m);
            if (const Json* primitives = reader.array((*meshes)[m], "primitives", at)) {
                for (std::size_t p = 0; p < primitives->size(); ++p) {
                    if (const Json* targets = reader.array((*primitives)[p], "targets",
                                                           place(at + ".primitives", p))) {
                        most = std::max(most, targets->size());
                    }
                }
            }
            // Added for a mesh without primitives or targets too, as 0, so that morph_targets[m]
            // belongs to mesh m. read_binds indexes the list on that promise.
            counts.morph_targets.push_back(most);
        }
    }
    return counts;
}

// The block is optional: without it the fields keep their initial values. The usage and licence
// entries are stored as the file's text and are not checked against known values.
void read_meta(JsonReader& reader, const Json& vrm, const detail::DocumentCounts& counts,
               VrmMeta& out) {
    const Json* meta = reader.object(vrm, "meta", "");
    if (meta == nullptr) {
        return;
    }
    const std::string_view at = "meta";
    out.title = reader.text(*meta, "title", at);
    out.version = reader.text(*meta, "version", at);
    out.author = reader.text(*meta, "author", at);
    out.contact_information = reader.text(*meta, "contactInformation", at);
    out.reference = reader.text(*meta, "reference", at);
    out.texture = reader.index(*meta, "texture", counts.textures, "texture", at, true);
    // "Ussage" is how VRM 0.x spells these keys.
    out.allowed_user_name = reader.text(*meta, "allowedUserName", at);
    out.violent_usage = reader.text(*meta, "violentUssageName", at);
    out.sexual_usage = reader.text(*meta, "sexualUssageName", at);
    out.commercial_usage = reader.text(*meta, "commercialUssageName", at);
    out.other_permission_url = reader.text(*meta, "otherPermissionUrl", at);
    out.license_name = reader.text(*meta, "licenseName", at);
    out.other_license_url = reader.text(*meta, "otherLicenseUrl", at);
}

// The one part that must be present: a missing "humanBones" or a list without "hips" fails the
// read, while the other parts may be absent. Bone names are not compared with a list of known
// ones.
void read_humanoid(JsonReader& reader, const Json& vrm, const detail::DocumentCounts& counts,
                   VrmExtension& out) {
    const Json* humanoid = reader.object(vrm, "humanoid", "");
    const Json* bones = humanoid ? reader.array(*humanoid, "humanBones", "humanoid") : nullptr;
    // Comes before the null test so that a value of the wrong type keeps the reader's message and
    // is not reported as missing.
    if (!reader.ok()) {
        return;
    }
    if (bones == nullptr) {
        reader.fail("humanoid.humanBones is missing");
        return;
    }
    for (std::size_t i = 0; i < bones->size(); ++i) {
        const std::string at = place("humanoid.humanBones", i);
        const Json& bone = (*bones)[i];
        if (!bone.is_object()) {
            reader.fail(fmt::format("{} is not an object", at));
            return;
        }
        std::string name = reader.text(bone, "bone", at);
        std::optional<std::uint32_t> node = reader.index(bone, "node", counts.nodes, "node", at);
        if (!reader.ok()) {
            return;
        }
        // The reader had no complaint up to here, so this catches entries that simply leave out
        // the name or the node.
        if (name.empty() || !node) {
            reader.fail(fmt::format("{} needs a bone name and a node", at));
            return;
        }
        // As in other VRM readers, a bone given twice takes its later node.
        out.human_bones.insert_or_assign(std::move(name), *node);
    }
    // Also catches an empty bone list, for which the loop above does nothing.
    if (!out.human_bones.contains("hips")) {
        reader.fail("humanoid has no \"hips\" bone");
    }
}

// The comparison is exact, including case. Any other text, an empty one included, falls back to
// Auto and is no error.
FirstPersonFlag first_person_flag(std::string_view text) {
    if (text == "Both")
        return FirstPersonFlag::Both;
    if (text == "ThirdPersonOnly")
        return FirstPersonFlag::ThirdPersonOnly;
    if (text == "FirstPersonOnly")
        return FirstPersonFlag::FirstPersonOnly;
    return FirstPersonFlag::Auto;
}

void read_first_person(JsonReader& reader, const Json& vrm, const detail::DocumentCounts& counts,
                       FirstPerson& out) {
    const Json* first = reader.object(vrm, "firstPerson", "");
    if (first == nullptr) {
        return;
    }
    const std::string_view at = "firstPerson";
    out.bone = reader.index(*first, "firstPersonBone", counts.nodes, "node", at, true);
    // The offset is stored in glTF axes, not in the Unity axes of the file; without one it is
    // zero.
    out.bone_offset = reader.unity_vector(*first, "firstPersonBoneOffset", glm::vec3(0.0f), at);
    const Json* annotations = reader.array(*first, "meshAnnotations", at);
    if (annotations == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < annotations->size() && reader.ok(); ++i) {
        const std::string where = place("firstPerson.meshAnnotations", i);
        const Json& annotation = (*annotations)[i];
        auto mesh = reader.index(annotation, "mesh", counts.meshes, "mesh", where);
        std::string flag = reader.text(annotation, "firstPersonFlag", where);
        // An annotation that names no mesh is passed over, unlike a blend shape bind, where that
        // is an error.
        if (mesh) {
            out.mesh_annotations.push_back({*mesh, first_person_flag(flag)});
        }
    }
}

}  // namespace

// Matches exact lower-case text, so "Blink" gives Unknown. The result does not tell an
// unrecognised name from a literal "unknown".
BlendShapePreset blend_shape_preset(std::string_view name) {
    for (const auto& [preset, text] : presets) {
        if (text == name) {
            return preset;
        }
    }
    return BlendShapePreset::Unknown;
}

std::string_view preset_name(BlendShapePreset preset) {
    for (const auto& [p, text] : presets) {
        if (p == preset) {
            return text;
        }
    }
    // Reached only for a value that has no row in the table.
    return "unknown";
}

// An absent bone gives nullopt and not 0, because 0 is a valid node index.
std::optional<std::uint32_t> VrmExtension::bone(std::string_view name) const {
    auto it = human_bones.find(std::string(name));
    return it == human_bones.end() ? std::nullopt : std::optional(it->second);
}

// Returns the first group with the preset, or null. The pointer refers into blend_shape_groups and
// ends with any change that moves its elements. Groups with unrecognised preset names all share
// Unknown, so only the first of them can be found this way.
const BlendShapeGroup* VrmExtension::group(BlendShapePreset preset) const {
    for (const BlendShapeGroup& g : blend_shape_groups) {
        if (g.preset == preset) {
            return &g;
        }
    }
    return nullptr;
}

namespace detail {

std::expected<VrmDocument, std::string> read_vrm_document(std::span<const std::uint8_t> glb) {
    auto text = engine::glb::json_chunk(glb);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // test turns into an error.
    const Json document = Json::parse(*text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::unexpected(std::string("the GLB JSON chunk is not a JSON object"));
    }
    JsonReader reader;
    const Json* extensions = reader.object(document, "extensions", "");
    const Json* vrm = extensions ? reader.object(*extensions, "VRM", "extensions") : nullptr;
    // Only a plain absence is reported here. If "extensions" or "VRM" has the wrong type, the
    // reader holds an error and the final check reports that.
    if (reader.ok() && vrm == nullptr) {
        return std::unexpected(std::string("the document has no VRM extension"));
    }
    VrmDocument out;
    const DocumentCounts counts = counts_of(reader, document);
    // Also guards the dereferences of vrm: it is null here only if the reader has already failed,
    // and then the block is skipped.
    if (reader.ok()) {
        VrmExtension& ext = out.extension;
        ext.spec_version = reader.text(*vrm, "specVersion", "");
        ext.exporter_version = reader.text(*vrm, "exporterVersion", "");
        read_meta(reader, *vrm, counts, ext.meta);
        read_humanoid(reader, *vrm, counts, ext);
        read_first_person(reader, *vrm, counts, ext.first_person);
        read_blend_shapes(reader, *vrm, counts, ext);
        read_secondary_animation(reader, *vrm, counts, ext);
        read_material_properties(reader, *vrm, counts, ext);
        // Textures belong to the glTF document and not to the extension, so this takes the
        // document's root object.
        out.textures = read_textures(reader, document);
    }
    // Whatever the parts had filled in before an error is discarded with out; callers never get a
    // half-read extension.
    if (!reader.ok()) {
        return std::unexpected(fmt::format("VRM extension: {}", *reader.error()));
    }
    return out;
}

}  // namespace detail

std::expected<VrmExtension, std::string> read_vrm_extension(std::span<const std::uint8_t> glb) {
    auto document = detail::read_vrm_document(glb);
    if (!document) {
        return std::unexpected(std::move(document.error()));
    }
    return std::move(document->extension);
}

}  // namespace engine::vrm
