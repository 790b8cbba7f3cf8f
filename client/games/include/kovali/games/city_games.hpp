#pragma once
// The city games client as one engine plug-in: the games' input side first in each frame, their
// screens and markers after it.

#include <engine/app/app.hpp>

namespace kovali {

// Keeps a `GamesUi` inserted before it.
class CityGamesPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
