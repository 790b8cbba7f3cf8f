/*
 * Builds shared HUD styling: a two-colour border with a matching glow, bold headings, and key caps
 * spawned under a given parent.
 */
#include "kovali/hud/hud_style.hpp"

#include <numbers>
#include <string>

#include <engine/ui/font.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>

namespace kovali::game_hud {

namespace ui = engine::ui;
using ui::Val;

// The gradient runs from first to second at 3/4 pi radians (135 degrees). glow is the alpha of the
// shadow, which takes its colour from first alone.
Neon neon(ui::Color first, ui::Color second, float glow) {
    ui::LinearGradient gradient{3.0F * std::numbers::pi_v<float> / 4.0F,
                                {ui::ColorStop{first, Val::Percent(0.0F), 0.5F},
                                 ui::ColorStop{second, Val::Percent(100.0F), 0.5F}}};
    ui::ShadowStyle glow_shadow{first.with_alpha(glow), Val::Px(0.0F), Val::Px(0.0F), Val::Px(1.0F),
                                Val::Px(14.0F)};
    return Neon{ui::BorderGradient{{std::move(gradient)}}, ui::BoxShadow{{glow_shadow}}};
}

// The view is copied into a string, so the caller's characters need not outlive the call.
ui::Text heading(std::string_view text, float size, ui::Color color) {
    return ui::Text::of(std::string(text), ui::TextFont::face(ui::bold_font_id(), size), color);
}

void key_cap(engine::ecs::EntityCommands& parent, std::string_view name) {
    ui::Node cap;
    cap.padding = ui::UiRect::px(8.0F, 8.0F, 2.0F, 2.0F);
    // A narrow parent wraps the texts beside the cap, never the key name.
    cap.flex_shrink = 0.0F;
    parent
        .spawn_child(cap, ui::BorderRadius::px(6.0F), ui::BackgroundColor{palette::cyan},
                     ui::FocusPolicy::pass)
        .spawn_child(ui::Node{}, heading(name, 12.0F, palette::ink), ui::FocusPolicy::pass);
}

}  // namespace kovali::game_hud
