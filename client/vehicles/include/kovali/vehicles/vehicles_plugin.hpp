#pragma once
// The cars as an engine plugin: each frame the cars follow the world's vehicles (sync), their
// models are finished once loaded (prepare), they move and light up (animate), and their engines
// and the air taxis' rotors are heard (vehicle_audio::update, air_update), in that order. The
// car catalogue and the sound banks are loaded in the app's start-up chain.

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>

namespace kovali {

// The Update set of the cars' chain.
struct VehicleMotionSet {};

class VehiclesPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
