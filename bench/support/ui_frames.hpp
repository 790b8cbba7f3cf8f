#pragma once
// The frames a UI bench runs on a headless app: a few start-up frames, then the measured ones,
// with the number of texts the measured frames rewrote.

#include <cstddef>

#include <benchmark/benchmark.h>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/tick.hpp>
#include <engine/ui/text.hpp>

namespace ui_frames {

// Texts changed since the given tick.
inline std::size_t texts_changed(engine::ecs::World& world, engine::ecs::Tick since) {
    namespace ecs = engine::ecs;
    return ecs::Query<ecs::Entity, ecs::Changed<engine::ui::Text>>(world, since,
                                                                   world.change_tick())
        .count();
}

// Three frames for the plug-ins' start-up.
inline void start(benchmark::State& state, engine::app::App& app) {
    for (int i = 0; i < 3; ++i)
        if (!app.update())
            state.SkipWithError("start-up failed");
}

// One frame per benchmark iteration; returns the texts they changed.
inline std::size_t measure(benchmark::State& state, engine::app::App& app) {
    const engine::ecs::Tick before = app.world().change_tick();
    for (auto _ : state)
        if (!app.update())
            state.SkipWithError("frame failed");
    return texts_changed(app.world(), before);
}

}  // namespace ui_frames
