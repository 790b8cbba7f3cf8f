#pragma once
// A world ready for laying out texts: a 1920 x 1080 viewport, the embedded fonts and a glyph
// atlas, as the UI plug-in would leave them.

#include <utility>

#include <engine/ecs/world.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/glyph_atlas.hpp>
#include <engine/ui/layout.hpp>

namespace ui_bench {

inline void insert_text_ui(engine::ecs::World& world) {
    namespace ui = engine::ui;
    world.insert_resource(ui::UiViewport{{1920.0f, 1080.0f}});
    ui::Fonts fonts;
    (void)ui::insert_embedded_fonts(fonts);
    world.insert_resource(std::move(fonts));
    world.insert_resource(ui::GlyphAtlas{});
}

}  // namespace ui_bench
