#pragma once
// A piecewise-linear curve of exposure values, such as automatic exposure's compensation.

#include <expected>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

class ExposureCurve {
  public:
    // The curve through the points (x: input EV, y: output EV), x strictly increasing; at least
    // one point, all finite.
    static std::expected<ExposureCurve, std::string> from_points(std::span<const glm::vec2> points);
    // The curve's value at `ev`: linear between points, the end values beyond them; 0 for the
    // default curve, which has no points.
    float at(float ev) const;
    const std::vector<glm::vec2>& points() const { return points_; }
    friend bool operator==(const ExposureCurve&, const ExposureCurve&) = default;

  private:
    std::vector<glm::vec2> points_;
};

}  // namespace engine::render
