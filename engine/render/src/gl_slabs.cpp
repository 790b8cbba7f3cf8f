/*
 * Carries out a planner's decisions on real GL buffers. The planner writes its decisions to
 * events_, and apply replays them before allocate or free returns, so buffers_ is up to date with
 * the planner between calls. A slab's id is its index in buffers_, where 0 stands for no buffer.
 */
#include "gl_slabs.hpp"

#include <epoxy/gl.h>

namespace engine::render {

SlabPlacement GlSlabs::allocate(std::uint64_t bytes, std::vector<std::uint32_t>& regrown) {
    const SlabPlacement placement = planner_.allocate(bytes, events_);
    apply(&regrown);
    return placement;
}

void GlSlabs::free(const SlabPlacement& placement) {
    planner_.free(placement, events_);
    apply(nullptr);
}

void GlSlabs::write(const SlabPlacement& placement, std::uint64_t at, const void* data,
                    std::uint64_t bytes) const {
    if (bytes == 0)
        return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer(placement.slab));
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(placement.offset + at),
                    static_cast<GLsizeiptr>(bytes), data);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

void GlSlabs::apply(std::vector<std::uint32_t>* regrown) {
    for (const SlabEvent& e : events_) {
        // A slab id seen for the first time extends the table, and any ids skipped on the way get
        // 0.
        if (e.slab >= buffers_.size())
            buffers_.resize(e.slab + 1, 0);
        GLuint& name = buffers_[e.slab];
        switch (e.kind) {
            case SlabEvent::Kind::created:
                glGenBuffers(1, &name);
                glBindBuffer(GL_COPY_WRITE_BUFFER, name);
                glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(e.size), nullptr,
                             GL_DYNAMIC_DRAW);
                break;
            case SlabEvent::Kind::grown: {
                GLuint larger = 0;
                glGenBuffers(1, &larger);
                glBindBuffer(GL_COPY_WRITE_BUFFER, larger);
                glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(e.size), nullptr,
                             GL_DYNAMIC_DRAW);
                glBindBuffer(GL_COPY_READ_BUFFER, name);
                // The old contents go to the same offsets in the larger buffer, so existing
                // placements in the slab stay valid. The copy must come before the old buffer is
                // deleted.
                glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                                    static_cast<GLsizeiptr>(e.previous_size));
                glBindBuffer(GL_COPY_READ_BUFFER, 0);
                glDeleteBuffers(1, &name);
                name = larger;
                if (regrown != nullptr)
                    regrown->push_back(e.slab);
                break;
            }
            case SlabEvent::Kind::released:
                glDeleteBuffers(1, &name);
                // The entry stays with name 0, so the ids of other slabs don't shift.
                name = 0;
                break;
        }
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // Without this the next call would carry out the same events again.
    events_.clear();
}

// Works on the buffers only and leaves the planner as it is. GL ignores the name 0, so released
// slabs need no check and a second call deletes nothing.
void GlSlabs::destroy() {
    for (GLuint& name : buffers_) {
        glDeleteBuffers(1, &name);
        name = 0;
    }
}

}  // namespace engine::render
