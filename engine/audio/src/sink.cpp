#include <engine/audio/sink.hpp>

namespace engine::audio {

// Shared by all copies of one sink; the voice stops when the last copy goes.
struct Sink::Owner {
    explicit Owner(std::shared_ptr<SinkControl> c) : control(std::move(c)) {}
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() { control->stop_requested.store(true); }
    std::shared_ptr<SinkControl> control;
};

Sink::Sink(std::shared_ptr<SinkControl> control)
    : control_(control), owner_(std::make_shared<Owner>(std::move(control))) {}

}  // namespace engine::audio
