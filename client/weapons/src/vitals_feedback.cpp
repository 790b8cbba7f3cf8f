// Hit feedback: the floating damage numbers over other players and the red glow along the
// screen edges when the local player is hurt.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <engine/render/viewport_projection.hpp>

#include "kovali/hud/hud.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/weapons/vitals_hud.hpp"
#include "kovali/world/world.hpp"

namespace kovali::vitals_hud {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using ui::Val;

namespace {

// Seconds a number stays on screen; `track` drops it at the same age, which is when it has faded
// out.
constexpr float number_life = 0.95F;
constexpr float glyph_width = 0.6F;  // of the font size

void hide(ecs::Mut<ui::UiVisibility>& visibility) {
    if (visibility.read().value != ui::Visibility::hidden)
        visibility->value = ui::Visibility::hidden;
}

void show(ecs::Mut<ui::UiVisibility>& visibility) {
    if (visibility.read().value != ui::Visibility::visible)
        visibility->value = ui::Visibility::visible;
}

}  // namespace

// Derives size, rise and colour from the amount and the age alone, with no state between frames.
// `p` is the fraction of life spent, clamped so that an age outside the lifetime gives the first
// or last look.
NumberLook number_look(std::uint32_t amount, float age) {
    const float p = std::clamp(age / number_life, 0.0F, 1.0F);
    // Opaque for the first 65 percent of life, then a linear fade: p = 0.825 gives 0.5.
    const float alpha = std::clamp((1.0F - p) / 0.35F, 0.0F, 1.0F);
    // Rises quickly and slows towards 46 px: half way through life it has already climbed 34.5 px.
    const float rise = (1.0F - (1.0F - p) * (1.0F - p)) * 46.0F;
    // Starts 45 percent larger and shrinks to normal size over the first fifth of life, 0.19
    // seconds.
    const float pop = (1.0F - std::min(5.0F * p, 1.0F)) * 0.45F;
    // The base size grows with the damage up to 30 points: 10 gives 21 px, 30 or more gives 29 px,
    // before the pop.
    const float size =
        (1.0F + pop) * (17.0F + 0.4F * static_cast<float>(std::min<std::uint32_t>(amount, 30)));
    ui::Color colour = ui::Color::srgb(0.97F, 0.98F, 1.0F);
    if (amount >= 20)
        colour = ui::Color::srgb(1.0F, 0.34F, 0.72F);
    else if (amount >= 12)
        colour = ui::Color::srgb(1.0F, 0.87F, 0.3F);
    return {size, rise, colour.with_alpha(alpha)};
}

// Above a quarter of health only the hit flash counts. At or below it the glow also swings between
// 0.22 and 0.62, and the stronger of the two wins. A NaN from the sine falls back to the flash.
float edge_intensity(float flash, float value, float t) {
    const float critical = value > 0.25F ? 0.0F : 0.42F + 0.2F * std::sin(3.6F * t);
    return std::isnan(critical) ? flash : std::max(flash, critical);
}

void numbers(
    ecs::Res<Vitals> vitals, std::optional<ecs::Res<hud_visibility::Preference>> preference,
    ecs::Query<const engine::render::Camera&, const engine::transform::GlobalTransform&,
               ecs::Without<PortraitCamera>>
        cameras,
    ecs::Query<const engine::window::Window&, ecs::With<engine::window::PrimaryWindow>> windows,
    ecs::Query<const Piece&, ui::Node&, ui::UiVisibility&, ui::Text&> slots) {
    const bool shown = !preference || (*preference)->shown;
    const engine::render::Camera* camera = nullptr;
    const engine::transform::GlobalTransform* placed = nullptr;
    // Takes the first camera that is not a portrait camera; the loop ends after one step.
    for (auto [c, g] : cameras) {
        camera = &c;
        placed = &g;
        break;
    }
    const engine::window::Window* window = nullptr;
    for (const engine::window::Window& w : windows) {
        window = &w;
        break;
    }
    const std::vector<HitNumber>& list = vitals->hit_numbers;
    for (auto [piece, node, visibility, text] : slots) {
        if (piece.kind != Kind::HitNumber)
            continue;
        // Slot j shows entry j of the list. When an old entry is removed the later ones move down
        // a slot, so text, size, colour and position are all checked again each frame.
        const std::size_t j = piece.index;
        std::optional<glm::vec2> at;
        // The tests run from left to right, so neither the entry nor the pointers are read unless
        // they exist. An empty projection result hides the slot like a missing entry does.
        if (j < list.size() && shown && camera != nullptr && window != nullptr)
            at = engine::render::world_to_window(*camera, placed->matrix(), *window,
                                                 list[j].position);
        if (!at) {
            hide(visibility);
            continue;
        }
        const HitNumber& number = list[j];
        const NumberLook look = number_look(number.amount, number.age);
        fmt::basic_memory_buffer<char, 16> digits;
        fmt::format_to(std::back_inserter(digits), "{}", number.amount);
        const std::string_view wanted(digits.data(), digits.size());
        if (!text.read().spans.empty()) {
            const ui::TextSpan& span = text.read().spans[0];
            if (span.text != wanted)
                text->spans[0].text.assign(wanted);
            if (span.font.size != look.size)
                text->spans[0].font.size = look.size;
            if (span.color != look.color)
                text->spans[0].color = look.color;
        }
        // Centres the text on the projected point with an estimated width of 0.6 of the font size
        // per character: two digits at 25 px count as 30 px and shift left by 15 px.
        const Val left =
            Val::Px(at->x - glyph_width * 0.5F * look.size * static_cast<float>(wanted.size()));
        const Val top = Val::Px(at->y - look.rise - 0.5F * look.size);
        if (node.read().left != left)
            node->left = left;
        if (node.read().top != top)
            node->top = top;
        show(visibility);
    }
}

void edges(ecs::Res<engine::time::RealTime> clock, ecs::Res<WorldState> world,
           ecs::Res<Vitals> vitals, std::optional<ecs::Res<hud_visibility::Preference>> preference,
           ecs::Query<const Piece&, ui::UiVisibility&, ui::BackgroundGradient&> bands) {
    const bool shown = world->world_ready && (!preference || (*preference)->shown);
    const float intensity =
        edge_intensity(vitals->health.flash(), vitals->health.value, clock->elapsed_secs());
    for (auto [piece, visibility, gradient] : bands) {
        if (piece.kind != Kind::EdgeGlow)
            continue;
        // Written as a negated comparison so that a NaN intensity hides the glow too.
        if (!shown || !(intensity > 0.01F)) {
            hide(visibility);
            continue;
        }
        *gradient = edge_glow(piece.index, intensity);
        show(visibility);
    }
}

}  // namespace kovali::vitals_hud
