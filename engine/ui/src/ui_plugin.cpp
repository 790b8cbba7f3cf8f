/*
 * Wires the UI into an app: its resources, the click message, an observer for buttons and the
 * systems that run each frame. Interaction runs in PreUpdate and layout in PostUpdate, so the
 * pointer is tested against the boxes laid out in the frame before.
 */
#include <engine/ui/ui_plugin.hpp>

#include <cstdio>

#include <engine/log/log.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/glyph_atlas.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/image_asset.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/interaction_system.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/ui_press.hpp>

namespace engine::ui {
namespace {

void add_interaction(ecs::Trigger<ecs::OnAdd<Button>> trigger, ecs::World& world) {
    // A button that already has an Interaction keeps it instead of being reset to none.
    if (!world.has<Interaction>(trigger.target())) {
        world.insert(trigger.target(), Interaction::none);
    }
}

}  // namespace

void UiPlugin::build(app::App& app) {
    ecs::World& world = app.world();
    if (!world.contains_resource<Fonts>()) {
        Fonts fonts;
        // The embedded faces are fixed and valid; a failure here means FreeType itself broke.
        if (auto ok = insert_embedded_fonts(fonts); !ok) {
            log::error("engine::ui", "UI fonts unavailable: {}", ok.error());
        }
        // Inserted even after a failure, so the resource exists either way.
        world.insert_resource(std::move(fonts));
    }
    world.init_resource<GlyphAtlas>();
    // show_image_assets is chained before layout_ui, so a node sized by its image is measured with
    // this frame's picture.
    app.init_resource<UiImages>()
        .init_resource<UiViewport>()
        .init_resource<UiScale>()
        .init_resource<UiPointer>()
        .init_resource<UiFocus>()
        .init_resource<UiPress>()
        .add_message<ButtonClicked>()
        .add_observer(add_interaction)
        .add_systems(app::PreUpdate, ecs::system<&update_interactions>().in_set<UiInteractionSet>())
        .add_systems(app::PostUpdate,
                     ecs::chain(ecs::system<&show_image_assets>(), ecs::system<&layout_ui>())
                         .in_set<UiLayoutSet>());
}

}  // namespace engine::ui
