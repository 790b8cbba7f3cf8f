#pragma once
// The players' avatar models as an engine plugin: in Update the rigs are found once a model has
// loaded (prepare), then the clips pose them (animate) and the mouths follow speech (lips); in
// PostUpdate the springs swing what transform propagation placed.

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>

namespace kovali::avatar {

// Update: `prepare`. The app may place other systems between the two sets.
struct AvatarPrepareSet {};
// Update: `animate`, then `lips`.
struct AvatarAnimateSet {};
// PostUpdate: `springs`, after transform propagation.
struct AvatarSpringsSet {};

class AvatarPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::avatar
