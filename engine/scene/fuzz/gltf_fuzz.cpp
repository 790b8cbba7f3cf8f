// glTF documents arrive from other players (custom avatars): whatever the bytes, the import
// ends with a document or an error, reads nothing outside its source and never crashes.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include <engine/asset/asset_server.hpp>
#include <engine/scene/gltf_loader.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::asset::AssetServer server{std::filesystem::path("fuzz-assets-that-do-not-exist")};
    auto path = engine::asset::AssetPath::parse("avatars/input.glb");
    engine::asset::LoadContext context(server, *path);
    engine::scene::GltfLoader loader;
    auto document = loader.load({data, size}, context);
    (void)document;
    return 0;
}
