#pragma once
// The GPU copies of the app's mesh, material and image assets: uploaded when an entity first
// draws them, updated when the asset is modified, freed when it is removed.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/world.hpp>
#include <engine/mesh/image.hpp>
#include <engine/render/renderer.hpp>
#include <engine/render/world_extraction.hpp>

namespace engine::render {

class GpuAssets {
  public:
    // Applies the asset events since the last call, then points the table's uploads at this
    // world and renderer for the frame's extraction.
    void sync(ecs::World& world, Renderer& renderer);
    RenderAssetTable& table() { return table_; }
    // The frame's local reflection probes (entities with a LightProbe, an EnvironmentMapLight
    // of RGBA16F cube images and a global transform), at most max_reflection_probes, their
    // cubes uploaded as needed.
    void extract_probes(ecs::World& world, Renderer& renderer, std::vector<ReflectionProbe>& out);

  private:
    struct Texture {
        engine::mesh::ImageSampler sampler;
        bool srgb = true;
        TextureHandle handle;
    };

    RenderAssetTable::Upload upload_mesh(ecs::World& world, Renderer& renderer,
                                         asset::AssetId<engine::mesh::Mesh> id);
    StandardMaterial convert(ecs::World& world, Renderer& renderer,
                             const engine::mesh::StandardMaterial& material);
    TextureHandle texture(ecs::World& world, Renderer& renderer,
                          const engine::mesh::TextureRef& ref, bool srgb);
    void drop_textures(Renderer& renderer, std::uint64_t image);
    // The cube texture of an RGBA16F cube image, none while it is missing or not one.
    TextureHandle cube(ecs::World& world, Renderer& renderer,
                       asset::AssetId<engine::mesh::Image> id);
    // Converts again every material that samples the image.
    void refresh_materials(ecs::World& world, Renderer& renderer, std::uint64_t image);

    RenderAssetTable table_;
    std::unordered_map<std::uint64_t, std::vector<Texture>> textures_;
    std::unordered_map<std::uint64_t, TextureHandle> cubes_;
    ecs::MessageCursor mesh_events_;
    ecs::MessageCursor material_events_;
    ecs::MessageCursor image_events_;
};

}  // namespace engine::render
