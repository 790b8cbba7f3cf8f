// "materialProperties" and the document's textures they name.
#include <fmt/format.h>

#include <engine/scene/gltf.hpp>

#include "vrm_document.hpp"

namespace engine::vrm::detail {
namespace {

// The glTF sampler as the engine's scene import reads it; absent codes take glTF's defaults.
mesh::ImageSampler sampler(const Json& s) {
    // Gives -1 for a code that is absent and also for one that is not an integer, so a wrong type
    // is no error here.
    auto code = [&](std::string_view key) {
        const Json* v = JsonReader::find(s, key);
        return v != nullptr && v->is_number_integer() ? v->get<int>() : -1;
    };
    return scene::gltf_sampler(code("magFilter"), code("minFilter"), code("wrapS"), code("wrapT"));
}

// Copies one JSON object of named values into out. The callback turns a value into an optional T
// and reports its own errors on the reader: an empty result leaves the key out, and an error ends
// the loop. A missing object leaves the map empty.
template <class T, class Read>
void read_map(JsonReader& reader, const Json& material, std::string_view key, const std::string& at,
              std::map<std::string, T>& out, Read read) {
    const Json* values = reader.object(material, key, at);
    if (values == nullptr) {
        return;
    }
    const std::string where = place(at, key);
    for (auto it = values->begin(); it != values->end() && reader.ok(); ++it) {
        if (auto value = read(*it, place(where, it.key()))) {
            out.insert_or_assign(it.key(), std::move(*value));
        }
    }
}

}  // namespace

// Keeps the entries in file order, which matters because the loader pairs entry i with glTF
// material i. Property names are kept as they stand, whether the engine uses them or not.
void read_material_properties(JsonReader& reader, const Json& vrm, const DocumentCounts& counts,
                              VrmExtension& out) {
    const Json* materials = reader.array(vrm, "materialProperties", "");
    for (std::size_t i = 0; materials != nullptr && i < materials->size() && reader.ok(); ++i) {
        const std::string at = place("materialProperties", i);
        const Json& material = (*materials)[i];
        if (!material.is_object()) {
            reader.fail(fmt::format("{} is not an object", at));
            return;
        }
        MaterialProperties m;
        m.name = reader.text(material, "name", at);
        m.shader = reader.text(material, "shader", at);
        // Without the key, m.render_queue keeps its initial value. Whole numbers from -1 to 100000
        // pass, so 2450 does, while 2450.5 or a text fails.
        if (const Json* queue = JsonReader::find(material, "renderQueue")) {
            // The range is tested in 64 bits before the value is narrowed: 4294967296 is refused
            // here, where a 32-bit read could have turned it into 0.
            if (!queue->is_number_integer() || queue->get<std::int64_t>() < -1 ||
                queue->get<std::int64_t>() > 100000) {
                reader.fail(fmt::format("{}.renderQueue is not a render queue", at));
            } else {
                m.render_queue = queue->get<std::int32_t>();
            }
        }
        read_map(
            reader, material, "floatProperties", at, m.floats,
            [&](const Json& v, const std::string& where) { return reader.number_value(v, where); });
        read_map(reader, material, "vectorProperties", at, m.vectors,
                 [&](const Json& v, const std::string& where) -> std::optional<std::vector<float>> {
                     // Shorter lists, even an empty one, are accepted and not padded, so whoever
                     // uses a vector must check its size before taking a component.
                     if (!v.is_array() || v.size() > 4) {
                         reader.fail(fmt::format("{} is not a list of up to 4 numbers", where));
                         return std::nullopt;
                     }
                     std::vector<float> numbers;
                     for (std::size_t k = 0; k < v.size(); ++k) {
                         if (auto n = reader.number_value(v[k], place(where, k))) {
                             numbers.push_back(*n);
                         }
                     }
                     return numbers;
                 });
        read_map(reader, material, "textureProperties", at, m.textures,
                 [&](const Json& v, const std::string& where) {
                     // The value is an index into the document's textures, not its images;
                     // read_textures provides the slot that leads on to the image and sampler.
                     return reader.index_value(v, counts.textures, "texture", where);
                 });
        read_map(reader, material, "keywordMap", at, m.keywords,
                 [&](const Json& v, const std::string& where) -> std::optional<bool> {
                     // Only JSON true and false count; a 0 or 1 is an error.
                     if (!v.is_boolean()) {
                         reader.fail(fmt::format("{} is not true or false", where));
                         return std::nullopt;
                     }
                     return v.get<bool>();
                 });
        read_map(reader, material, "tagMap", at, m.tags,
                 [&](const Json& v, const std::string& where) -> std::optional<std::string> {
                     if (!v.is_string()) {
                         reader.fail(fmt::format("{} is not a text", where));
                         return std::nullopt;
                     }
                     return v.get<std::string>();
                 });
        // This runs after an error as well; the loop then ends and read_vrm_document discards the
        // list.
        out.materials.push_back(std::move(m));
    }
}

// Adds one slot per texture, even if it has no image or sampler, so that slot i stays texture i.
// Texture properties index the result directly, and skipping an entry would shift all later ones.
std::vector<TextureSlot> read_textures(JsonReader& reader, const Json& document) {
    std::vector<TextureSlot> out;
    const Json* textures = reader.array(document, "textures", "");
    const Json* samplers = reader.array(document, "samplers", "");
    // Looked up without the reader, so an "images" that is not an array counts as no images and
    // sets no error by itself.
    const Json* image_list = JsonReader::find(document, "images");
    const std::size_t images =
        image_list != nullptr && image_list->is_array() ? image_list->size() : 0;
    for (std::size_t i = 0; textures != nullptr && i < textures->size(); ++i) {
        const std::string at = place("textures", i);
        const Json& texture = (*textures)[i];
        TextureSlot slot;
        slot.image = reader.index(texture, "source", images, "image", at);
        // Without a samplers list the limit is 0 and no index can pass, so samplers is not null
        // wherever s has a value.
        auto s = reader.index(texture, "sampler", samplers ? samplers->size() : 0, "sampler", at);
        // A texture that names no sampler keeps the default-made ImageSampler of its slot.
        if (s) {
            slot.sampler = sampler((*samplers)[*s]);
        }
        out.push_back(slot);
    }
    return out;
}

}  // namespace engine::vrm::detail
