#pragma once
// The lists of point and spot lights that the lit shader walks: every light, the CPU's screen
// tiles or the GPU's cluster grid, as the clustering settings choose.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <glm/glm.hpp>

#include <engine/render/cluster_grid.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/light_clustering.hpp>
#include <engine/render/render_error.hpp>

namespace engine::render {

// The texture units the lit shader reads the light records and the lists from.
inline constexpr std::uint32_t light_records_unit = 28;
inline constexpr std::uint32_t light_lists_unit = 29;

// What the lit shader is told of the lists: their kind and shape, and the buffer textures over
// the light records and over the lists.
struct LightLists {
    // The lit shader's LIT_LIGHT_LISTS: its values.
    enum class Kind : std::int32_t { every_light = 0, screen_tiles = 1, cluster_grid = 2 };
    Kind kind = Kind::every_light;
    ClusterGrid grid;
    std::uint32_t tile_size = 1;
    std::uint32_t tiles_x = 1;
    std::uint32_t records_texture = 0;
    std::uint32_t lists_texture = 0;

    // Binds the two buffer textures to their units.
    void bind_textures() const;
    // Sets the lit program's uniforms of the lists (the program is in use).
    void set_uniforms(std::uint32_t program, std::int32_t tile_size_at,
                      std::int32_t tiles_x_at) const;
};

class LightListBuilder {
  public:
    using Report = std::function<void(RenderErrorKind, std::string)>;

    // Fills the view's lists; the lights are in `light_buffer`, points then spots, each
    // reaching as far as its entry of `reaches`. Without a working cluster grid (reported
    // once) the CPU's tiles take its place.
    LightLists build(const LightClustering& settings, const Frame& frame,
                     std::span<const float> reaches, const glm::mat4& projection, glm::uvec2 size,
                     std::uint32_t light_buffer, const Report& report);
    // Gives back the GL objects (the context is current).
    void release();

  private:
    // Points the buffer textures at the records and at the buffer that holds the lists.
    LightLists with_textures(LightLists lists, std::uint32_t light_buffer,
                             std::uint32_t lists_buffer);

    LightTiles tiles_;
    std::uint32_t records_texture_ = 0;
    std::uint32_t lists_texture_ = 0;
    std::uint32_t tile_buffer_ = 0;
    std::optional<GpuClusterGrid> grid_;
    bool grid_failed_ = false;
};

}  // namespace engine::render
