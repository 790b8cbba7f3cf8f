// Drawing a mesh or an instanced batch of one mesh, with its joints and morph weights.
#include <algorithm>
#include <cstdint>

#include <glm/gtc/type_ptr.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

namespace {

// With an element buffer in the vertex array, GL reads this pointer argument as a byte offset into
// that buffer, not as an address.
const void* index_offset(const GpuMesh& mesh) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(mesh.indices.offset));
}

}  // namespace

// The program that owns both uniform locations must be current. The instanced switch is not set
// here; draw_batch clears it before calling.
void Renderer::Impl::draw_mesh(const DrawItem& item, GLint model, GLint skinned) {
    const GpuMesh& mesh = meshes[item.mesh.id];
    if (mesh.vao == 0) {
        return;
    }
    glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(item.model));
    // A skinned mesh without joints in the item is drawn rigid. The uniform is written on every
    // draw because it would otherwise keep the previous draw's value.
    const bool skin = mesh.skinned && !item.joints.empty();
    glUniform1i(skinned, skin ? 1 : 0);
    if (skin) {
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, joint_buffer);
        glBufferData(GL_SHADER_STORAGE_BUFFER,
                     static_cast<GLsizeiptr>(item.joints.size() * sizeof(glm::mat4)),
                     item.joints.data(), GL_STREAM_DRAW);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, joint_buffer);
    }
    bind_morphs(&item);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, index_offset(mesh));
}

// Binding 5 is set on both paths, so a draw without morphs never sees the weights of an earlier
// one.
void Renderer::Impl::bind_morphs(const DrawItem* item) {
    if (item == nullptr || !morphs(*item)) {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 5, no_morph_buffer);
        return;
    }
    const GpuMesh& mesh = meshes[item->mesh.id];
    // Two header floats come before the weights. For 3 targets, 500 vertices and given weights 0.5
    // and 0.25 the buffer holds 3, 500, 0.5, 0.25, 0: missing weights stay 0 and surplus ones are
    // cut off.
    morph_weights.assign(2 + mesh.morph_targets, 0.0F);
    morph_weights[0] = static_cast<float>(mesh.morph_targets);
    morph_weights[1] = static_cast<float>(mesh.vertex_count);
    const std::size_t given = std::min<std::size_t>(item->morph_weights.size(), mesh.morph_targets);
    std::copy_n(item->morph_weights.begin(), given, morph_weights.begin() + 2);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, morph_weight_buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER,
                 static_cast<GLsizeiptr>(morph_weights.size() * sizeof(float)),
                 morph_weights.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 5, morph_weight_buffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, mesh.morph_buffer);
}

// The run must not be empty, and its items must share one mesh, since only the first item's mesh
// is looked up. Skinning and morphs work for a run of one only, as larger runs switch both off.
void Renderer::Impl::draw_batch(const Frame& frame, std::span<const std::uint32_t> run, GLint model,
                                GLint skinned, GLint instanced) {
    if (run.size() == 1) {
        glUniform1i(instanced, 0);
        draw_mesh(frame.items[run.front()], model, skinned);
        return;
    }
    // The vector is a member, so its capacity serves later batches. The matrices follow the order
    // of the run.
    batch_models.clear();
    for (std::uint32_t index : run) {
        batch_models.push_back(frame.items[index].model);
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, model_buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER,
                 static_cast<GLsizeiptr>(batch_models.size() * sizeof(glm::mat4)),
                 batch_models.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, model_buffer);
    glUniform1i(instanced, 1);
    glUniform1i(skinned, 0);
    bind_morphs(nullptr);
    const GpuMesh& mesh = meshes[frame.items[run.front()].mesh.id];
    if (mesh.vao == 0) {
        return;
    }
    glBindVertexArray(mesh.vao);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, index_offset(mesh),
                            static_cast<GLsizei>(run.size()));
}

}  // namespace engine::render
