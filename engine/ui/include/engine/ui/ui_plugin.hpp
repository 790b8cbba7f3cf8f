#pragma once
// The UI plugin. Inserts Fonts (with the embedded Chakra Petch faces under the default and the
// bold id), GlyphAtlas, UiImages, UiViewport, UiScale, UiPointer, UiFocus and UiPress unless
// present, registers ButtonClicked, gives every Button an Interaction, and adds:
//   PreUpdate, UiInteractionSet: pointer interaction against last frame's layout (the window
//     glue writes UiPointer and UiViewport before this set);
//   PostUpdate, UiLayoutSet: layout of every node tree, after the features wrote their nodes
//     in Update.

#include <engine/app/app.hpp>

namespace engine::ui {

struct UiInteractionSet {};
struct UiLayoutSet {};

class UiPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::ui
