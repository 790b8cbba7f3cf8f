#include <engine/ui/draw_list.hpp>

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>

namespace engine::ui {
namespace {

struct Entry {
    ecs::Entity entity;
    const ComputedNode* node;
};

// A CSS angle (0 up, clockwise) as a screen direction (y down), and where the stops lie on the
// gradient line that passes through the box's corners.
Paint paint_of(const LinearGradient& g, glm::vec2 size) {
    Paint p;
    if (g.stops.empty()) {
        return p;
    }
    p.direction = {std::sin(g.angle), -std::cos(g.angle)};
    const ColorStop& first = g.stops.front();
    const ColorStop& last = g.stops.back();
    p.from = first.color;
    p.to = last.color;
    float length = std::abs(size.x * p.direction.x) + std::abs(size.y * p.direction.y);
    auto along = [&](const Val& v, float fallback) {
        if (v.kind == Val::Kind::percent) {
            return v.value / 100.0f;
        }
        if (v.kind == Val::Kind::px && length > 0.0f) {
            return v.value / length;
        }
        return fallback;
    };
    p.start = along(first.position, 0.0f);
    p.end = along(last.position, 1.0f);
    return p;
}

glm::vec4 radii(const BorderRadius& r, glm::vec2 size, float scale) {
    const float side = std::min(size.x, size.y);
    auto one = [&](const Val& v) {
        float px = v.resolve(side, scale).value_or(0.0f);
        return std::clamp(px, 0.0f, side / 2.0f);
    };
    return {one(r.top_left), one(r.top_right), one(r.bottom_right), one(r.bottom_left)};
}

}  // namespace

UiDrawList build_draw_list(const ecs::World& world) {
    UiDrawList list;
    const auto* nodes = world.find_storage<ComputedNode>();
    if (nodes == nullptr) {
        return list;
    }
    std::vector<Entry> entries;
    for (ecs::Entity e : nodes->entities()) {
        const ComputedNode* c = world.get<ComputedNode>(e);
        if (c->visible && c->size.x > 0.0f && c->size.y > 0.0f) {
            entries.push_back({e, c});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.node->stack_index < b.node->stack_index;
    });

    for (const Entry& entry : entries) {
        const ComputedNode& c = *entry.node;
        const ecs::Entity e = entry.entity;
        UiQuad base;
        base.position = c.position;
        base.size = c.size;
        base.pivot = c.position + c.size * 0.5f;
        if (const UiRotation* r = world.get<UiRotation>(e)) {
            base.rotation = r->radians;
        }
        base.clip = c.clip;
        if (const BorderRadius* r = world.get<BorderRadius>(e)) {
            base.radius = radii(*r, c.size, c.scale);
        }

        if (const BoxShadow* shadows = world.get<BoxShadow>(e)) {
            for (auto it = shadows->shadows.rbegin(); it != shadows->shadows.rend(); ++it) {
                UiQuad q = base;
                q.kind = UiQuad::Kind::shadow;
                float spread = it->spread.resolve(c.size.x, c.scale).value_or(0.0f);
                glm::vec2 offset{it->x_offset.resolve(c.size.x, c.scale).value_or(0.0f),
                                 it->y_offset.resolve(c.size.y, c.scale).value_or(0.0f)};
                q.blur = std::max(0.0f, it->blur_radius.resolve(c.size.x, c.scale).value_or(0.0f));
                q.position = c.position + offset - glm::vec2(spread);
                q.size = c.size + glm::vec2(2.0f * spread);
                q.pivot = base.pivot + offset;
                q.radius = glm::max(base.radius + glm::vec4(spread), glm::vec4(0.0f));
                q.fill = Paint::solid(it->color);
                list.quads.push_back(q);
            }
        }

        UiQuad box = base;
        box.kind = UiQuad::Kind::box;
        box.border = c.border;
        if (const BackgroundGradient* g = world.get<BackgroundGradient>(e);
            g != nullptr && !g->gradients.empty()) {
            box.fill = paint_of(g->gradients.front(), c.size);
        } else if (const BackgroundColor* bg = world.get<BackgroundColor>(e)) {
            box.fill = Paint::solid(bg->color);
        }
        if (const BorderGradient* g = world.get<BorderGradient>(e);
            g != nullptr && !g->gradients.empty()) {
            box.border_paint = paint_of(g->gradients.front(), c.size);
        } else if (const BorderColor* bc = world.get<BorderColor>(e)) {
            box.border_paint = Paint::solid(bc->color);
        }
        const bool has_border = c.border.horizontal() + c.border.vertical() > 0.0f;
        if (box.fill.visible() || (has_border && box.border_paint.visible())) {
            list.quads.push_back(box);
        }

        if (const ImageNode* image = world.get<ImageNode>(e)) {
            UiQuad q = base;
            q.kind = UiQuad::Kind::image;
            q.position = c.content_position();
            q.size = c.content_size();
            q.fill = Paint::solid(image->tint);
            q.uv = {image->flip_x ? 1.0f : 0.0f, image->flip_y ? 1.0f : 0.0f,
                    image->flip_x ? 0.0f : 1.0f, image->flip_y ? 0.0f : 1.0f};
            if (const auto* id = std::get_if<UiImageId>(&image->source)) {
                q.texture = *id;
            } else {
                q.texture = std::get<RenderTargetImage>(image->source);
            }
            list.quads.push_back(q);
        }

        if (const TextLayoutInfo* text = world.get<TextLayoutInfo>(e)) {
            const glm::vec2 origin = c.content_position();
            for (const PositionedGlyph& g : text->glyphs) {
                UiQuad q = base;
                q.kind = UiQuad::Kind::glyph;
                q.radius = glm::vec4(0.0f);
                q.position = origin + g.position;
                q.size = g.size;
                q.fill = Paint::solid(g.color);
                q.uv = {g.atlas_rect.x, g.atlas_rect.y, g.atlas_rect.x + g.atlas_rect.z,
                        g.atlas_rect.y + g.atlas_rect.w};
                q.texture = AtlasTexture{};
                list.quads.push_back(q);
            }
        }
    }
    return list;
}

}  // namespace engine::ui
