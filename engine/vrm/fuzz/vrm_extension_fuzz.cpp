// Custom avatars arrive from other players: whatever the bytes, reading the VRM extension and
// loading the whole model end with a value or an error and never crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include <engine/asset/asset_server.hpp>
#include <engine/vrm/vrm_extension.hpp>
#include <engine/vrm/vrm_loader.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto extension = engine::vrm::read_vrm_extension({data, size});
    (void)extension;
    engine::asset::AssetServer server{std::filesystem::path("fuzz-assets-that-do-not-exist")};
    auto path = engine::asset::AssetPath::parse("user-avatar://input.vrm");
    engine::asset::LoadContext context(server, *path);
    auto model = engine::vrm::VrmLoader{}.load({data, size}, context);
    (void)model;
    return 0;
}
