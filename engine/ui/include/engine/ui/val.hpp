#pragma once
// Lengths of a style: auto, logical pixels (multiplied by the UI scale) or a percentage of the
// parent's content box (width percentages of its width, height percentages of its height;
// paddings, margins and gaps against the parent's width, as in CSS).

#include <optional>

namespace engine::ui {

struct Val {
    enum class Kind : unsigned char { automatic, px, percent };
    Kind kind = Kind::automatic;
    float value = 0.0f;

    static constexpr Val Auto() { return {}; }
    static constexpr Val Px(float v) { return {Kind::px, v}; }
    static constexpr Val Percent(float v) { return {Kind::percent, v}; }
    constexpr bool is_auto() const { return kind == Kind::automatic; }

    // Physical pixels, or none for auto and for a percentage of an unknown base.
    constexpr std::optional<float> resolve(std::optional<float> base, float scale) const {
        switch (kind) {
            case Kind::px:
                return value * scale;
            case Kind::percent:
                if (base) {
                    return *base * value / 100.0f;
                }
                return std::nullopt;
            case Kind::automatic:
                break;
        }
        return std::nullopt;
    }
    friend constexpr bool operator==(const Val&, const Val&) = default;
};

// Four edges: padding, margin, border widths, absolute offsets.
struct UiRect {
    Val left;
    Val right;
    Val top;
    Val bottom;

    static constexpr UiRect all(Val v) { return {v, v, v, v}; }
    static constexpr UiRect axes(Val horizontal, Val vertical) {
        return {horizontal, horizontal, vertical, vertical};
    }
    static constexpr UiRect px(float left, float right, float top, float bottom) {
        return {Val::Px(left), Val::Px(right), Val::Px(top), Val::Px(bottom)};
    }
    friend constexpr bool operator==(const UiRect&, const UiRect&) = default;
};

// Edges resolved to physical pixels.
struct Edges {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    constexpr float horizontal() const { return left + right; }
    constexpr float vertical() const { return top + bottom; }
    friend constexpr bool operator==(const Edges&, const Edges&) = default;
};

}  // namespace engine::ui
