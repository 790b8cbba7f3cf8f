/*
 * A piecewise linear curve over exposure values, checked once when built so that lookups need no
 * checks of their own beyond the empty case.
 */
#include <engine/render/exposure_curve.hpp>

#include <cmath>

#include <fmt/format.h>

namespace engine::render {

std::expected<ExposureCurve, std::string> ExposureCurve::from_points(
    std::span<const glm::vec2> points) {
    if (points.empty()) {
        return std::unexpected(std::string("an exposure curve needs at least one point"));
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Tested before the order, since a NaN would slip through the comparison below.
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
            return std::unexpected(fmt::format("exposure curve point {} is not finite", i));
        }
        // Strictly rising x keeps the divisor in the interpolation above zero; duplicates are
        // refused.
        if (i > 0 && points[i].x <= points[i - 1].x) {
            return std::unexpected(
                fmt::format("exposure curve point {} does not come after the one before", i));
        }
    }
    ExposureCurve curve;
    curve.points_.assign(points.begin(), points.end());
    return curve;
}

float ExposureCurve::at(float ev) const {
    if (points_.empty()) {
        return 0.0F;
    }
    if (ev <= points_.front().x) {
        return points_.front().y;
    }
    for (std::size_t i = 1; i < points_.size(); ++i) {
        if (ev <= points_[i].x) {
            const glm::vec2 a = points_[i - 1];
            const glm::vec2 b = points_[i];
            // Between (0, 0) and (4, 2), an ev of 1 gives 0.5. Beyond either end the end point's
            // value holds.
            return a.y + (b.y - a.y) * (ev - a.x) / (b.x - a.x);
        }
    }
    return points_.back().y;
}

}  // namespace engine::render
