/*
 * Chooses how the lit shader finds the point and spot lights, fills a GL buffer with the lists and
 * returns a LightLists that tells how to read them. LightListBuilder keeps its GL objects from
 * frame to frame. Its build() takes the GPU cluster grid, the CPU's screen tiles or no sorting at
 * all, and each way ends in with_textures(), which lays buffer textures over the records and the
 * lists. The returned LightLists names textures the builder still owns, so it is of no use after
 * release().
 */
#include "light_lists.hpp"

#include <algorithm>

#include <epoxy/gl.h>
#include <fmt/format.h>

#include "texel_buffer.hpp"

namespace engine::render {

void LightLists::bind_textures() const {
    // A texture binding belongs to the active unit, so each unit is selected before its bind. Unit
    // 29 is left active afterwards.
    glActiveTexture(GL_TEXTURE0 + light_records_unit);
    glBindTexture(GL_TEXTURE_BUFFER, records_texture);
    glActiveTexture(GL_TEXTURE0 + light_lists_unit);
    glBindTexture(GL_TEXTURE_BUFFER, lists_texture);
}

// The kind itself is not sent: the program is compiled for it, through LIT_LIGHT_LISTS. A location
// of -1, for a uniform the variant does not have, is ignored by GL.
void LightLists::set_uniforms(std::uint32_t program, std::int32_t tile_size_at,
                              std::int32_t tiles_x_at) const {
    glUniform1i(glGetUniformLocation(program, "u_light_records"),
                static_cast<GLint>(light_records_unit));
    glUniform1i(glGetUniformLocation(program, "u_light_lists"),
                static_cast<GLint>(light_lists_unit));
    glUniform1i(tile_size_at, static_cast<GLint>(tile_size));
    glUniform1i(tiles_x_at, static_cast<GLint>(tiles_x));
    if (kind == Kind::cluster_grid) {
        glUniform1i(glGetUniformLocation(program, "u_tiles_y"), static_cast<GLint>(grid.tiles_y));
        glUniform3f(glGetUniformLocation(program, "u_cluster_depth"), grid.near_plane,
                    grid.slice_scale(), static_cast<float>(grid.slices));
    }
}

LightLists LightListBuilder::build(const LightClustering& settings, const Frame& frame,
                                   std::span<const float> reaches, const glm::mat4& projection,
                                   glm::uvec2 size, std::uint32_t light_buffer,
                                   const Report& report) {
    const Camera& camera = frame.camera;
    const auto light_count =
        static_cast<std::uint32_t>(frame.point_lights.size() + frame.spot_lights.size());
    LightLists lists;
    // The grid is made on first need. A failure is remembered in grid_failed_, which release()
    // leaves set, so creation is not tried and reported each frame.
    if (settings.gpu_clustering && !settings.every_light && !grid_ && !grid_failed_) {
        auto made = GpuClusterGrid::create();
        if (made) {
            grid_.emplace(std::move(*made));
        } else {
            grid_failed_ = true;
            report(RenderErrorKind::Validation,
                   fmt::format("the light cluster grid is left out, lights are sorted into screen "
                               "tiles on the CPU instead: {}",
                               made.error()));
        }
    }
    if (settings.gpu_clustering && !settings.every_light && grid_) {
        lists.kind = LightLists::Kind::cluster_grid;
        lists.grid =
            cluster_grid_for(size.x, size.y, camera.near_plane, camera.far_plane, settings.grid);
        lists.tile_size = lists.grid.tile_size;
        lists.tiles_x = lists.grid.tiles_x;
        grid_->assign(lists.grid, camera.view, projection, light_buffer, light_count);
        return with_textures(lists, light_buffer, grid_->buffer());
    }
    if (tile_buffer_ == 0) {
        glGenBuffers(1, &tile_buffer_);
    }
    // The kind stays every_light, and the two zero words merely give the lists texture a filled
    // buffer. With gpu_clustering off, every_light has no effect and the CPU tiles are used.
    if (settings.gpu_clustering && settings.every_light) {
        tiles_.data.assign(2, 0);
    } else {
        lists.kind = LightLists::Kind::screen_tiles;
        cluster_lights(camera.view, projection, camera.near_plane, size.x, size.y,
                       settings.tile_size, frame.point_lights, frame.spot_lights, tiles_, reaches);
        // A tile size of 0 in the settings reaches the shader as 1.
        lists.tile_size = std::max(settings.tile_size, 1U);
        lists.tiles_x = tiles_.tiles_x;
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, tile_buffer_);
    fill_texel_buffer(GL_SHADER_STORAGE_BUFFER, tiles_.data.size() * sizeof(std::uint32_t),
                      tiles_.data.data(), GL_STREAM_DRAW);
    return with_textures(lists, light_buffer, tile_buffer_);
}

LightLists LightListBuilder::with_textures(LightLists lists, std::uint32_t light_buffer,
                                           std::uint32_t lists_buffer) {
    // Both textures are made and deleted together, so one name tells for the pair.
    if (records_texture_ == 0) {
        glGenTextures(1, &records_texture_);
        glGenTextures(1, &lists_texture_);
    }
    // Attached again every frame: the buffers' storage is made anew when they grow.
    glBindTexture(GL_TEXTURE_BUFFER, records_texture_);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, light_buffer);
    glBindTexture(GL_TEXTURE_BUFFER, lists_texture_);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_R32UI, lists_buffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    lists.records_texture = records_texture_;
    lists.lists_texture = lists_texture_;
    return lists;
}

// The names go back to 0, which is what build() and with_textures() test, so a later build() makes
// new objects and a second release() finds nothing to delete.
void LightListBuilder::release() {
    grid_.reset();
    if (records_texture_ != 0) {
        glDeleteTextures(1, &records_texture_);
        glDeleteTextures(1, &lists_texture_);
        records_texture_ = 0;
        lists_texture_ = 0;
    }
    if (tile_buffer_ != 0) {
        glDeleteBuffers(1, &tile_buffer_);
        tile_buffer_ = 0;
    }
}

}  // namespace engine::render
