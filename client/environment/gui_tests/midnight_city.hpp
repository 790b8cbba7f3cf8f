// What a dressed city's window tests run on before the renderer: scenes, the clocks, the
// settings, the hour at midnight and the weather's visuals.
#pragma once

#include <engine/app/app.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>

#include "kovali/environment/environment.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/kernel/settings.hpp"

inline void add_midnight_city(engine::app::App& app) {
    app.add_plugins(engine::scene::ScenePlugin{});
    app.insert_resource(engine::time::Time{});
    app.insert_resource(engine::time::RealTime{});
    app.insert_resource(kovali::Settings(kovali::Config{}));
    kovali::EnvironmentState state;
    state.hour = 0.0F;
    app.insert_resource(state);
    app.add_plugins(kovali::weather_visuals::WeatherVisualsPlugin{});
}
