#pragma once
// What a node's box looks like: fill, border colour, gradients, rounded corners, shadows and a
// rotation about its centre. All optional components next to Node.

#include <numbers>
#include <vector>

#include <engine/ui/color.hpp>
#include <engine/ui/val.hpp>

namespace engine::ui {

struct BackgroundColor {
    Color color;
};
struct BorderColor {
    Color color;
};

// Corner radii; percentages are of the node's smaller side. Clamped to half of that side.
struct BorderRadius {
    Val top_left;
    Val top_right;
    Val bottom_right;
    Val bottom_left;
    static constexpr BorderRadius all(Val v) { return {v, v, v, v}; }
    static constexpr BorderRadius px(float v) { return all(Val::Px(v)); }
};

struct ColorStop {
    Color color;
    Val position = Val::Auto();  // percent of the gradient line (auto: spread evenly)
    float hint = 0.5f;           // where between this stop and the next the midpoint lies
};

// A linear gradient; the angle is in radians, 0 pointing up and growing clockwise (as CSS).
struct LinearGradient {
    float angle = std::numbers::pi_v<float>;  // top to bottom
    std::vector<ColorStop> stops;
};

// Lists: the first entry is on top.
struct BackgroundGradient {
    std::vector<LinearGradient> gradients;
};
struct BorderGradient {
    std::vector<LinearGradient> gradients;
};

struct ShadowStyle {
    Color color = Color::srgb(0.0f, 0.0f, 0.0f, 0.5f);
    Val x_offset = Val::Px(0.0f);
    Val y_offset = Val::Px(0.0f);
    Val spread = Val::Px(0.0f);
    Val blur_radius = Val::Px(0.0f);
};
struct BoxShadow {
    std::vector<ShadowStyle> shadows;
};

// Rotation of the drawn node about its centre, in radians, clockwise on screen; its children
// turn with it. Layout uses the unrotated box; the pointer hits the turned one.
struct UiRotation {
    float radians = 0.0f;
};

}  // namespace engine::ui
