/*
 * Loads a .gltf or GLB document from memory: it first scans the JSON for external buffer URIs,
 * then lets tinygltf parse the bytes, and finally runs the import steps on the parsed model. An
 * Access object shared with the tinygltf callbacks carries the permitted buffer names in and the
 * decoded images out. Buffers are read through the LoadContext during the parse, while images
 * without decoded data are requested from the context as assets of their own. Failures come back
 * as text that names the document's path.
 */
#include <engine/scene/gltf_loader.hpp>

#include <map>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "gltf_import.hpp"

namespace engine::scene {
namespace {

// URIs in glTF are percent-encoded.
std::string percent_decode(std::string_view uri) {
    // Returns the digit's value, or -1 so that the caller can tell a malformed escape from a real
    // one.
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // Both digits must exist and be hexadecimal; otherwise the percent sign is copied as it
        // stands. "a%20b" becomes "a b" (2 * 16 + 0 = 32), while "50%" stays unchanged.
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// What the tinygltf callbacks may reach while one document is parsed.
struct Access {
    // Borrowed from GltfLoader::load, which sets it before the parse starts.
    asset::LoadContext* context = nullptr;
    // External buffers the document names: the only files it may read itself.
    std::set<std::string> buffers;
    // Decoded images by glTF image index, filled by load_image and moved out by import_images.
    std::map<int, mesh::Image> images;
};

// Answers from the set of named buffers without touching the disk, so any other path is reported
// as absent.
bool file_exists(const std::string& path, void* user) {
    return static_cast<Access*>(user)->buffers.contains(path);
}

// Paths stay exactly as given, because the other callbacks compare them with the strings in the
// buffer set.
std::string expand_file_path(const std::string& path, void*) {
    return path;
}

bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                     void* user) {
    auto* access = static_cast<Access*>(user);
    // Checks the set again rather than relying on file_exists having been asked first.
    if (!access->buffers.contains(path)) {
        *err += fmt::format("file access refused: \"{}\"\n", path);
        return false;
    }
    auto bytes = access->context->read_relative(path);
    if (!bytes) {
        *err += bytes.error() + "\n";
        return false;
    }
    out->assign(bytes->begin(), bytes->end());
    return true;
}

// Loading has no reason to write, so every request fails with a message.
bool write_whole_file(std::string* err, const std::string& path, const std::vector<unsigned char>&,
                      void*) {
    *err += fmt::format("file access refused: \"{}\"\n", path);
    return false;
}

// Replaces tinygltf's own decoding: the pixels go into Access under the image's index and the
// tinygltf::Image is left untouched. Returning false reports the failure to the parser.
bool load_image(tinygltf::Image*, const int index, std::string* err, std::string*, int, int,
                const unsigned char* bytes, int size, void* user) {
    auto image = mesh::decode_image({bytes, static_cast<std::size_t>(size)});
    if (!image) {
        *err += fmt::format("image {}: {}\n", index, image.error());
        return false;
    }
    static_cast<Access*>(user)->images[index] = std::move(*image);
    return true;
}

bool is_binary(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 'g' && bytes[1] == 'l' && bytes[2] == 'T' &&
           bytes[3] == 'F';
}

// The JSON text of the document: all of a .gltf, the first chunk of a GLB.
std::string_view json_text(std::span<const std::uint8_t> bytes) {
    const char* chars = reinterpret_cast<const char*>(bytes.data());
    if (!is_binary(bytes)) {
        return {chars, bytes.size()};
    }
    // A GLB starts with a 12-byte header and an 8-byte chunk header, so the JSON cannot begin
    // before byte 20.
    if (bytes.size() < 20) {
        return {};
    }
    // The chunk length is little-endian: bytes 10 02 00 00 (hex) give 16 + 512 = 528. The top byte
    // is cast first so that its shift happens in unsigned arithmetic.
    std::uint32_t length = bytes[12] | (bytes[13] << 8) | (bytes[14] << 16) |
                           (static_cast<std::uint32_t>(bytes[15]) << 24);
    // Comparing with the remaining size avoids the overflow that length + 20 could cause; the
    // subtraction cannot wrap after the check above.
    if (length > bytes.size() - 20) {
        return {};
    }
    return {chars + 20, length};
}

std::set<std::string> external_buffers(std::span<const std::uint8_t> bytes) {
    std::set<std::string> out;
    // With exceptions turned off, malformed JSON yields a discarded value. The set then stays
    // empty and reporting the error is left to the tinygltf parse.
    auto json = nlohmann::json::parse(json_text(bytes), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("buffers") ||
        !json["buffers"].is_array()) {
        return out;
    }
    for (const auto& buffer : json["buffers"]) {
        if (buffer.is_object() && buffer.contains("uri") && buffer["uri"].is_string()) {
            const auto& uri = buffer["uri"].get_ref<const std::string&>();
            // A data URI carries its bytes inline and needs no file.
            if (!uri.starts_with("data:")) {
                out.insert(percent_decode(uri));
            }
        }
    }
    return out;
}

// The images that hold data rather than colour: those that the materials sample only as normal,
// metallic-roughness or occlusion maps. A colour slot (base colour, emissive) keeps an image sRGB.
std::set<int> linear_images(const tinygltf::Model& model) {
    const auto image_of = [&model](int texture) {
        if (texture < 0 || static_cast<std::size_t>(texture) >= model.textures.size())
            return -1;
        return model.textures[static_cast<std::size_t>(texture)].source;
    };
    std::set<int> data;
    std::set<int> colour;
    for (const tinygltf::Material& m : model.materials) {
        colour.insert(image_of(m.pbrMetallicRoughness.baseColorTexture.index));
        colour.insert(image_of(m.emissiveTexture.index));
        data.insert(image_of(m.pbrMetallicRoughness.metallicRoughnessTexture.index));
        data.insert(image_of(m.normalTexture.index));
        data.insert(image_of(m.occlusionTexture.index));
    }
    // image_of gives -1 for an unused slot or a bad texture index, so negative entries are dropped
    // here along with the images shared with a colour slot.
    std::erase_if(data, [&colour](int image) { return image < 0 || colour.contains(image); });
    return data;
}

// Adds exactly one handle per glTF image, in document order, because materials later use the
// texture's source index directly on out.images. An image with neither decoded data nor an
// external URI is therefore an error rather than skipped.
std::expected<void, std::string> import_images(const tinygltf::Model& model, Access& access,
                                               asset::LoadContext& context, Gltf& out) {
    const std::set<int> linear = linear_images(model);
    for (std::size_t i = 0; i < model.images.size(); ++i) {
        const tinygltf::Image& image = model.images[i];
        auto decoded = access.images.find(static_cast<int>(i));
        if (decoded != access.images.end()) {
            // The format has to be set before the image is moved into the context.
            if (linear.contains(static_cast<int>(i)))
                decoded->second.format = mesh::PixelFormat::Rgba8Unorm;
            out.images.push_back(
                context.add_labeled_asset(fmt::format("Image{}", i), std::move(decoded->second)));
        } else if (!image.uri.empty() && !image.uri.starts_with("data:")) {
            out.images.push_back(context.load<mesh::Image>(percent_decode(image.uri)));
        } else {
            return std::unexpected(fmt::format("image {} has no data", i));
        }
    }
    return {};
}

}  // namespace

std::expected<Gltf, std::string> GltfLoader::load(std::span<const std::uint8_t> bytes,
                                                  asset::LoadContext& context) const {
    Access access;
    access.context = &context;
    // Must be filled before the parse, as the file callbacks consult it.
    access.buffers = external_buffers(bytes);

    tinygltf::TinyGLTF parser;
    parser.SetImageLoader(load_image, &access);
    parser.SetFsCallbacks(tinygltf::FsCallbacks{file_exists, expand_file_path, read_whole_file,
                                                write_whole_file, &access});
    // The empty base directory passed below keeps file paths as the document spells them, which is
    // the form the buffer set holds.
    tinygltf::Model model;
    std::string err;
    std::string warn;
    // Starts false so that an exception during the parse ends in the same error branch as an
    // ordinary failure.
    bool parsed = false;
    try {
        if (is_binary(bytes)) {
            parsed = parser.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                                 static_cast<unsigned int>(bytes.size()), "");
        } else {
            parsed = parser.LoadASCIIFromString(&model, &err, &warn,
                                                reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<unsigned int>(bytes.size()), "");
        }
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!parsed) {
        // The callbacks end each message with a newline; trailing ones are removed so that the
        // text fits on the end of one error line.
        while (!err.empty() && err.back() == '\n') {
            err.pop_back();
        }
        return std::unexpected(fmt::format("\"{}\" is not a usable glTF document: {}",
                                           context.path().to_string(), err));
    }

    Gltf out;
    // Holds the outcome of the latest step: once one fails, the remaining steps are skipped and
    // its error survives to the return below.
    std::expected<void, std::string> step = import_images(model, access, context, out);
    if (step)
        step = detail::import_materials(model, context, out);
    if (step)
        step = detail::import_meshes(model, context, out);
    if (step)
        step = detail::import_nodes(model, out);
    if (step)
        step = detail::import_scenes(model, context, out);
    if (step)
        step = detail::import_animations(model, context, out);
    if (!step) {
        return std::unexpected(fmt::format("\"{}\": {}", context.path().to_string(), step.error()));
    }
    return out;
}

}  // namespace engine::scene
