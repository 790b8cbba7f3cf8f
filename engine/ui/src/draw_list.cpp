/*
 * Turns the laid-out nodes into one flat list of quads, bottom first. build_draw_list reads
 * ComputedNode and TextLayoutInfo, so the layout has to run before it; it only reads the world. It
 * sorts the visible boxes by stack_index and adds, per node, shadows, box pieces, image and glyphs
 * in that order. Rotations are kept out of the positions: quads carry unrotated rectangles plus
 * the turns from turns_of, and turn and unturn convert points between the unrotated layout and the
 * screen.
 */
#include <engine/ui/draw_list.hpp>

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include <engine/ecs/hierarchy.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>

namespace engine::ui {
namespace {

// The pointer leads into the world's component storage, so an entry must not outlive a change to
// that storage.
struct Entry {
    ecs::Entity entity;
    const ComputedNode* node;
};

// Where every stop of a gradient lies on its line, in 0..1: given positions as they are,
// the first and last defaulting to the ends, the others spread evenly between their
// neighbours; never before an earlier stop.
std::vector<float> stop_positions(const LinearGradient& g, float length) {
    // Needs at least one stop, because front() is read below; paints_of returns early for an empty
    // gradient.
    const std::size_t n = g.stops.size();
    std::vector<std::optional<float>> given(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Val& v = g.stops[i].position;
        // A pixel stop on a line of zero length stays unset, which avoids the division and treats
        // it like an auto stop.
        if (v.kind == Val::Kind::percent) {
            given[i] = v.value / 100.0f;
        } else if (v.kind == Val::Kind::px && length > 0.0f) {
            given[i] = v.value / length;
        }
    }
    // With both ends set, the search for the next given stop always terminates and an unset stop
    // always has a predecessor at i - 1.
    if (!given.front()) {
        given.front() = 0.0f;
    }
    if (n > 1 && !given.back()) {
        given.back() = 1.0f;
    }
    std::vector<float> at(n);
    // Running maximum that keeps the positions from going backwards: stops at 50% and 20% end up
    // at 0.5 and 0.5.
    float highest = *given.front();
    for (std::size_t i = 0; i < n;) {
        if (given[i]) {
            highest = std::max(highest, *given[i]);
            at[i] = highest;
            ++i;
            continue;
        }
        std::size_t next = i;
        while (!given[next]) {
            ++next;
        }
        // Spreads a run of unset stops evenly. For 0, auto, auto, 90%: i is 1 and next is 3, so
        // the two land at 0.3 and 0.6.
        const float from = at[i - 1];
        const float to = std::max(from, *given[next]);
        for (std::size_t k = i; k < next; ++k) {
            at[k] = from +
                    (to - from) * static_cast<float>(k - i + 1) / static_cast<float>(next - i + 1);
        }
        i = next;
    }
    return at;
}

// A CSS angle (0 up, clockwise) as a screen direction (y down); one paint per pair of
// neighbouring stops, each painting its own piece of the line.
std::vector<Paint> paints_of(const LinearGradient& g, glm::vec2 size) {
    if (g.stops.empty()) {
        return {Paint{}};
    }
    // Angle 0 gives (0, -1), which is up on screen, and a quarter turn gives (1, 0), to the right.
    // The length is the box's extent along that direction: 200 for a 200 x 100 box at a quarter
    // turn.
    const glm::vec2 direction{std::sin(g.angle), -std::cos(g.angle)};
    const float length = std::abs(size.x * direction.x) + std::abs(size.y * direction.y);
    const std::vector<float> at = stop_positions(g, length);
    // A single stop has no neighbour to pair with, so the loop below would return no paint at all.
    if (g.stops.size() == 1) {
        Paint p = Paint::solid(g.stops[0].color);
        p.direction = direction;
        return {p};
    }
    std::vector<Paint> paints;
    // Three stops at 0, 0.5 and 1 give two pieces, 0 to 0.5 and 0.5 to 1. Only the outer pieces
    // are marked open; with two stops the one piece is open on both sides.
    for (std::size_t i = 0; i + 1 < g.stops.size(); ++i) {
        Paint p;
        p.from = g.stops[i].color;
        p.to = g.stops[i + 1].color;
        p.direction = direction;
        p.start = at[i];
        p.end = at[i + 1];
        p.open_before = i == 0;
        p.open_after = i + 2 == g.stops.size();
        paints.push_back(p);
    }
    return paints;
}

// Auto corners become 0. In a 100 x 40 box a radius of 30 physical pixels is cut to 20, so
// neighbouring corners cannot overlap. The size must not be negative, or the clamp bounds would
// cross.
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
        // Only this node's own quads are dropped; children have entries of their own and may still
        // be drawn.
        if (c->visible && c->size.x > 0.0f && c->size.y > 0.0f) {
            entries.push_back({e, c});
        }
    }
    // The sort is not stable, so nodes sharing a stack_index would come out in no fixed order.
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
        std::vector<Turn> turns = turns_of(world, e);
        // The node's own rotation goes into base.rotation and must leave the inherited list, or it
        // would be recorded twice. turns_of puts it last and skips zero angles, so this condition
        // has to match the one there for pop_back to remove the right turn.
        if (const UiRotation* own = world.get<UiRotation>(e);
            own != nullptr && own->radians != 0.0f) {
            base.rotation = own->radians;
            turns.pop_back();
        }
        base.inherited = std::move(turns);
        base.clip = c.clip;
        if (const BorderRadius* r = world.get<BorderRadius>(e)) {
            base.radius = radii(*r, c.size, c.scale);
        }

        if (const BoxShadow* shadows = world.get<BoxShadow>(e)) {
            // Walked backwards because the first shadow in the list belongs on top and so must be
            // added last.
            for (auto it = shadows->shadows.rbegin(); it != shadows->shadows.rend(); ++it) {
                UiQuad q = base;
                q.kind = UiQuad::Kind::shadow;
                float spread = it->spread.resolve(c.size.x, c.scale).value_or(0.0f);
                glm::vec2 offset{it->x_offset.resolve(c.size.x, c.scale).value_or(0.0f),
                                 it->y_offset.resolve(c.size.y, c.scale).value_or(0.0f)};
                q.blur = std::max(0.0f, it->blur_radius.resolve(c.size.x, c.scale).value_or(0.0f));
                // Spread grows the box on each side: 5 pixels on a 100 x 40 node give 110 x 50,
                // starting 5 pixels further up and left.
                q.position = c.position + offset - glm::vec2(spread);
                q.size = c.size + glm::vec2(2.0f * spread);
                // The pivot moves with the offset and so stays at the shadow's own centre.
                q.pivot = base.pivot + offset;
                // A negative spread shrinks the corners too, but not below zero.
                q.radius = glm::max(base.radius + glm::vec4(spread), glm::vec4(0.0f));
                q.fill = Paint::solid(it->color);
                list.quads.push_back(q);
            }
        }

        UiQuad box = base;
        box.kind = UiQuad::Kind::box;
        box.border = c.border;
        // One empty paint each keeps the piece count at one or more, so a node with only a fill or
        // only a border still gets its quad.
        std::vector<Paint> fills{Paint{}};
        std::vector<Paint> borders{Paint{}};
        if (const BackgroundGradient* g = world.get<BackgroundGradient>(e);
            g != nullptr && !g->gradients.empty()) {
            fills = paints_of(g->gradients.front(), c.size);
        } else if (const BackgroundColor* bg = world.get<BackgroundColor>(e)) {
            fills = {Paint::solid(bg->color)};
        }
        if (const BorderGradient* g = world.get<BorderGradient>(e);
            g != nullptr && !g->gradients.empty()) {
            borders = paints_of(g->gradients.front(), c.size);
        } else if (const BorderColor* bc = world.get<BorderColor>(e)) {
            borders = {Paint::solid(bc->color)};
        }
        const bool has_border = c.border.horizontal() + c.border.vertical() > 0.0f;
        // The first quad paints the first piece of both; further pieces come in quads of their
        // own that leave the other paint empty.
        const std::size_t pieces = std::max(fills.size(), has_border ? borders.size() : 1);
        // A three-stop fill with a solid border gives two quads: the first has fill piece 0 and
        // the border, the second only fill piece 1.
        for (std::size_t i = 0; i < pieces; ++i) {
            UiQuad q = box;
            q.fill = i < fills.size() ? fills[i] : Paint{};
            q.border_paint = has_border && i < borders.size() ? borders[i] : Paint{};
            if (q.fill.visible() || (has_border && q.border_paint.visible())) {
                list.quads.push_back(q);
            }
        }

        if (const ImageNode* image = world.get<ImageNode>(e)) {
            // The image fills the content box but keeps the pivot of the border box, so it turns
            // together with its node.
            UiQuad q = base;
            q.kind = UiQuad::Kind::image;
            q.position = c.content_position();
            q.size = c.content_size();
            q.fill = Paint::solid(image->tint);
            // Left, top, right, bottom; a flip swaps the two ends of its axis, so flip_x alone
            // gives 1, 0, 0, 1.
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
            auto glyphs = [&](glm::vec2 offset, const Color* color) {
                // Glyph bitmaps are sampled texel for pixel: a quad between pixels would drop
                // or repeat rows and columns of them.
                const glm::vec2 pen = glm::round(origin + offset);
                for (const PositionedGlyph& g : text->glyphs) {
                    UiQuad q = base;
                    q.kind = UiQuad::Kind::glyph;
                    q.radius = glm::vec4(0.0f);
                    q.position = pen + g.position;
                    q.size = g.size;
                    q.fill = Paint::solid(color != nullptr ? *color : g.color);
                    // Turns x, y, w, h into two corners, still in atlas pixels: 32, 16, 8, 12
                    // becomes 32, 16, 40, 28.
                    q.uv = {g.atlas_rect.x, g.atlas_rect.y, g.atlas_rect.x + g.atlas_rect.z,
                            g.atlas_rect.y + g.atlas_rect.w};
                    q.texture = AtlasTexture{};
                    list.quads.push_back(q);
                }
            };
            // Shadow glyphs go in before the text so that they lie under it, all in the shadow's
            // colour instead of their own.
            if (const TextShadow* shadow = world.get<TextShadow>(e)) {
                glyphs(shadow->offset * c.scale, &shadow->color);
            }
            glyphs(glm::vec2(0.0f), nullptr);
        }
    }
    return list;
}

// Climbs from the node through its parents and stops at the first parent without a Node, so
// rotations above that have no effect. The result runs from the outermost ancestor to the node
// itself; pivots are box centres in the unrotated layout.
std::vector<Turn> turns_of(const ecs::World& world, ecs::Entity node) {
    std::vector<Turn> turns;
    for (std::optional<ecs::Entity> at = node; at;) {
        const UiRotation* r = world.get<UiRotation>(*at);
        const ComputedNode* c = world.get<ComputedNode>(*at);
        if (r != nullptr && c != nullptr && r->radians != 0.0f) {
            turns.push_back({c->position + c->size * 0.5f, r->radians});
        }
        const ecs::Parent* parent = world.get<ecs::Parent>(*at);
        at = parent != nullptr && world.has<Node>(parent->get())
                 ? std::optional<ecs::Entity>(parent->get())
                 : std::nullopt;
    }
    std::reverse(turns.begin(), turns.end());
    return turns;
}

namespace {

// With y pointing down a positive angle turns clockwise on screen: (1, 0) about the origin by a
// quarter turn becomes (0, 1), which is below it.
glm::vec2 rotate_about(glm::vec2 point, glm::vec2 pivot, float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const glm::vec2 p = point - pivot;
    return pivot + glm::vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}

}  // namespace

// Screen to layout. The outermost turn is undone first, since an inner pivot is only valid once
// the turns around it are gone.
glm::vec2 unturn(const std::vector<Turn>& turns, glm::vec2 point) {
    for (const Turn& t : turns) {
        point = rotate_about(point, t.pivot, -t.radians);
    }
    return point;
}

// Layout to screen, the inverse of unturn: the innermost turn is applied first, while the point is
// still in the coordinates its pivot uses.
glm::vec2 turn(const std::vector<Turn>& turns, glm::vec2 point) {
    for (auto it = turns.rbegin(); it != turns.rend(); ++it) {
        point = rotate_about(point, it->pivot, it->radians);
    }
    return point;
}

}  // namespace engine::ui
