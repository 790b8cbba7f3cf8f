/*
 * Wraps the glTF reader so the avatar and clip loaders get checked, plain data. parse_glb turns
 * bytes into a model with file access refused and images skipped; nodes then builds the hierarchy
 * with parents and rest world matrices, and read_floats unpacks one accessor into a flat float
 * array. Both work on a model already parsed and check the indices and sizes they use themselves.
 * Failures come back as text, and exceptions thrown while reading are turned into text as well.
 */
#include "gltf_document.hpp"

#include <cstring>
#include <exception>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

#include "kovali/animation_data/retarget.hpp"

namespace kovali::animation_data::detail {

namespace {

// Clip and avatar files carry everything in their own binary chunk: any other file the
// document names is refused, so untrusted bytes never open a path.
bool refuse_exists(const std::string&, void*) {
    return false;
}
std::string keep_path(const std::string& path, void*) {
    return path;
}
bool refuse_read(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    // Appended to the reader's error text, which parse_glb hands on to its caller.
    if (err != nullptr)
        *err += "External file not allowed: " + path + "\n";
    return false;
}
bool refuse_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err != nullptr)
        *err += "Writing files is not allowed\n";
    return false;
}
// Images are not needed for animation data.
bool skip_image(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                const unsigned char*, int, void*) {
    // Reports success without decoding, so an embedded image in any format cannot fail the load.
    return true;
}

std::string trimmed(std::string text) {
    // Messages such as the refusals above end in a newline, which would break up the single-line
    // error.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A full matrix takes precedence over separate parts. Absent parts keep their identity value.
glm::mat4 local_matrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        glm::mat4 m;
        // Both glTF and glm store matrices column by column, so the 16 values copy over in order.
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(m)[i] = static_cast<float>(node.matrix[i]);
        return m;
    }
    glm::mat4 t(1.0f);
    if (node.translation.size() == 3) {
        t[3] = glm::vec4(static_cast<float>(node.translation[0]),
                         static_cast<float>(node.translation[1]),
                         static_cast<float>(node.translation[2]), 1.0f);
    }
    glm::quat r(1.0f, 0.0f, 0.0f, 0.0f);
    if (node.rotation.size() == 4) {
        r = glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                      static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
    }
    glm::mat4 s(1.0f);
    if (node.scale.size() == 3) {
        s[0][0] = static_cast<float>(node.scale[0]);
        s[1][1] = static_cast<float>(node.scale[1]);
        s[2][2] = static_cast<float>(node.scale[2]);
    }
    // Scale applies first, then rotation, then translation, as glTF defines it.
    return t * glm::mat4_cast(r) * s;
}

// The reader leaves absent properties empty. A wrong length has to be refused here, because
// local_matrix would silently treat it as absent.
bool well_formed(const tinygltf::Node& node) {
    const auto sized = [](const std::vector<double>& v, std::size_t n) {
        return v.empty() || v.size() == n;
    };
    return sized(node.matrix, 16) && sized(node.translation, 3) && sized(node.rotation, 4) &&
           sized(node.scale, 3);
}

std::size_t component_size(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            // Zero marks a type read_floats refuses, such as 32-bit unsigned integers.
            return 0;
    }
}

// Integers are scaled to fractions whether or not the accessor is flagged as normalised, so
// callers that care must check the flag.
float component(const unsigned char* p, int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            std::int8_t v;
            // Copied byte by byte here and below, since data in the buffer need not be aligned for
            // its type.
            std::memcpy(&v, p, 1);
            // The signed range has one more negative value: -128 / 127 is about -1.008 and is
            // clamped to -1.
            return std::max(static_cast<float>(v) / 127.0f, -1.0f);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return static_cast<float>(*p) / 255.0f;
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return std::max(static_cast<float>(v) / 32767.0f, -1.0f);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<float>(v) / 65535.0f;
        }
        // Only floats get here, because read_floats has refused every type without a component
        // size.
        default: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

}  // namespace

std::expected<tinygltf::Model, std::string> parse_glb(std::span<const std::uint8_t> bytes) {
    // The reader takes the length as unsigned int; a larger size would wrap in the cast below and
    // load a truncated file.
    if (bytes.size() > std::numeric_limits<unsigned int>::max())
        return std::unexpected("GLB file too large");
    tinygltf::TinyGLTF reader;
    // Must be set before loading, as the reader calls these while it parses.
    reader.SetFsCallbacks({refuse_exists, keep_path, refuse_read, refuse_write, nullptr});
    reader.SetImageLoader(skip_image, nullptr);
    tinygltf::Model model;
    std::string err;
    std::string warn;
    bool ok = false;
    try {
        ok = reader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                         static_cast<unsigned int>(bytes.size()));
    } catch (const std::exception& error) {
        err = error.what();
    }
    if (!ok) {
        err = trimmed(std::move(err));
        // Guarantees a non-empty error text when the reader fails without a message.
        return std::unexpected(err.empty() ? std::string("Invalid glTF") : err);
    }
    return model;
}

std::expected<std::vector<Node>, std::string> nodes(const tinygltf::Model& model) {
    const std::size_t n = model.nodes.size();
    std::vector<Node> out(n);
    std::vector<glm::mat4> local(n);
    for (std::size_t i = 0; i < n; ++i) {
        const tinygltf::Node& source = model.nodes[i];
        // Checked before any component is read, so the sizes tested below are either the full
        // length or zero.
        if (!well_formed(source))
            return std::unexpected(fmt::format("node {} has a malformed transform", i));
        Node& node = out[i];
        node.name = source.name;
        local[i] = local_matrix(source);
        if (source.matrix.size() == 16) {
            // A matrix is split into rotation and position; its scale survives only in the world
            // matrix.
            node.rotation = retarget::rotation_part(local[i]);
            node.translation = glm::vec3(local[i][3]);
        } else {
            if (source.rotation.size() == 4) {
                node.rotation = glm::quat(
                    static_cast<float>(source.rotation[3]), static_cast<float>(source.rotation[0]),
                    static_cast<float>(source.rotation[1]), static_cast<float>(source.rotation[2]));
            }
            if (source.translation.size() == 3) {
                node.translation = glm::vec3(static_cast<float>(source.translation[0]),
                                             static_cast<float>(source.translation[1]),
                                             static_cast<float>(source.translation[2]));
            }
        }
        for (const int child : source.children) {
            // Later passes index by child and parent without checks and rely on this test.
            if (child < 0 || static_cast<std::size_t>(child) >= n)
                return std::unexpected(
                    fmt::format("node {} has a child {} that is not a node", i, child));
            node.children.push_back(static_cast<std::size_t>(child));
        }
    }
    // Parents are derived from the child lists. A node listed under two parents stays in both
    // lists but keeps the higher-numbered one as its parent.
    for (std::size_t i = 0; i < n; ++i) {
        for (const std::size_t child : out[i].children)
            out[child].parent = i;
    }
    // World matrices in parent-first order; a walk longer than the node count is a cycle.
    std::vector<bool> done(n, false);
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < n; ++i) {
        chain.clear();
        std::size_t at = i;
        // Climbs to the nearest ancestor already finished, so each world matrix is computed once.
        while (!done[at]) {
            chain.push_back(at);
            // With two nodes that are each other's parent, the chain grows to 0, 1, 0; three
            // entries for two nodes prove a repeat.
            if (chain.size() > n)
                return std::unexpected("node hierarchy has a cycle");
            if (!out[at].parent)
                break;
            at = *out[at].parent;
        }
        // Reversed so a parent's world is ready before its child's: a chain of 0, 1, 2 is worked
        // out as 2, 1, 0.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Node& node = out[*it];
            node.world = node.parent ? out[*node.parent].world * local[*it] : local[*it];
            done[*it] = true;
        }
    }
    return out;
}

// Three outcomes: an error for a broken accessor, an empty optional for one without stored data,
// or the unpacked floats.
std::expected<std::optional<Floats>, std::string> read_floats(const tinygltf::Model& model,
                                                              int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
        return std::unexpected(fmt::format("accessor {} is not an accessor of the file", index));
    const tinygltf::Accessor& accessor = model.accessors[index];
    // Sparse accessors replace some values from a second list, which the loop below does not
    // apply.
    if (accessor.sparse.isSparse)
        return std::unexpected(fmt::format("accessor {} is sparse", index));
    if (accessor.bufferView < 0)
        return std::optional<Floats>{};
    if (static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size())
        return std::unexpected(fmt::format("accessor {} names no buffer view", index));
    const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
        return std::unexpected(fmt::format("accessor {} names no buffer", index));
    const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
    if (data.empty())
        return std::optional<Floats>{};

    const int width = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
    const std::size_t size = component_size(accessor.componentType);
    if (width <= 0 || size == 0)
        return std::unexpected(fmt::format("accessor {} has an unsupported type", index));
    const std::size_t element = size * static_cast<std::size_t>(width);
    // A stride of 0 means the elements are tightly packed.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : element;
    const std::uint64_t count = accessor.count;
    // Each element takes at least one byte, so a larger count cannot fit. Refusing it here also
    // bounds the reservation below.
    if (count > data.size())
        return std::unexpected(fmt::format("accessor {} reaches past its data", index));
    const std::uint64_t view_end = std::uint64_t{view.byteOffset} + view.byteLength;
    const std::uint64_t start = std::uint64_t{view.byteOffset} + accessor.byteOffset;
    // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes at
    // stride 16 end at 2 * 16 + 12 = 44, not 48.
    const std::uint64_t end = count == 0 ? start : start + (count - 1) * stride + element;
    // Requires the elements to lie in the view and the view in the buffer. A stride below the
    // element size would make elements overlap.
    if (view_end > data.size() || end > view_end || stride < element)
        return std::unexpected(fmt::format("accessor {} reaches past its data", index));

    Floats out;
    out.count = count;
    out.width = static_cast<std::size_t>(width);
    out.values.reserve(count * out.width);
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char* at = data.data() + start + i * stride;
        // Padding between elements is dropped, so component c of element i ends up at i * width +
        // c, the layout the clip loader indexes by.
        for (int c = 0; c < width; ++c)
            out.values.push_back(component(at + c * size, accessor.componentType));
    }
    return std::optional<Floats>{std::move(out)};
}

}  // namespace kovali::animation_data::detail
