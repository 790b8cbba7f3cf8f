// "blendShapeMaster": the expression groups and what each one drives.
#include <fmt/format.h>

#include "vrm_document.hpp"

namespace engine::vrm::detail {
namespace {

// Adds one entry to out.binds for each element of the group's "binds". The mesh has to be known
// before the morph target, because the range of a target index depends on its mesh. The first bad
// element ends the reading with an error on the reader. A group without binds is valid and stays
// empty.
void read_binds(JsonReader& reader, const Json& group, const std::string& at,
                const DocumentCounts& counts, BlendShapeGroup& out) {
    const Json* binds = reader.array(group, "binds", at);
    for (std::size_t i = 0; binds != nullptr && i < binds->size() && reader.ok(); ++i) {
        const std::string where = place(at + ".binds", i);
        const Json& bind = (*binds)[i];
        if (!bind.is_object()) {
            reader.fail(fmt::format("{} is not an object", where));
            return;
        }
        auto mesh = reader.index(bind, "mesh", counts.meshes, "mesh", where);
        // This check keeps the reader's own message for a bad mesh index; the one below is only
        // for a mesh that was left out.
        if (!reader.ok()) {
            return;
        }
        if (!mesh) {
            reader.fail(fmt::format("{} names no mesh", where));
            return;
        }
        // The limit is the largest target count among the mesh's primitives. If they have 2 and 3
        // targets, index 2 passes, though the first primitive has no such target. The lookup by
        // *mesh relies on counts_of adding one entry per mesh.
        auto target = reader.index(bind, "index", counts.morph_targets[*mesh], "morph target",
                                   place(where, fmt::format("index (of mesh {})", *mesh)));
        const float weight = reader.number(bind, "weight", 0.0f, where);
        if (!reader.ok()) {
            return;
        }
        if (!target) {
            reader.fail(fmt::format("{} names no morph target", where));
            return;
        }
        // The file counts weights in percent: 100 becomes 1.0 and 25 becomes 0.25. Nothing is
        // clamped, so 150 becomes 1.5.
        out.binds.push_back({*mesh, *target, weight / 100.0f});
    }
}

// Keeps material and property as the names the file gives, without looking either up, so a bind
// may name a material the document does not have.
void read_material_values(JsonReader& reader, const Json& group, const std::string& at,
                          BlendShapeGroup& out) {
    const Json* values = reader.array(group, "materialValues", at);
    for (std::size_t i = 0; values != nullptr && i < values->size() && reader.ok(); ++i) {
        const std::string where = place(at + ".materialValues", i);
        const Json& value = (*values)[i];
        MaterialValueBind bind;
        bind.material = reader.text(value, "materialName", where);
        bind.property = reader.text(value, "propertyName", where);
        const Json* target = reader.array(value, "targetValue", where);
        for (std::size_t k = 0; target != nullptr && k < target->size() && reader.ok(); ++k) {
            if (auto n = reader.number_value((*target)[k], place(where + ".targetValue", k))) {
                bind.target_value.push_back(*n);
            }
        }
        // A bind read while an error came up is still added; read_vrm_document drops the whole
        // result in that case.
        out.material_values.push_back(std::move(bind));
    }
}

}  // namespace

// A missing master or group list leaves out.blend_shape_groups empty and is no error.
void read_blend_shapes(JsonReader& reader, const Json& vrm, const DocumentCounts& counts,
                       VrmExtension& out) {
    const Json* master = reader.object(vrm, "blendShapeMaster", "");
    const Json* groups =
        master ? reader.array(*master, "blendShapeGroups", "blendShapeMaster") : nullptr;
    for (std::size_t i = 0; groups != nullptr && i < groups->size() && reader.ok(); ++i) {
        const std::string at = place("blendShapeMaster.blendShapeGroups", i);
        const Json& group = (*groups)[i];
        if (!group.is_object()) {
            reader.fail(fmt::format("{} is not an object", at));
            return;
        }
        BlendShapeGroup g;
        g.name = reader.text(group, "name", at);
        // A preset name outside the table gives Unknown and does not fail the load; such a group
        // can then be told apart only by its own name.
        g.preset = blend_shape_preset(reader.text(group, "presetName", at));
        g.is_binary = reader.boolean(group, "isBinary", false, at);
        read_binds(reader, group, at, counts, g);
        read_material_values(reader, group, at, g);
        // File order is kept, and VrmExtension::group relies on it: of two groups with the same
        // preset it returns the earlier.
        out.blend_shape_groups.push_back(std::move(g));
    }
}

}  // namespace engine::vrm::detail
