/*
 * Computes the box of every UI node with a flexbox layout and stores it as a ComputedNode,
 * together with the shaped text. layout_ui hands each root to a Layouter, where place writes a
 * node's box and calls flex to arrange its children, which are placed in turn. To size children,
 * flex calls measure, which may run flex again without writing anything. Sizes therefore come up
 * from the content while final boxes go down from the root. The stack order is assigned last, over
 * the same list of roots.
 */
#include <engine/ui/layout.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/common.hpp>

#include <engine/ecs/hierarchy.hpp>
#include <engine/ui/glyph_atlas.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/text_shaper.hpp>

#include "stacking.hpp"
#include "text_cache.hpp"

namespace engine::ui {
namespace {

using ecs::Entity;
using opt = std::optional<float>;

// Sizes of a node resolved against its parent's content box; widths are border-box widths.
struct Sizing {
    // No value means the size is still open and comes from the content, the parent or the aspect
    // ratio.
    opt width;
    opt height;
    float min_w = 0.0f;
    float max_w = INFINITY;
    float min_h = 0.0f;
    float max_h = INFINITY;
    Edges margin;
    Edges padding;
    Edges border;

    // The minimum is applied last and wins when the two conflict: with a maximum of 50 and a
    // minimum of 80 the result is 80.
    float clamp_w(float w) const { return std::max(std::min(w, max_w), min_w); }
    float clamp_h(float h) const { return std::max(std::min(h, max_h), min_h); }
    // Padding and border together, the difference between the border box and the content box.
    float frame_w() const { return padding.horizontal() + border.horizontal(); }
    float frame_h() const { return padding.vertical() + border.vertical(); }
};

// An edge that doesn't resolve to a number counts as 0.
Edges resolve_edges(const UiRect& r, opt base, float scale) {
    return {r.left.resolve(base, scale).value_or(0.0f), r.right.resolve(base, scale).value_or(0.0f),
            r.top.resolve(base, scale).value_or(0.0f),
            r.bottom.resolve(base, scale).value_or(0.0f)};
}

Sizing resolve_sizing(const Node& n, opt parent_w, opt parent_h, float scale) {
    Sizing s;
    // All four edges resolve against the parent's width, the top and bottom ones too.
    s.margin = resolve_edges(n.margin, parent_w, scale);
    s.padding = resolve_edges(n.padding, parent_w, scale);
    s.border = resolve_edges(n.border, parent_w, scale);
    // A box is never smaller than its own padding and border: with 10 of padding and 1 of border
    // on each side, a width of 5 becomes 22.
    s.min_w = std::max(n.min_width.resolve(parent_w, scale).value_or(0.0f), s.frame_w());
    s.min_h = std::max(n.min_height.resolve(parent_h, scale).value_or(0.0f), s.frame_h());
    s.max_w = n.max_width.resolve(parent_w, scale).value_or(INFINITY);
    s.max_h = n.max_height.resolve(parent_h, scale).value_or(INFINITY);
    s.width = n.width.resolve(parent_w, scale);
    s.height = n.height.resolve(parent_h, scale);
    if (s.width) {
        s.width = s.clamp_w(*s.width);
    }
    if (s.height) {
        s.height = s.clamp_h(*s.height);
    }
    // The ratio is width over height and fills in only a missing side: width 200 with ratio 2
    // gives height 100. It runs after the clamping above, so it starts from the width actually
    // used.
    if (n.aspect_ratio && *n.aspect_ratio > 0.0f) {
        if (s.width && !s.height) {
            s.height = s.clamp_h(*s.width / *n.aspect_ratio);
        } else if (s.height && !s.width) {
            s.width = s.clamp_w(*s.height * *n.aspect_ratio);
        }
    }
    return s;
}

bool is_row(FlexDirection d) {
    return d == FlexDirection::row || d == FlexDirection::row_reverse;
}
bool is_reverse(FlexDirection d) {
    return d == FlexDirection::row_reverse || d == FlexDirection::column_reverse;
}

// The working state of one child while flex runs. Main is the axis along which items follow each
// other, cross the other one, so the same code serves rows and columns. node points into the world
// and must stay valid until the items are placed.
struct Item {
    Entity entity;
    const Node* node;
    Sizing sizing;
    // The size before growing or shrinking, not yet limited by min and max.
    float basis = 0.0f;
    float main = 0.0f;
    float cross = 0.0f;
    float min_main = 0.0f;
    float max_main = INFINITY;
    float margin_main = 0.0f;   // sum of both main margins
    float margin_cross = 0.0f;  // sum of both cross margins
    float margin_main_start = 0.0f;
    float margin_cross_start = 0.0f;
    bool stretch = false;
    // Used by resolve_flexible: the main size is settled and takes no further share.
    bool frozen = false;
    float main_pos = 0.0f;
    float cross_pos = 0.0f;
};

// A run of items, from begin up to but not including end, that share one line.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    float cross = 0.0f;
    float cross_pos = 0.0f;
};

class Layouter {
  public:
    Layouter(ecs::World& world, float scale, Fonts* fonts, GlyphAtlas* atlas,
             const UiImages* images, UiTextCache& cache)
        : world_(world),
          scale_(scale),
          fonts_(fonts),
          atlas_(atlas),
          images_(images),
          cache_(cache) {}

    // Lays out a root in the viewport.
    void root(Entity e, glm::vec2 viewport) {
        const Node& n = *world_.get<Node>(e);
        Sizing s = resolve_sizing(n, viewport.x, viewport.y, scale_);
        if (n.display == Display::none) {
            hide(e);
            return;
        }
        // These start from the style and may be filled in below; what is still open after that is
        // measured from the content.
        opt w = s.width;
        opt h = s.height;
        // An absolute root pinned to both sides stretches between them, as a child does.
        if (n.position_type == PositionType::absolute) {
            opt l = n.left.resolve(viewport.x, scale_);
            opt r = n.right.resolve(viewport.x, scale_);
            opt t = n.top.resolve(viewport.y, scale_);
            opt b = n.bottom.resolve(viewport.y, scale_);
            if (!w && l && r) {
                w = viewport.x - *l - *r - s.margin.horizontal();
            }
            if (!h && t && b) {
                h = viewport.y - *t - *b - s.margin.vertical();
            }
        }
        glm::vec2 size = measure(e, n, s, w, h);
        glm::vec2 pos{s.margin.left, s.margin.top};
        if (n.position_type == PositionType::absolute) {
            pos = absolute_position(n, s, size, viewport, {}, scale_);
        } else {
            // A root in the normal flow starts at the viewport's origin plus its margin; it is not
            // arranged beside other roots.
            pos += relative_shift(n, viewport.x, viewport.y);
        }
        // A root has no clip and nothing to inherit, so it starts out visible.
        place(e, n, s, pos, size, {}, Visibility::visible);
    }

  private:
    // Children without a Node are left out and take no part in the layout.
    std::vector<Entity> node_children(Entity e) const {
        std::vector<Entity> out;
        if (const ecs::Children* c = world_.get<ecs::Children>(e)) {
            out.reserve(c->size());
            for (Entity child : *c) {
                if (world_.get<Node>(child) != nullptr) {
                    out.push_back(child);
                }
            }
        }
        return out;
    }

    // The shift of a node from its place in the flow. Left wins over right and top over bottom; a
    // right of 5 moves the node by -5. Its siblings are not affected, as flex adds the shift after
    // they have been positioned.
    glm::vec2 relative_shift(const Node& n, opt base_w, opt base_h) const {
        glm::vec2 d{0.0f};
        if (opt l = n.left.resolve(base_w, scale_)) {
            d.x = *l;
        } else if (opt r = n.right.resolve(base_w, scale_)) {
            d.x = -*r;
        }
        if (opt t = n.top.resolve(base_h, scale_)) {
            d.y = *t;
        } else if (opt b = n.bottom.resolve(base_h, scale_)) {
            d.y = -*b;
        }
        return d;
    }

    // Top-left of an absolute node inside a box of `box` size whose origin is `origin`.
    static glm::vec2 absolute_position(const Node& n, const Sizing& s, glm::vec2 size,
                                       glm::vec2 box, glm::vec2 origin, float scale) {
        // Without insets the node sits at the corner of the box, moved by its margin.
        glm::vec2 p = origin + glm::vec2(s.margin.left, s.margin.top);
        if (opt l = n.left.resolve(box.x, scale)) {
            p.x = origin.x + *l + s.margin.left;
        } else if (opt r = n.right.resolve(box.x, scale)) {
            // Counts back from the far edge, so the size must be known first: in a box 200 wide,
            // right 10, width 50 and right margin 5 give x = 135.
            p.x = origin.x + box.x - *r - size.x - s.margin.right;
        }
        if (opt t = n.top.resolve(box.y, scale)) {
            p.y = origin.y + *t + s.margin.top;
        } else if (opt b = n.bottom.resolve(box.y, scale)) {
            p.y = origin.y + box.y - *b - size.y - s.margin.bottom;
        }
        return p;
    }

    // Border-box size of a node, given sizes that are already fixed (by style or the parent).
    glm::vec2 measure(Entity e, const Node& n, const Sizing& s, opt w, opt h) {
        if (w) {
            w = s.clamp_w(*w);
        }
        if (h) {
            h = s.clamp_h(*h);
        }
        // With both sides known the content isn't looked at, which saves a pass through the
        // subtree.
        if (w && h) {
            return {*w, *h};
        }
        // The content is sized inside padding and border, so the frame is taken off here and added
        // back below. Too small a box gives 0, not a negative size.
        opt inner_w = w ? opt(std::max(0.0f, *w - s.frame_w())) : std::nullopt;
        opt inner_h = h ? opt(std::max(0.0f, *h - s.frame_h())) : std::nullopt;
        glm::vec2 content = content_size(e, n, inner_w, inner_h);
        float out_w = w ? *w : s.clamp_w(content.x + s.frame_w());
        float out_h = h ? *h : s.clamp_h(content.y + s.frame_h());
        // The ratio overrides the size found from the content, but only when exactly one side was
        // given.
        if (n.aspect_ratio && *n.aspect_ratio > 0.0f) {
            if (w && !h) {
                out_h = s.clamp_h(*w / *n.aspect_ratio);
            } else if (h && !w) {
                out_w = s.clamp_w(*h * *n.aspect_ratio);
            }
        }
        return {out_w, out_h};
    }

    glm::vec2 content_size(Entity e, const Node& n, opt inner_w, opt inner_h) {
        // Text comes before an image, and an image before children: the children of a text or
        // image node add nothing to its size.
        if (const Text* text = world_.get<Text>(e)) {
            return text_size(e, *text, inner_w);
        }
        if (const ImageNode* image = world_.get<ImageNode>(e)) {
            // Keeps the picture's proportions once one side is known: 100 by 50 pixels at an inner
            // width of 40 gives 40 by 20. The test for 0 avoids dividing by the width of a picture
            // that has no size.
            glm::vec2 px = image_size(*image) * scale_;
            if (inner_w && px.x > 0.0f) {
                return {*inner_w, *inner_w * px.y / px.x};
            }
            if (inner_h && px.y > 0.0f) {
                return {*inner_h * px.x / px.y, *inner_h};
            }
            return px;
        }
        // Only the size is wanted here, so write is false and no node is changed.
        FlexResult r = flex(e, n, inner_w, inner_h, false, {});
        return r.content;
    }

    glm::vec2 image_size(const ImageNode& image) const {
        if (const auto* id = std::get_if<UiImageId>(&image.source)) {
            const UiPicture* p = images_ != nullptr ? images_->get(*id) : nullptr;
            // A picture that can't be found takes no space.
            return p != nullptr ? glm::vec2(p->size) : glm::vec2(0.0f);
        }
        return glm::vec2(std::get<RenderTargetImage>(image.source).size);
    }

    // The text's entry in the cache, emptied when the text, the scale or the fonts changed.
    UiTextCache::Entry& text_entry(Entity e, const Text& text) {
        UiTextCache::Entry& entry = cache_.entries[e];
        // Resetting shaped_width also makes write_text store the text again, even if the width
        // stays the same.
        if (entry.text != text || entry.scale != scale_ ||
            entry.fonts_generation != fonts_->generation()) {
            entry.text = text;
            entry.scale = scale_;
            entry.fonts_generation = fonts_->generation();
            entry.shaped.clear();
            entry.shaped_width.reset();
            entry.min_content_width.reset();
        }
        return entry;
    }

    std::uint64_t atlas_generation() const { return atlas_ != nullptr ? atlas_->generation() : 0; }

    // The text shaped at `max_width`, from the cache when its glyphs are still in the atlas.
    const TextLayoutInfo& shaped_text(Entity e, const Text& text, opt max_width) {
        UiTextCache::Entry& entry = text_entry(e, text);
        for (const auto& shaped : entry.shaped) {
            if (shaped.atlas_generation != atlas_generation()) {
                continue;
            }
            // A shape at a wider (or unbounded) width that fits inside this one did not wrap,
            // so it is the same at this width.
            const bool wider = !shaped.max_width || (max_width && *shaped.max_width >= *max_width);
            if (shaped.max_width == max_width ||
                (wider && max_width && shaped.info.size.x <= *max_width)) {
                return shaped.info;
            }
        }
        // Keeps at most four shapes for a text and drops the oldest, because one layout pass may
        // ask for the same text at several widths.
        if (entry.shaped.size() >= 4) {
            entry.shaped.erase(entry.shaped.begin());
        }
        TextLayoutInfo info = shape_text(*fonts_, text, max_width, scale_, atlas_);
        // When shaping refilled the atlas the result is stale at once and is shaped again.
        entry.shaped.push_back({max_width, atlas_generation(), std::move(info)});
        return entry.shaped.back().info;
    }

    // The narrowest border-box width the node's content takes without breaking a word: its
    // text's widest word; the items of a row side by side, or each on its own line when the row
    // wraps; the widest item of a column.
    float min_content_width(Entity e, const Node& n, const Sizing& s) {
        float content = 0.0f;
        if (const Text* text = world_.get<Text>(e)) {
            if (fonts_ != nullptr) {
                UiTextCache::Entry& entry = text_entry(e, *text);
                if (!entry.min_content_width) {
                    // Kept in the entry because parents ask for it again while they work out their
                    // own minimum; text_entry clears it when the text changes.
                    entry.min_content_width = ui::min_content_width(*fonts_, *text, scale_);
                }
                content = *entry.min_content_width;
            }
        } else if (world_.get<ImageNode>(e) == nullptr) {
            const bool side_by_side = is_row(n.flex_direction) && n.flex_wrap == FlexWrap::no_wrap;
            // There is no parent width yet, so the gap and the children's sizes are resolved
            // without one.
            const float gap = n.column_gap.resolve(std::nullopt, scale_).value_or(0.0f);
            bool first = true;
            for (Entity child : node_children(e)) {
                const Node& cn = *world_.get<Node>(child);
                if (cn.display == Display::none || cn.position_type == PositionType::absolute) {
                    continue;
                }
                const Sizing cs = resolve_sizing(cn, std::nullopt, std::nullopt, scale_);
                // A child with a width of its own counts with that width, and its content isn't
                // looked at.
                const float w =
                    (cs.width ? *cs.width : cs.clamp_w(min_content_width(child, cn, cs))) +
                    cs.margin.horizontal();
                // Widths 40 and 60 with a gap of 10 make 110 side by side, but only 60 when each
                // can have its own line.
                content = side_by_side ? content + w + (first ? 0.0f : gap) : std::max(content, w);
                first = false;
            }
        }
        return content + s.frame_w();
    }

    // A row item may shrink to its min-content width, no further, unless it has a minimum
    // width of its own or clips its overflow; never beyond its own width or maximum.
    float automatic_min_width(Entity e, const Node& n, const Sizing& s) {
        // The result is combined with the sizing's own minimum by the caller, so 0 means no extra
        // limit.
        if (!n.min_width.is_auto() || n.overflow_x != Overflow::visible) {
            return 0.0f;
        }
        float automatic = min_content_width(e, n, s);
        // Without this a fixed width of 50 around a word 80 wide would be forced up to 80.
        if (s.width) {
            automatic = std::min(automatic, *s.width);
        }
        return std::min(automatic, s.max_w);
    }

    glm::vec2 text_size(Entity e, const Text& text, opt max_width) {
        if (fonts_ == nullptr) {
            return {0.0f, 0.0f};
        }
        return shaped_text(e, text, max_width).size;
    }

    struct FlexResult {
        glm::vec2 content{0.0f};
    };

    // Lays out the children of `e` in its content box. When `write` is set, the inner sizes
    // are final and the children are placed with `origin` as the content box's top-left.
    FlexResult flex(Entity e, const Node& n, opt inner_w, opt inner_h, bool write, glm::vec2 origin,
                    Visibility vis = Visibility::visible, std::optional<glm::vec4> clip = {}) {
        const ecs::Children* children = world_.get<ecs::Children>(e);
        if (children == nullptr || children->empty()) {
            return {};  // a leaf: no content of its own
        }
        const bool row = is_row(n.flex_direction);
        // From here on sizes are named by axis: for a row main is the width and cross the height,
        // for a column the other way round. Either can be unknown while a parent is still
        // measuring.
        opt inner_main = row ? inner_w : inner_h;
        opt inner_cross = row ? inner_h : inner_w;
        const float main_gap =
            (row ? n.column_gap : n.row_gap).resolve(inner_main, scale_).value_or(0.0f);
        const float cross_gap =
            (row ? n.row_gap : n.column_gap).resolve(inner_cross, scale_).value_or(0.0f);

        std::vector<Item> items;
        items.reserve(children->size());
        std::vector<Entity> absolutes;
        for (Entity child : node_children(e)) {
            const Node& cn = *world_.get<Node>(child);
            if (cn.display == Display::none) {
                // Hidden children must be written too, or they would keep the box from an earlier
                // layout. While measuring nothing may be written.
                if (write) {
                    hide(child);
                }
                continue;
            }
            // Absolute children take no space in the flow and are placed at the end, once this
            // node's box is known.
            if (cn.position_type == PositionType::absolute) {
                absolutes.push_back(child);
                continue;
            }
            Item it{child, &cn, resolve_sizing(cn, inner_w, inner_h, scale_)};
            const Sizing& s = it.sizing;
            opt style_main = row ? s.width : s.height;
            opt style_cross = row ? s.height : s.width;
            it.margin_main = row ? s.margin.horizontal() : s.margin.vertical();
            it.margin_cross = row ? s.margin.vertical() : s.margin.horizontal();
            it.margin_main_start = row ? s.margin.left : s.margin.top;
            it.margin_cross_start = row ? s.margin.top : s.margin.left;
            it.min_main = row ? std::max(s.min_w, automatic_min_width(child, cn, s)) : s.min_h;
            it.max_main = row ? s.max_w : s.max_h;
            AlignItems align = align_of(n, cn);
            // A cross size set by the style switches stretching off.
            it.stretch = align == AlignItems::stretch && !style_cross;
            // The basis is taken from flex_basis first, then the size along the main axis, and
            // only then from the content.
            if (opt b = cn.flex_basis.resolve(inner_main, scale_)) {
                it.basis = *b;
            } else if (style_main) {
                it.basis = *style_main;
            } else {
                // Content size along the main axis; a definite cross size of the line is
                // known only for stretched items of a single line with a definite cross size.
                opt cross_fix = style_cross;
                // Knowing the cross size this early matters for content whose main size depends on
                // it, such as an image.
                if (!cross_fix && it.stretch && inner_cross && n.flex_wrap == FlexWrap::no_wrap) {
                    cross_fix = std::max(0.0f, *inner_cross - it.margin_cross);
                }
                glm::vec2 m = row ? measure(child, cn, s, std::nullopt, cross_fix)
                                  : measure(child, cn, s, cross_fix, std::nullopt);
                it.basis = row ? m.x : m.y;
            }
            // A provisional size for breaking lines. The upper limit is raised to the minimum
            // because std::clamp needs limits in order.
            it.main = std::clamp(it.basis, it.min_main, std::max(it.min_main, it.max_main));
            items.push_back(it);
        }

        // Lines.
        std::vector<Line> lines;
        {
            Line line;
            float used = 0.0f;
            for (std::size_t i = 0; i < items.size(); ++i) {
                float outer = items[i].main + items[i].margin_main;
                // A line breaks only if it already holds an item, so an item wider than the
                // container gets a line to itself instead of looping on empty ones. In 100 with a
                // gap of 10, items of 40 fit twice (90) and the third (140) wraps. The 0.01 keeps
                // rounding errors from breaking a line that fits exactly.
                bool wraps = n.flex_wrap != FlexWrap::no_wrap && inner_main && i > line.begin &&
                             used + main_gap + outer > *inner_main + 0.01f;
                if (wraps) {
                    line.end = i;
                    lines.push_back(line);
                    line = Line{i, i};
                    used = 0.0f;
                }
                used += (i > line.begin ? main_gap : 0.0f) + outer;
            }
            // The last line is added even without items, so there is always at least one.
            line.end = items.size();
            lines.push_back(line);
        }

        // Flexible lengths.
        if (inner_main) {
            for (const Line& line : lines) {
                resolve_flexible(items, line, *inner_main, main_gap);
            }
        }

        // Cross sizes.
        for (Item& it : items) {
            const Sizing& s = it.sizing;
            opt style_cross = row ? s.height : s.width;
            if (style_cross) {
                it.cross = *style_cross;
            } else {
                glm::vec2 m = row ? measure(it.entity, *it.node, s, it.main, std::nullopt)
                                  : measure(it.entity, *it.node, s, std::nullopt, it.main);
                it.cross = row ? m.y : m.x;
            }
        }
        float content_cross = 0.0f;
        float content_main = 0.0f;
        for (Line& line : lines) {
            float used = 0.0f;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                line.cross = std::max(line.cross, items[i].cross + items[i].margin_cross);
                used += items[i].main + items[i].margin_main + (i > line.begin ? main_gap : 0.0f);
            }
            content_main = std::max(content_main, used);
        }
        // A single line that can't wrap fills the container's whole cross size, which is what
        // stretched or centred items are aligned in.
        if (lines.size() == 1 && inner_cross && n.flex_wrap == FlexWrap::no_wrap) {
            lines[0].cross = *inner_cross;
        }
        for (std::size_t l = 0; l < lines.size(); ++l) {
            content_cross += lines[l].cross + (l > 0 ? cross_gap : 0.0f);
        }

        FlexResult result;
        result.content =
            row ? glm::vec2(content_main, content_cross) : glm::vec2(content_cross, content_main);
        // Measuring ends here. Everything below assumes that place has already written this node's
        // own box.
        if (!write) {
            return result;
        }

        // Align lines (align-content) when the cross size is known.
        float cross_free = inner_cross ? *inner_cross - content_cross : 0.0f;
        float cross_cursor = 0.0f;
        float cross_between = cross_gap;
        if (lines.size() > 1 || n.flex_wrap != FlexWrap::no_wrap) {
            switch (n.align_content) {
                case AlignContent::stretch:
                    if (cross_free > 0.0f) {
                        for (Line& line : lines) {
                            // Each line gets an equal part whatever its size: 30 left over among 3
                            // lines adds 10 to each.
                            line.cross += cross_free / static_cast<float>(lines.size());
                        }
                    }
                    break;
                case AlignContent::flex_start:
                    break;
                case AlignContent::flex_end:
                    cross_cursor = cross_free;
                    break;
                case AlignContent::center:
                    cross_cursor = cross_free / 2.0f;
                    break;
                case AlignContent::space_between:
                    if (lines.size() > 1 && cross_free > 0.0f) {
                        // The space goes between the lines only: 30 among 3 lines widens both gaps
                        // by 15.
                        cross_between += cross_free / static_cast<float>(lines.size() - 1);
                    }
                    break;
                case AlignContent::space_around:
                    if (cross_free > 0.0f) {
                        // Half a share goes before the first line: 30 among 3 lines starts at 5
                        // and widens each gap by 10.
                        float each = cross_free / static_cast<float>(lines.size());
                        cross_cursor = each / 2.0f;
                        cross_between += each;
                    }
                    break;
            }
        }
        for (Line& line : lines) {
            line.cross_pos = cross_cursor;
            cross_cursor += line.cross + cross_between;
        }

        const float container_main = inner_main.value_or(content_main);
        const float container_cross = inner_cross.value_or(content_cross);
        for (const Line& line : lines) {
            place_line(n, items, line, container_main, main_gap);
            // Baseline items of a row: the lowest baseline (with its margin) sets the line's.
            float line_baseline = 0.0f;
            // Baselines only matter in a row. They need the final widths, since text is shaped at
            // the width of its item.
            if (row) {
                for (std::size_t i = line.begin; i < line.end; ++i) {
                    if (align_of(n, *items[i].node) == AlignItems::baseline) {
                        line_baseline = std::max(
                            line_baseline, items[i].margin_cross_start + baseline_of(items[i]));
                    }
                }
            }
            for (std::size_t i = line.begin; i < line.end; ++i) {
                Item& it = items[i];
                const Sizing& s = it.sizing;
                // Stretching waits until align_content has settled the line's size. Min and max
                // still hold, so a stretched item can end up smaller than its line.
                if (it.stretch) {
                    float c = line.cross - it.margin_cross;
                    it.cross = row ? s.clamp_h(c) : s.clamp_w(c);
                }
                float free = line.cross - it.cross - it.margin_cross;
                float offset = 0.0f;
                switch (align_of(n, *it.node)) {
                    case AlignItems::flex_end:
                        offset = free;
                        break;
                    case AlignItems::center:
                        offset = free / 2.0f;
                        break;
                    case AlignItems::baseline:
                        if (row) {
                            // Puts each baseline at the line's lowest one: with baselines at 20
                            // and 12 below their item tops and no margins, the second item moves
                            // down by 8.
                            offset = line_baseline - it.margin_cross_start - baseline_of(it);
                        }
                        break;
                    case AlignItems::stretch:
                    case AlignItems::flex_start:
                        break;
                }
                it.cross_pos = line.cross_pos + it.margin_cross_start + offset;
                if (n.flex_wrap == FlexWrap::wrap_reverse) {
                    // Mirrors the position within the container, so the first line ends up at the
                    // far edge.
                    it.cross_pos = container_cross - it.cross_pos - it.cross;
                }
            }
        }
        for (Item& it : items) {
            glm::vec2 size = row ? glm::vec2(it.main, it.cross) : glm::vec2(it.cross, it.main);
            glm::vec2 pos =
                row ? glm::vec2(it.main_pos, it.cross_pos) : glm::vec2(it.cross_pos, it.main_pos);
            // The shift is added only now, after alignment, so it moves the item without changing
            // its neighbours.
            pos += origin + relative_shift(*it.node, inner_w, inner_h);
            place(it.entity, *it.node, it.sizing, pos, size, clip, vis);
        }

        // Absolute children: inside the padding box.
        const ComputedNode& self = *world_.get<ComputedNode>(e);
        // Copied out of the component before the loop, because placing a child can insert another
        // ComputedNode.
        glm::vec2 pad_origin = self.position + glm::vec2(self.border.left, self.border.top);
        glm::vec2 pad_box = self.size - glm::vec2(self.border.horizontal(), self.border.vertical());
        for (Entity child : absolutes) {
            const Node& cn = *world_.get<Node>(child);
            Sizing s = resolve_sizing(cn, pad_box.x, pad_box.y, scale_);
            opt w = s.width;
            opt h = s.height;
            opt l = cn.left.resolve(pad_box.x, scale_);
            opt r = cn.right.resolve(pad_box.x, scale_);
            opt t = cn.top.resolve(pad_box.y, scale_);
            opt b = cn.bottom.resolve(pad_box.y, scale_);
            // Insets on both sides of an open size determine it: in a box 200 wide, left 10 and
            // right 20 give 170, less the margins.
            if (!w && l && r) {
                w = pad_box.x - *l - *r - s.margin.horizontal();
            }
            if (!h && t && b) {
                h = pad_box.y - *t - *b - s.margin.vertical();
            }
            // Uses the size from the insets if there is one and falls back on the content;
            // absolute_position needs it to count from the right or bottom.
            glm::vec2 size = measure(child, cn, s, w, h);
            glm::vec2 pos = absolute_position(cn, s, size, pad_box, pad_origin, scale_);
            place(child, cn, s, pos, size, clip, vis);
        }
        return result;
    }

    // The first baseline of a row item from its top: its text's, inside its border and
    // padding, else the bottom of its box.
    float baseline_of(const Item& it) {
        if (const Text* text = world_.get<Text>(it.entity)) {
            const Sizing& s = it.sizing;
            // Must be the same inner width that place will use for the text, or the baseline could
            // belong to a different wrapping.
            const float inner = std::max(0.0f, it.main - s.frame_w());
            return s.border.top + s.padding.top + shaped_text(it.entity, *text, inner).baseline;
        }
        return it.cross;
    }

    static AlignItems align_of(const Node& parent, const Node& child) {
        switch (child.align_self) {
            // Automatic takes the parent's align_items; any other value on the child replaces it.
            case AlignSelf::automatic:
                return parent.align_items;
            case AlignSelf::stretch:
                return AlignItems::stretch;
            case AlignSelf::flex_start:
                return AlignItems::flex_start;
            case AlignSelf::flex_end:
                return AlignItems::flex_end;
            case AlignSelf::center:
                return AlignItems::center;
            case AlignSelf::baseline:
                return AlignItems::baseline;
        }
        return parent.align_items;
    }

    // Grows or shrinks the items of a line to fill `inner_main`, freezing items that hit their
    // min or max and sharing the rest again.
    static void resolve_flexible(std::vector<Item>& items, const Line& line, float inner_main,
                                 float gap) {
        float used = 0.0f;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            used += items[i].main + items[i].margin_main + (i > line.begin ? gap : 0.0f);
        }
        // Decided once from the provisional sizes and kept for all rounds, so a line never
        // switches between growing and shrinking.
        const bool grow = used < inner_main;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            it.frozen = grow ? it.node->flex_grow <= 0.0f
                             : it.node->flex_shrink <= 0.0f || it.basis <= 0.0f;
            // Items that can't flex keep this clamped size; the others start again from their bare
            // basis.
            it.main = std::clamp(it.basis, it.min_main, std::max(it.min_main, it.max_main));
            if (it.frozen) {
                continue;
            }
            it.main = it.basis;
        }
        // Every round but the last freezes at least one item, so one round more than there are
        // items is enough.
        for (std::size_t round = 0; round <= line.end - line.begin; ++round) {
            float free = inner_main;
            float weights = 0.0f;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const Item& it = items[i];
                // Frozen items count with their settled size and the others with their basis, so
                // each round shares the whole remaining space again instead of adding to the round
                // before.
                free -= (it.frozen ? it.main : it.basis) + it.margin_main +
                        (i > line.begin ? gap : 0.0f);
                if (!it.frozen) {
                    weights += grow ? it.node->flex_grow : it.node->flex_shrink * it.basis;
                }
            }
            if (weights <= 0.0f) {
                break;
            }
            bool clamped = false;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                Item& it = items[i];
                if (it.frozen) {
                    continue;
                }
                float w = grow ? it.node->flex_grow : it.node->flex_shrink * it.basis;
                float target = it.basis + free * w / weights;
                float c = std::clamp(target, it.min_main, std::max(it.min_main, it.max_main));
                it.main = c;
                // Any difference means that a limit took hold, so the space this item gave back or
                // took has to be shared among the rest.
                if (c != target) {
                    it.frozen = true;
                    clamped = true;
                }
            }
            if (!clamped) {
                break;
            }
        }
    }

    static void place_line(const Node& n, std::vector<Item>& items, const Line& line,
                           float container_main, float gap) {
        std::size_t count = line.end - line.begin;
        float used = 0.0f;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            used += items[i].main + items[i].margin_main + (i > line.begin ? gap : 0.0f);
        }
        // Whatever growing and shrinking left over, negative if the items overflow. For the
        // examples below, take a container of 100 with two items of 20 and no gap, which leaves
        // 60.
        float free = container_main - used;
        float cursor = 0.0f;
        float between = gap;
        switch (n.justify_content) {
            case JustifyContent::flex_start:
                break;
            case JustifyContent::flex_end:
                cursor = free;
                break;
            case JustifyContent::center:
                cursor = free / 2.0f;
                break;
            case JustifyContent::space_between:
                if (count > 1 && free > 0.0f) {
                    // All of the 60 goes between the two items; a single item stays at the start.
                    between += free / static_cast<float>(count - 1);
                }
                break;
            case JustifyContent::space_around:
                if (free > 0.0f) {
                    // Each item gets 30, half of it on either side, so the first starts at 15 and
                    // the gap is 30.
                    float each = free / static_cast<float>(count);
                    cursor = each / 2.0f;
                    between += each;
                }
                break;
            case JustifyContent::space_evenly:
                if (free > 0.0f) {
                    // Three equal spaces of 20: before, between and after the items.
                    float each = free / static_cast<float>(count + 1);
                    cursor = each;
                    between += each;
                }
                break;
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            it.main_pos = cursor + it.margin_main_start;
            cursor += it.main + it.margin_main + between;
        }
        // Reversed directions are laid out forwards and then mirrored: an item 30 long at 0 in a
        // container of 100 moves to 70.
        if (is_reverse(n.flex_direction)) {
            for (std::size_t i = line.begin; i < line.end; ++i) {
                Item& it = items[i];
                it.main_pos = container_main - it.main_pos - it.main;
            }
        }
    }

    // Writes the node's box and lays out its content inside it.
    void place(Entity e, const Node& n, const Sizing& s, glm::vec2 pos, glm::vec2 size,
               std::optional<glm::vec4> clip, Visibility parent_vis) {
        Visibility vis = parent_vis;
        if (const UiVisibility* v = world_.get<UiVisibility>(e)) {
            // A value of its own beats the inherited one, so a visible child shows even under a
            // hidden parent. Hidden nodes keep their place in the layout.
            if (v->value != Visibility::inherited) {
                vis = v->value;
            }
        }
        ComputedNode c;
        c.position = pos;
        c.size = size;
        c.border = s.border;
        c.padding = s.padding;
        // The node itself is cut by the clip from its ancestors; its own overflow setting applies
        // only to what is inside it.
        c.clip = clip;
        c.visible = vis == Visibility::visible;
        c.scale = scale_;
        // Must come before flex, which reads this box back to place absolute children.
        write_computed(e, c);

        std::optional<glm::vec4> child_clip = clip;
        const bool clip_x = n.overflow_x != Overflow::visible;
        const bool clip_y = n.overflow_y != Overflow::visible;
        if (clip_x || clip_y) {
            glm::vec2 lo = pos + glm::vec2(s.border.left, s.border.top);
            glm::vec2 hi = pos + size - glm::vec2(s.border.right, s.border.bottom);
            // Clips at the inner edge of the border. An axis that isn't clipped gets infinite
            // limits, so the intersection with the outer clip leaves the outer limits in force
            // there.
            glm::vec4 own{clip_x ? lo.x : -INFINITY, clip_y ? lo.y : -INFINITY,
                          clip_x ? hi.x : INFINITY, clip_y ? hi.y : INFINITY};
            if (clip) {
                own = {std::max(own.x, clip->x), std::max(own.y, clip->y), std::min(own.z, clip->z),
                       std::min(own.w, clip->w)};
            }
            child_clip = own;
        }
        float inner_w = std::max(0.0f, size.x - s.frame_w());
        float inner_h = std::max(0.0f, size.y - s.frame_h());
        if (const Text* text = world_.get<Text>(e)) {
            write_text(e, *text, inner_w);
        }
        // Needs both the component and a scroll overflow on at least one axis; otherwise the
        // offset is ignored.
        if (const ScrollPosition* scroll = world_.get<ScrollPosition>(e);
            scroll != nullptr &&
            (n.overflow_x == Overflow::scroll || n.overflow_y == Overflow::scroll)) {
            place_scrolled(e, n, *scroll, c, inner_w, inner_h, vis, child_clip);
            return;
        }
        flex(e, n, inner_w, inner_h, true, c.content_position(), vis, child_clip);
    }

    // Lays out the children moved by the scroll offset, kept within the content's overflow.
    void place_scrolled(Entity e, const Node& n, ScrollPosition scroll, const ComputedNode& c,
                        float inner_w, float inner_h, Visibility vis,
                        std::optional<glm::vec4> clip) {
        const glm::vec2 origin = c.content_position();
        glm::vec2 offset = glm::max(scroll.offset, glm::vec2(0.0f));
        // The children have to be placed before their extent can be known, so the first pass uses
        // the requested offset even if it is too large.
        flex(e, n, inner_w, inner_h, true, origin - offset, vis, clip);
        // The content's extent: the far edges of the children's boxes and margins.
        glm::vec2 extent{0.0f};
        if (const ecs::Children* children = world_.get<ecs::Children>(e)) {
            for (Entity child : *children) {
                const ComputedNode* cc = world_.get<ComputedNode>(child);
                const Node* cn = world_.get<Node>(child);
                if (cc == nullptr || cn == nullptr || cn->display == Display::none) {
                    continue;
                }
                // The offset is added back, so the extent does not depend on how far the content
                // is scrolled.
                extent = glm::max(extent, cc->position + cc->size + offset - origin);
            }
        }
        // Content 300 high in a view of 200 can scroll by 100; content that fits gives 0.
        glm::vec2 max_offset = glm::max(extent - glm::vec2(inner_w, inner_h), glm::vec2(0.0f));
        if (n.overflow_x != Overflow::scroll) {
            max_offset.x = 0.0f;
        }
        if (n.overflow_y != Overflow::scroll) {
            max_offset.y = 0.0f;
        }
        const glm::vec2 clamped = glm::min(offset, max_offset);
        // A second pass is needed only if the offset was beyond the limit, for example 150 where
        // 100 is the most, as after content has become shorter.
        if (clamped != offset) {
            flex(e, n, inner_w, inner_h, true, origin - clamped, vis, clip);
        }
        // Stores the limit along with the offset, since wheel_scrolled clamps against max_offset.
        // The component is written only when one of them has changed.
        if (scroll.offset != clamped || scroll.max_offset != max_offset) {
            *world_.get_mut<ScrollPosition>(e) = ScrollPosition{clamped, max_offset};
        }
    }

    void write_text(Entity e, const Text& text, float width) {
        if (fonts_ == nullptr) {
            return;
        }
        UiTextCache::Entry& entry = text_entry(e, text);
        // The width in the entry is that of the shape last stored on the node, unlike the entry's
        // list, which also holds shapes made just for measuring.
        if (entry.shaped_width == width && entry.atlas_generation == atlas_generation() &&
            world_.has<TextLayoutInfo>(e)) {
            return;  // same text, same width, glyphs still in the atlas
        }
        TextLayoutInfo info = shaped_text(e, text, width);
        entry.shaped_width = width;
        entry.atlas_generation = atlas_generation();
        if (auto m = world_.get_mut<TextLayoutInfo>(e)) {
            *m = std::move(info);
        } else {
            world_.insert(e, std::move(info));
        }
    }

    void write_computed(Entity e, const ComputedNode& c) {
        if (auto m = world_.get_mut<ComputedNode>(e)) {
            // The stack index isn't part of this calculation, so overwriting the component must
            // not lose the one it had.
            std::uint32_t stack = m->stack_index;
            *m = c;
            m->stack_index = stack;
        } else {
            world_.insert(e, c);
        }
    }

    // A display none subtree: empty and invisible.
    void hide(Entity e) {
        ComputedNode c;
        c.visible = false;
        c.scale = scale_;
        write_computed(e, c);
        // The whole subtree is written, as the layout doesn't descend into it and old boxes would
        // otherwise stay in place.
        for (Entity child : node_children(e)) {
            hide(child);
        }
    }

    ecs::World& world_;
    float scale_;
    Fonts* fonts_;
    GlyphAtlas* atlas_;
    const UiImages* images_;
    UiTextCache& cache_;
};

}  // namespace

void layout_ui(ecs::World& world) {
    const UiViewport viewport =
        world.contains_resource<UiViewport>() ? world.resource<UiViewport>() : UiViewport{};
    const float scale = world.contains_resource<UiScale>() ? world.resource<UiScale>().value : 1.0f;
    // Fonts, atlas and images may be missing: without fonts text takes no space and is not
    // written, and without images pictures stored there measure 0.
    Fonts* fonts = world.find_resource<Fonts>();
    GlyphAtlas* atlas = world.find_resource<GlyphAtlas>();
    const UiImages* images = world.find_resource<UiImages>();

    UiTextCache& cache = world.init_resource<UiTextCache>();
    // Comes before the layouter, which takes references to entries of this cache.
    cache.prune(world);
    std::vector<Entity> roots = ui_roots(world);
    Layouter layouter(world, scale, fonts, atlas, images, cache);
    for (Entity root : roots) {
        layouter.root(root, viewport.size);
    }
    assign_stack_order(world, roots);
}

// The left and top edges belong to the box, the right and bottom ones do not, so a point on the
// edge shared by two adjacent boxes hits just one. A part cut off by the clip can't be hit.
bool ComputedNode::contains(glm::vec2 p) const {
    if (clip && (p.x < clip->x || p.y < clip->y || p.x >= clip->z || p.y >= clip->w)) {
        return false;
    }
    return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
           p.y < position.y + size.y;
}

}  // namespace engine::ui
