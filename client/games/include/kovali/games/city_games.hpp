#pragma once
// The city games client as one engine plug-in: the games' input side first in each frame, their
// screens and markers after it.

#include <engine/app/app.hpp>

namespace kovali {

// The systems CityGamesPlugin adds, in every schedule it adds to; the app orders the set.
struct CityGamesSet {};

// Keeps a `GamesUi` inserted before it.
class CityGamesPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
