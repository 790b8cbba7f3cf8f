// Stage 11: the document must be a valid glTF 2.0 binary document: GLB chunk alignment, the
// required properties, the types and enumerations of the glTF 2.0 schema, and every index
// referring to an existing object. No URI is resolved and the VRM extension is not read here;
// the later stages read the tree again by their own rules.
#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "upload.hpp"

namespace kovali::avatar_contract::detail {
namespace {

// An optional property given as null counts as absent.
bool absent(const Json& object, std::string_view key) {
    return at(object, key).is_null();
}

// An integer literal (no fraction, no exponent) of at least `minimum`.
bool is_integer_at_least(const Json& value, std::int64_t minimum) {
    if (value.is_number_unsigned()) {
        // A minimum of zero or less holds for any unsigned value. Testing that first keeps a
        // negative minimum from being cast to a huge unsigned number.
        return minimum <= 0 || value.get<std::uint64_t>() >= static_cast<std::uint64_t>(minimum);
    }
    // Reached by values stored as signed, which is how the parser keeps negative literals.
    // Fractions and exponents are stored as floating point and fail the type test.
    return value.is_number_integer() && value.get<std::int64_t>() >= minimum;
}

// A set of predicates over one document. valid() sends each top-level array through collection(),
// which calls the member check for its kind of object, and those are built from the small helpers
// for optional, required, enumerated and index properties. Nothing is changed or cached, and a
// failure is just false, without a record of which property caused it.
class GltfSchema {
  public:
    explicit GltfSchema(const Json& document) : document_(document) {}

    bool valid() const {
        // Stops at the first false. The order of the collections is free, because an index is
        // compared only with the length of the array it points into, not with whether that array's
        // objects have passed. For animations, only the outer type is tested.
        return asset() && string_list("extensionsUsed") && string_list("extensionsRequired") &&
               optional_index(document_, "scene", "scenes") &&
               optional_object(document_, "extensions") &&
               collection("scenes", &GltfSchema::scene) && collection("nodes", &GltfSchema::node) &&
               collection("meshes", &GltfSchema::mesh) &&
               collection("accessors", &GltfSchema::accessor) &&
               collection("buffers", &GltfSchema::buffer) &&
               collection("bufferViews", &GltfSchema::buffer_view) &&
               collection("images", &GltfSchema::image) &&
               collection("textures", &GltfSchema::texture) &&
               collection("samplers", &GltfSchema::sampler) &&
               collection("materials", &GltfSchema::material) &&
               collection("skins", &GltfSchema::skin) &&
               collection("cameras", &GltfSchema::camera) &&
               (absent(document_, "animations") || at(document_, "animations").is_array());
    }

  private:
    using ObjectCheck = bool (GltfSchema::*)(const Json&) const;

    // Recomputed from the document on each use, so references can be checked before or after the
    // collection they name.
    std::uint64_t count(std::string_view collection) const {
        return array_length(document_, collection);
    }

    bool collection(std::string_view key, ObjectCheck check) const {
        if (absent(document_, key))
            return true;
        const Json& items = at(document_, key);
        // The object test comes before the others, so a member check may take it for granted that
        // it is given an object. An empty array passes.
        return items.is_array() && std::all_of(items.begin(), items.end(), [&](const Json& item) {
                   return item.is_object() && common(item) && (this->*check)(item);
               });
    }

    // "name", "extensions" and "extras" as every glTF object may have them.
    static bool common(const Json& object) {
        // "extras" has no test, because glTF lets it hold any JSON value.
        return optional_string(object, "name") && optional_object(object, "extensions");
    }

    // This and the other optional helpers share one pattern: a missing or null property passes,
    // and one that is present must have the right type.
    static bool optional_string(const Json& object, std::string_view key) {
        return absent(object, key) || at(object, key).is_string();
    }
    static bool optional_object(const Json& object, std::string_view key) {
        return absent(object, key) || at(object, key).is_object();
    }
    static bool optional_bool(const Json& object, std::string_view key) {
        return absent(object, key) || at(object, key).is_boolean();
    }
    static bool optional_number(const Json& object, std::string_view key) {
        return absent(object, key) || at(object, key).is_number();
    }
    static bool required_number(const Json& object, std::string_view key) {
        // Needs no separate presence test, because null is not a number.
        return at(object, key).is_number();
    }
    static bool optional_integer(const Json& object, std::string_view key, std::int64_t minimum) {
        return absent(object, key) || is_integer_at_least(at(object, key), minimum);
    }
    static bool required_integer(const Json& object, std::string_view key, std::int64_t minimum) {
        // A missing property is null, which is_integer_at_least refuses.
        return is_integer_at_least(at(object, key), minimum);
    }
    // An array of numbers, of exactly `length` entries when length is not 0.
    static bool number_array(const Json& object, std::string_view key, std::size_t length) {
        if (absent(object, key))
            return true;
        const Json& values = at(object, key);
        // The length is compared before the entries are visited. A "rotation" of three numbers
        // fails against length 4, while "weights" is checked with length 0 and may have any size.
        return values.is_array() && (length == 0 || values.size() == length) &&
               std::all_of(values.begin(), values.end(),
                           [](const Json& value) { return value.is_number(); });
    }
    static bool integer_enum(const Json& object, std::string_view key,
                             std::initializer_list<std::uint64_t> allowed, bool required) {
        // Absence is settled first and depends only on `required`; after that the value itself
        // must match.
        const Json& value = at(object, key);
        if (value.is_null())
            return !required;
        // Only non-negative integer literals can match, so 4.0 is refused where 4 is allowed. The
        // type test also guards the conversion after it.
        return value.is_number_unsigned() && std::find(allowed.begin(), allowed.end(),
                                                       value.get<std::uint64_t>()) != allowed.end();
    }
    static bool string_enum(const Json& object, std::string_view key,
                            std::initializer_list<std::string_view> allowed, bool required) {
        const Json& value = at(object, key);
        if (value.is_null())
            return !required;
        // get_ref throws on a value of another type, so is_string must come first. The comparison
        // is exact and case-sensitive: "vec3" does not match "VEC3".
        return value.is_string() && std::find(allowed.begin(), allowed.end(),
                                              value.get_ref<const std::string&>()) != allowed.end();
    }

    bool is_reference(const Json& value, std::string_view collection) const {
        // Indices count from zero: with 3 accessors, 0 to 2 pass and 3 fails. Null, negative and
        // fractional values fail the type test, so required_index can use this directly on a
        // missing property.
        return value.is_number_unsigned() && value.get<std::uint64_t>() < count(collection);
    }
    bool optional_index(const Json& object, std::string_view key,
                        std::string_view collection) const {
        return absent(object, key) || is_reference(at(object, key), collection);
    }
    bool required_index(const Json& object, std::string_view key,
                        std::string_view collection) const {
        return is_reference(at(object, key), collection);
    }
    bool index_array(const Json& object, std::string_view key, std::string_view collection,
                     bool required) const {
        const Json& values = at(object, key);
        // Null passes only where the array is optional: a scene may omit "nodes" and a node
        // "children", but a skin must have "joints".
        if (values.is_null())
            return !required;
        return values.is_array() &&
               std::all_of(values.begin(), values.end(),
                           [&](const Json& value) { return is_reference(value, collection); });
    }
    // An object whose every value refers to an accessor (attributes, morph targets).
    bool accessor_map(const Json& map) const {
        // Iterating over a JSON object yields its values, so attribute names are not looked at
        // here. A missing map is null and fails the object test, which makes "attributes"
        // mandatory for a primitive.
        return map.is_object() && std::all_of(map.begin(), map.end(), [&](const Json& value) {
                   return is_reference(value, "accessors");
               });
    }

    bool asset() const {
        // The asset object is mandatory: null is not an object and fails below.
        const Json& asset = at(document_, "asset");
        if (!asset.is_object() || !optional_string(asset, "generator") ||
            !optional_string(asset, "copyright") || !optional_string(asset, "minVersion") ||
            !optional_object(asset, "extensions")) {
            return false;
        }
        // "major.minor" with major version 2.
        const Json& version = at(asset, "version");
        if (!version.is_string())
            return false;
        const std::string_view text = version.get_ref<const std::string&>();
        // At least one digit must follow "2.", and only digits may. "2.0" and "2.15" pass, while
        // "2.", "2.0.1" and "3.0" fail. The length test runs first, so begin() + 2 always stays
        // within the text.
        return text.size() > 2 && text.starts_with("2.") &&
               std::all_of(text.begin() + 2, text.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    }

    bool string_list(std::string_view key) const {
        // A missing list passes, but one that is present must hold strings only; the extension
        // names themselves are not compared with anything here.
        if (absent(document_, key))
            return true;
        const Json& values = at(document_, key);
        return values.is_array() && std::all_of(values.begin(), values.end(),
                                                [](const Json& v) { return v.is_string(); });
    }

    bool scene(const Json& scene) const { return index_array(scene, "nodes", "nodes", false); }

    bool node(const Json& node) const {
        // The transform arrays have fixed sizes: 16 numbers for a matrix, 4 for a rotation, 3 each
        // for scale and translation.
        return optional_index(node, "camera", "cameras") &&
               index_array(node, "children", "nodes", false) &&
               optional_index(node, "skin", "skins") && optional_index(node, "mesh", "meshes") &&
               number_array(node, "matrix", 16) && number_array(node, "rotation", 4) &&
               number_array(node, "scale", 3) && number_array(node, "translation", 3) &&
               number_array(node, "weights", 0);
    }

    bool mesh(const Json& mesh) const {
        const Json& primitives = at(mesh, "primitives");
        // "primitives" is mandatory, as null is not an array. The lambda needs `this->` because
        // its parameter has the same name as the member function.
        return primitives.is_array() && number_array(mesh, "weights", 0) &&
               std::all_of(primitives.begin(), primitives.end(),
                           [&](const Json& primitive) { return this->primitive(primitive); });
    }

    bool primitive(const Json& primitive) const {
        // Primitives are nested in meshes and do not pass through collection(), so the object and
        // "extensions" tests are repeated here.
        if (!primitive.is_object() || !optional_object(primitive, "extensions") ||
            !accessor_map(at(primitive, "attributes")) ||
            !optional_index(primitive, "indices", "accessors") ||
            !optional_index(primitive, "material", "materials") ||
            !integer_enum(primitive, "mode", {0, 1, 2, 3, 4, 5, 6}, false)) {
            return false;
        }
        if (absent(primitive, "targets"))
            return true;
        const Json& targets = at(primitive, "targets");
        // Each target has the same form as "attributes": an object whose values are accessor
        // indices.
        return targets.is_array() &&
               std::all_of(targets.begin(), targets.end(),
                           [&](const Json& target) { return accessor_map(target); });
    }

    bool accessor(const Json& accessor) const {
        // The buffer view is optional, so reader_for has to deal with an accessor that has none.
        // The count must be at least 1, and "min" and "max" may have any length here because they
        // are not compared with the accessor's type.
        if (!optional_index(accessor, "bufferView", "bufferViews") ||
            !optional_integer(accessor, "byteOffset", 0) ||
            !integer_enum(accessor, "componentType", {5120, 5121, 5122, 5123, 5125, 5126}, true) ||
            !optional_bool(accessor, "normalized") || !required_integer(accessor, "count", 1) ||
            !string_enum(accessor, "type",
                         {"SCALAR", "VEC2", "VEC3", "VEC4", "MAT2", "MAT3", "MAT4"}, true) ||
            !number_array(accessor, "max", 0) || !number_array(accessor, "min", 0)) {
            return false;
        }
        if (absent(accessor, "sparse"))
            return true;
        const Json& sparse = at(accessor, "sparse");
        const Json& indices = at(sparse, "indices");
        const Json& values = at(sparse, "values");
        // Stricter than the accessor itself: both parts of a sparse accessor must name a buffer
        // view, and the indices may only use the three component types that triangle indices are
        // also limited to.
        return sparse.is_object() && required_integer(sparse, "count", 1) && indices.is_object() &&
               required_index(indices, "bufferView", "bufferViews") &&
               optional_integer(indices, "byteOffset", 0) &&
               integer_enum(indices, "componentType", {5121, 5123, 5125}, true) &&
               values.is_object() && required_index(values, "bufferView", "bufferViews") &&
               optional_integer(values, "byteOffset", 0);
    }

    bool buffer(const Json& buffer) const {
        // A "uri" only has to be a string. The length has to be a positive integer, so an empty
        // buffer is refused.
        return optional_string(buffer, "uri") && required_integer(buffer, "byteLength", 1);
    }

    bool buffer_view(const Json& view) const {
        const Json& stride = at(view, "byteStride");
        // Allows multiples of 4 from 4 to 252: 12 passes, 14 fails on the remainder and 256 on the
        // upper limit. The integer test comes first, so the unsigned conversions only see positive
        // integers. Without a stride, reader_for uses the element size.
        const bool stride_ok = stride.is_null() || (is_integer_at_least(stride, 4) &&
                                                    stride.get<std::uint64_t>() <= 252 &&
                                                    stride.get<std::uint64_t>() % 4 == 0);
        return required_index(view, "buffer", "buffers") &&
               optional_integer(view, "byteOffset", 0) && required_integer(view, "byteLength", 1) &&
               stride_ok && integer_enum(view, "target", {34962, 34963}, false);
    }

    bool image(const Json& image) const {
        // Exactly one of "uri" and "bufferView"; data in a view says its type.
        const bool has_uri = !absent(image, "uri");
        const bool has_view = !absent(image, "bufferView");
        // Inequality of the two flags is an exclusive or, so having both or neither fails.
        // has_view also decides whether "mimeType" is required; next to a "uri" it may be missing,
        // but if given it must still be one of the two listed.
        return has_uri != has_view && optional_string(image, "uri") &&
               optional_index(image, "bufferView", "bufferViews") &&
               string_enum(image, "mimeType", {"image/jpeg", "image/png"}, has_view);
    }

    bool texture(const Json& texture) const {
        // Both indices may be missing, so later code can't assume that a texture has an image.
        return optional_index(texture, "sampler", "samplers") &&
               optional_index(texture, "source", "images");
    }

    bool sampler(const Json& sampler) const {
        // minFilter takes the two magFilter values and four more. All four properties are
        // optional.
        return integer_enum(sampler, "magFilter", {9728, 9729}, false) &&
               integer_enum(sampler, "minFilter", {9728, 9729, 9984, 9985, 9986, 9987}, false) &&
               integer_enum(sampler, "wrapS", {33071, 33648, 10497}, false) &&
               integer_enum(sampler, "wrapT", {33071, 33648, 10497}, false);
    }

    bool texture_info(const Json& object, std::string_view key) const {
        if (absent(object, key))
            return true;
        const Json& info = at(object, key);
        // One check serves all five material textures, so "scale" and "strength" are accepted as
        // numbers on each of them. Only "index" is mandatory.
        return info.is_object() && optional_object(info, "extensions") &&
               required_index(info, "index", "textures") && optional_integer(info, "texCoord", 0) &&
               optional_number(info, "scale") && optional_number(info, "strength");
    }

    bool material(const Json& material) const {
        const Json& pbr = at(material, "pbrMetallicRoughness");
        // Absence is tested first because a missing property reads as null, which would fail the
        // object test although the property is optional.
        const bool pbr_ok =
            absent(material, "pbrMetallicRoughness") ||
            (pbr.is_object() && number_array(pbr, "baseColorFactor", 4) &&
             texture_info(pbr, "baseColorTexture") && optional_number(pbr, "metallicFactor") &&
             optional_number(pbr, "roughnessFactor") &&
             texture_info(pbr, "metallicRoughnessTexture"));
        return pbr_ok && texture_info(material, "normalTexture") &&
               texture_info(material, "occlusionTexture") &&
               texture_info(material, "emissiveTexture") &&
               number_array(material, "emissiveFactor", 3) &&
               string_enum(material, "alphaMode", {"OPAQUE", "MASK", "BLEND"}, false) &&
               optional_number(material, "alphaCutoff") && optional_bool(material, "doubleSided");
    }

    bool skin(const Json& skin) const {
        // Only the joint list is mandatory. The inverse bind matrices must refer to an existing
        // accessor, whose type and count are not examined here.
        return optional_index(skin, "inverseBindMatrices", "accessors") &&
               optional_index(skin, "skeleton", "nodes") &&
               index_array(skin, "joints", "nodes", true);
    }

    bool camera(const Json& camera) const {
        // Must come first: it leaves only two possible types, so whatever is not "perspective"
        // below is "orthographic".
        if (!string_enum(camera, "type", {"perspective", "orthographic"}, true))
            return false;
        if (at(camera, "type") == "perspective") {
            const Json& perspective = at(camera, "perspective");
            // "zfar" is optional here, as glTF allows an infinite perspective projection, but the
            // orthographic branch requires it.
            return perspective.is_object() && required_number(perspective, "yfov") &&
                   required_number(perspective, "znear") && optional_number(perspective, "zfar") &&
                   optional_number(perspective, "aspectRatio");
        }
        const Json& orthographic = at(camera, "orthographic");
        return orthographic.is_object() && required_number(orthographic, "xmag") &&
               required_number(orthographic, "ymag") && required_number(orthographic, "zfar") &&
               required_number(orthographic, "znear");
    }

    // Kept by reference, so the document must outlive the checker. check_gltf uses a temporary
    // checker within a single expression.
    const Json& document_;
};

}  // namespace

Status check_gltf(const Upload& upload) {
    // GLB chunks start and end on 4-byte boundaries.
    if (upload.json_length % 4 != 0 || upload.bin.size() % 4 != 0 ||
        !GltfSchema(upload.document).valid()) {
        return fail("Invalid glTF references or mesh data");
    }
    return {};
}

}  // namespace kovali::avatar_contract::detail
