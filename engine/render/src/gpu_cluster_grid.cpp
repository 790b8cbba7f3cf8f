// The lists are filled on the GPU: one invocation per cluster tests the lights (a spot light by
// its range's sphere), which a work group first loads into shared memory in view space. The
// lists are written where they are read, so no per-cluster data crosses from the CPU, whose
// cost stays a few uniforms and one dispatch whatever the number of lights. Drivers that run
// shaders on the CPU (Mesa's llvmpipe) spread the dispatch over the same worker threads as the
// draws, where it takes a small share of the frame (bench/engine_render/cluster_bench.cpp).
#include <utility>

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>

#include <engine/render/cluster_grid.hpp>

#include "gl_program.hpp"
#include "glsl_join.hpp"
#include "light_glsl.hpp"
#include "texel_buffer.hpp"

namespace engine::render {

namespace {

// GLSL wants the version directive ahead of everything else, so this piece is kept apart and
// joined in front of the light records. The work group size of 64 is tied to three other places:
// the length of the shared spheres array, the step of the body's light loop and the rounding of
// the dispatch in assign. Change them together.
constexpr std::string_view assign_head = R"(#version 430
layout(local_size_x = 64) in;
)";

// The grid buffer starts with two words per cluster, the index of its first list entry and its
// light count, followed by one fixed slot of u_grid.w entries per cluster. With 10 clusters and
// slots of 4, cluster 3 has its header in words 6 and 7 and its list from 2 * 10 + 3 * 4 = 32.
// Lights beyond the slot size are left out, so the count never exceeds it. Slice depths grow
// geometrically: near 0.1, far 100 and 3 slices give boundaries at 0.1, 1, 10 and 100.
constexpr std::string_view assign_body =
    R"(layout(std430, binding = 2) writeonly buffer Grid { uint grid[]; };
uniform mat4 u_view;
uniform mat4 u_inverse_projection;
// Tiles across, tiles up, slices, list slot size.
uniform uvec4 u_grid;
// A tile's size in normalised device units, the near and far planes.
uniform vec4 u_tile_near_far;
uniform uint u_light_count;

shared vec4 spheres[64];

// The view-space point at a depth on the line of sight through a device-space point.
vec3 at_depth(vec2 ndc, float depth) {
    vec4 n = u_inverse_projection * vec4(ndc, -1.0, 1.0);
    vec4 f = u_inverse_projection * vec4(ndc, 1.0, 1.0);
    n /= n.w;
    f /= f.w;
    return mix(n.xyz, f.xyz, (depth + n.z) / (n.z - f.z));
}

void main() {
    uint clusters = u_grid.x * u_grid.y * u_grid.z;
    uint c = gl_GlobalInvocationID.x;
    bool in_grid = c < clusters;
    uint tx = c % u_grid.x;
    uint ty = (c / u_grid.x) % u_grid.y;
    uint slice = c / (u_grid.x * u_grid.y);
    vec2 lo = vec2(tx, ty) * u_tile_near_far.xy - 1.0;
    vec2 hi = min(lo + u_tile_near_far.xy, vec2(1.0));
    float near = u_tile_near_far.z;
    float ratio = u_tile_near_far.w / near;
    float d0 = near * pow(ratio, float(slice) / float(u_grid.z));
    float d1 = near * pow(ratio, float(slice + 1u) / float(u_grid.z));
    // The tile's four sides as planes facing into it: a light is in the cluster when its
    // sphere reaches the slice's depths and the inner side of each plane (at a tile's corner
    // that keeps a few lights that miss it, never drops one that reaches it).
    vec2 corners[4] = vec2[4](lo, vec2(hi.x, lo.y), hi, vec2(lo.x, hi.y));
    vec3 near_points[4];
    vec3 far_points[4];
    for (int k = 0; k < 4; ++k) {
        near_points[k] = at_depth(corners[k], d0);
        far_points[k] = at_depth(corners[k], d1);
    }
    vec3 inside = at_depth((lo + hi) * 0.5, (d0 + d1) * 0.5);
    vec4 sides[4];
    for (int k = 0; k < 4; ++k) {
        vec3 a = near_points[k];
        vec3 n = normalize(cross(far_points[k] - a, near_points[(k + 1) % 4] - a));
        if (dot(n, inside - a) < 0.0) {
            n = -n;
        }
        sides[k] = vec4(n, -dot(n, a));
    }
    uint first = 2u * clusters + c * u_grid.w;
    uint count = 0u;
    for (uint start = 0u; start < u_light_count; start += 64u) {
        uint i = start + gl_LocalInvocationIndex;
        if (i < u_light_count) {
            // The sphere the light shows in at the view's exposure, within its range.
            vec3 centre = lights[i].position_range.xyz;
            spheres[gl_LocalInvocationIndex] =
                vec4((u_view * vec4(centre, 1.0)).xyz, lights[i].color.w);
        }
        barrier();
        uint loaded = min(64u, u_light_count - start);
        for (uint k = 0u; in_grid && k < loaded; ++k) {
            vec4 s = spheres[k];
            float depth = -s.z;
            bool reaches = s.w > 0.0 && depth + s.w > d0 && depth - s.w < d1;
            for (int p = 0; p < 4; ++p) {
                reaches = reaches && dot(sides[p].xyz, s.xyz) + sides[p].w > -s.w;
            }
            if (reaches && count < u_grid.w) {
                grid[first + count] = start + k;
                ++count;
            }
        }
        barrier();
    }
    if (in_grid) {
        grid[2u * c] = first;
        grid[2u * c + 1u] = count;
    }
}
)";

// The order matters: the light records declare GpuLight and the lights array at storage binding 0,
// which the body reads. Invocations past the last cluster still run the body's light loop, because
// each loads one sphere for its whole group and all of them must reach the barriers; in_grid only
// stops them from writing.
constexpr std::string_view assign_compute =
    glsl_join<assign_head, shaders::gpu_lights, assign_body>;

// Gives -1 for a name the linked program has no active uniform for, and GL silently ignores
// uploads to -1, so a misspelt name shows up as a wrong picture and not as an error.
GLint at(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

}  // namespace

// Takes ownership of both GL names, which the destructor deletes.
GpuClusterGrid::GpuClusterGrid(std::uint32_t program, std::uint32_t buffer)
    : program_(program), buffer_(buffer) {}

// Needs a current GL context. The program is linked first, so a shader error returns before there
// is a buffer to free.
std::expected<GpuClusterGrid, std::string> GpuClusterGrid::create() {
    auto program = link_compute(assign_compute);
    if (!program) {
        return std::unexpected(program.error());
    }
    // Only a name is made here; assign allocates the storage once it knows the size of the grid.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    return GpuClusterGrid(*program, buffer);
}

// Leaves zeros in the source, so its destructor deletes nothing and the GL objects keep a single
// owner.
GpuClusterGrid::GpuClusterGrid(GpuClusterGrid&& other) noexcept
    : program_(std::exchange(other.program_, 0)),
      buffer_(std::exchange(other.buffer_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      words_(std::exchange(other.words_, 0)) {}

GpuClusterGrid& GpuClusterGrid::operator=(GpuClusterGrid&& other) noexcept {
    // Swapping hands this object's old program and buffer to the other one, whose destructor then
    // deletes them.
    if (this != &other) {
        std::swap(program_, other.program_);
        std::swap(buffer_, other.buffer_);
        std::swap(capacity_, other.capacity_);
        std::swap(words_, other.words_);
    }
    return *this;
}

// The context that owns the names must be current here, as GL deletes by name in the current
// context.
GpuClusterGrid::~GpuClusterGrid() {
    if (program_ != 0) {
        glDeleteProgram(program_);
    }
    if (buffer_ != 0) {
        glDeleteBuffers(1, &buffer_);
    }
}

// Rebuilds every cluster's list for one view. The light buffer must hold at least light_count
// records in the GpuLight layout, and the indices written to the lists are positions in that
// buffer.
void GpuClusterGrid::assign(const ClusterGrid& grid, const glm::mat4& view,
                            const glm::mat4& projection, std::uint32_t light_buffer,
                            std::uint32_t light_count) {
    words_ = grid.words();
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer_);
    // The storage only grows, so switching between a large and a small view does not reallocate it
    // each time. What a dispatch leaves beyond a cluster's count is stale and must not be read.
    if (words_ > capacity_) {
        // Capacity is counted in words while texel_buffer_bytes works in bytes, hence the
        // conversion both ways. The size it returns is the one recorded, so later grids are
        // compared with what was really allocated.
        capacity_ = texel_buffer_bytes(words_ * sizeof(std::uint32_t)) / sizeof(std::uint32_t);
        fill_texel_buffer(GL_SHADER_STORAGE_BUFFER, capacity_ * sizeof(std::uint32_t), nullptr,
                          GL_DYNAMIC_COPY);
    }
    // Bindings 0 and 2 are the ones written into the shader text for the lights and the grid.
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, light_buffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, buffer_);
    glUseProgram(program_);
    glUniformMatrix4fv(at(program_, "u_view"), 1, GL_FALSE, glm::value_ptr(view));
    const glm::mat4 inverse = glm::inverse(projection);
    glUniformMatrix4fv(at(program_, "u_inverse_projection"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform4ui(at(program_, "u_grid"), grid.tiles_x, grid.tiles_y, grid.slices,
                 grid.lights_per_cluster);
    const auto tile = static_cast<float>(grid.tile_size);
    // Device coordinates span 2 units, so a 64 pixel tile in a 1280 pixel wide view is 2 * 64 /
    // 1280 = 0.1 wide. The shader cuts tiles that overhang the right or top edge back to 1.
    glUniform4f(at(program_, "u_tile_near_far"), 2.0F * tile / static_cast<float>(grid.width),
                2.0F * tile / static_cast<float>(grid.height), grid.near_plane, grid.far_plane);
    glUniform1ui(at(program_, "u_light_count"), light_count);
    // Rounds up to whole groups of 64: 100 clusters take (100 + 63) / 64 = 2 groups, and the 28
    // spare invocations write nothing.
    glDispatchCompute((grid.clusters() + 63) / 64, 1, 1);
    // The lit pass reads the lists as a buffer texture.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
}

// Copies out the headers and lists of the last assign, leaving out spare capacity. The CPU waits
// for the GPU to finish the dispatch, so this is costly within a frame.
std::vector<std::uint32_t> GpuClusterGrid::read_back() const {
    std::vector<std::uint32_t> words(words_);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer_);
    // Makes the shader's writes visible to the buffer read below; the barrier in assign covers
    // only shader storage and texture fetches.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0,
                       static_cast<GLsizeiptr>(words.size() * sizeof(std::uint32_t)), words.data());
    return words;
}

}  // namespace engine::render
