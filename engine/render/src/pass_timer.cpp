/*
 * Turns GPU timestamps into milliseconds per pass: begin and stop add stamps to the open frame,
 * end_frame queues it, and last reads queued frames oldest first, keeping the times of the newest
 * one finished. Queries circulate between the spare list and the frames, so new ones are made only
 * when no spare is left. The GL context must be current, in the destructor too.
 */
#include "pass_timer.hpp"

#include <epoxy/gl.h>

namespace engine::render {

namespace {

// Frames whose results may still be on their way; older ones are given up.
constexpr std::size_t max_closed_frames = 4;
// Without presenting (drawing into textures only) a frame is closed after this many stamps.
constexpr std::size_t max_frame_stamps = 512;

}  // namespace

PassTimer::~PassTimer() {
    release(open_);
    for (auto& frame : closed_) {
        release(frame);
    }
    glDeleteQueries(static_cast<GLsizei>(spare_.size()), spare_.data());
}

void PassTimer::release(std::vector<Stamp>& stamps) {
    for (const Stamp& s : stamps) {
        spare_.push_back(s.query);
    }
    stamps.clear();
}

void PassTimer::stamp(const char* name) {
    GLuint query = 0;
    if (spare_.empty()) {
        glGenQueries(1, &query);
    } else {
        query = spare_.back();
        spare_.pop_back();
    }
    glQueryCounter(query, GL_TIMESTAMP);
    open_.push_back({query, name});
}

void PassTimer::begin(const char* name) {
    if (open_.size() >= max_frame_stamps) {
        end_frame();
    }
    stamp(name);
}

void PassTimer::stop() {
    // A second stop in a row adds no stamp, and a frame without passes stays empty.
    if (!open_.empty() && open_.back().name != nullptr) {
        stamp(nullptr);
    }
}

void PassTimer::end_frame() {
    stop();
    if (open_.empty()) {
        return;
    }
    closed_.push_back(std::move(open_));
    // A moved-from vector has unspecified contents, so it is emptied before reuse.
    open_.clear();
    if (closed_.size() > max_closed_frames) {
        release(closed_.front());
        closed_.pop_front();
    }
}

const std::vector<PassTime>& PassTimer::last(bool wait) {
    while (!closed_.empty()) {
        std::vector<Stamp>& frame = closed_.front();
        GLint ready = wait ? 1 : 0;
        if (!wait) {
            // Asks only the frame's final stamp, the stop that end_frame ensures; closed frames
            // are never empty, so back() is valid.
            glGetQueryObjectiv(frame.back().query, GL_QUERY_RESULT_AVAILABLE, &ready);
        }
        if (ready == 0) {
            break;
        }
        std::vector<GLuint64> at(frame.size());
        for (std::size_t i = 0; i < frame.size(); ++i) {
            glGetQueryObjectui64v(frame[i].query, GL_QUERY_RESULT, &at[i]);
        }
        last_.clear();
        for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
            if (frame[i].name != nullptr) {
                // A pass lasts until the next stamp: 1,000,000 then 3,500,000 ns gives 2.5 ms.
                const double ns = at[i + 1] > at[i] ? static_cast<double>(at[i + 1] - at[i]) : 0.0;
                add_pass_time(last_, frame[i].name, ns * 1e-6);
            }
        }
        release(frame);
        closed_.pop_front();
    }
    return last_;
}

}  // namespace engine::render
