// Stages 17-18: accessors (their sizes, data bounds and float values) and skins.
#include <string_view>
#include <vector>

#include "accessor_types.hpp"
#include "float_scan.hpp"
#include "upload.hpp"

namespace kovali::avatar_contract::detail {
namespace {

constexpr std::uint64_t max_accessor_count = 300'000;
constexpr std::uint64_t max_skin_joints = 256;

// Where an accessor's elements lie, for one that has a buffer view and known sizes.
struct Layout {
    std::uint64_t stride = 0;
    std::uint64_t element_size = 0;
    std::uint64_t components = 0;
    std::uint64_t count = 0;
};

// Indexes views and reads the count without checking them, so it may run only after the first loop
// of check_accessors has passed. Returns nothing for an unknown type or an accessor without a
// buffer view.
std::optional<Layout> layout_of(const Json& accessor, const Json& views) {
    const auto size = component_size(at(accessor, "componentType"));
    const auto components = component_count(at(accessor, "type"), true);
    if (!size || !components || !present(accessor, "bufferView"))
        return std::nullopt;
    const Json& view = views[at(accessor, "bufferView").get<std::uint64_t>()];
    // Three floats, for example, give an element size of 3 * 4 = 12 bytes.
    Layout layout{.element_size = *size * *components, .components = *components};
    const Json& stride = at(view, "byteStride");
    // Without a usable byteStride the elements are tightly packed.
    layout.stride = is_index(stride) ? stride.get<std::uint64_t>() : layout.element_size;
    layout.count = at(accessor, "count").get<std::uint64_t>();
    return layout;
}

// The float reads of one accessor: component c of element e sits at
// base + e * stride + 4 * c. The first read, in element then component order, that leaves the
// data or holds a non-finite value decides the message.
struct FloatReads {
    // Set when view offset plus accessor offset does not fit in 64 bits; base is then meaningless
    // and no lanes exist for the accessor.
    bool base_overflows = false;
    std::uint64_t base = 0;
    Layout layout;
    // Component c of this accessor has lane first_lane + c in the list shared by all accessors.
    std::size_t first_lane = 0;
};

// Elements of component c that lie wholly inside the data, counted from element 0.
std::uint64_t elements_inside(const FloatReads& reads, std::uint64_t c, std::uint64_t size) {
    // The end of the component's first float. It is summed in 128 bits because base may lie close
    // to the 64-bit limit.
    const unsigned __int128 first = static_cast<unsigned __int128>(reads.base) + 4 * c + 4;
    if (first > size)
        return 0;
    // With stride 0 every element reads the same bytes, so all are inside once the first is; it
    // also avoids dividing by zero.
    if (reads.layout.stride == 0)
        return reads.layout.count;
    // With base 0, component 0, stride 12 and 40 bytes, the first read ends at 4 and (40 - 4) / 12
    // = 3 more fit. That makes four elements, the last at bytes 36 to 40.
    const std::uint64_t more = static_cast<std::uint64_t>((size - first) / reads.layout.stride);
    return std::min(reads.layout.count, more + 1);
}

// The float reads of every float accessor with data, so that the lanes of all of them can be
// searched together; each accessor's message is worked out when stage 17 reaches it.
class FloatChecks {
  public:
    // Collects the lanes of all float accessors and starts one search over them. An accessor that
    // is not float or has no data keeps an empty entry, which verdict treats as passed.
    explicit FloatChecks(const Upload& upload) : reads_(at(upload.document, "accessors").size()) {
        const Json& accessors = at(upload.document, "accessors");
        const Json& views = at(upload.document, "bufferViews");
        std::vector<FloatLane> lanes;
        for (std::size_t i = 0; i < accessors.size(); ++i) {
            const Json& accessor = accessors[i];
            const Json& component_type = at(accessor, "componentType");
            if (!is_index(component_type) ||
                component_type.get<std::uint64_t>() != component_float) {
                continue;
            }
            const auto layout = layout_of(accessor, views);
            if (!layout)
                continue;
            FloatReads entry{.layout = *layout, .first_lane = lanes.size()};
            const Json& view = views[at(accessor, "bufferView").get<std::uint64_t>()];
            entry.base_overflows =
                __builtin_add_overflow(offset_value(view), offset_value(accessor), &entry.base);
            // The entry is stored even without lanes, so that verdict can still report the
            // overflow.
            if (!entry.base_overflows) {
                for (std::uint64_t c = 0; c < layout->components; ++c) {
                    // The lane count is cut to what lies inside the data, so the search is never
                    // asked to read past its end.
                    lanes.push_back({.start = entry.base + 4 * c,
                                     .stride = layout->stride,
                                     .count = elements_inside(entry, c, upload.bin.size())});
                }
            }
            reads_[i] = entry;
        }
        // The counts are saved before the lanes are moved into the search, because verdict needs
        // them to find reads that leave the data.
        lane_counts_.reserve(lanes.size());
        for (const FloatLane& lane : lanes)
            lane_counts_.push_back(lane.count);
        search_.emplace(upload.bin, std::move(lanes));
    }

    // The float-value message for accessor i, or nothing when all its reads pass.
    std::optional<std::string_view> verdict(std::size_t i) {
        if (!reads_[i])
            return std::nullopt;
        const FloatReads& entry = *reads_[i];
        if (entry.base_overflows) {
            // An accessor without elements performs no read, so its overflowing offset does no
            // harm here.
            if (entry.layout.count == 0)
                return std::nullopt;
            return "Invalid numeric accessor";
        }
        // The earliest event over all components, ordered by element, then component.
        std::optional<std::pair<std::uint64_t, std::uint64_t>> first;
        std::string_view message;
        for (std::uint64_t c = 0; c < entry.layout.components; ++c) {
            const std::size_t lane = entry.first_lane + c;
            std::optional<std::uint64_t> element;
            std::string_view kind;
            // A non-finite value lies within the lane's cut count, so it comes before the first
            // read of the same component that leaves the data.
            if (const auto bad = search_->first(lane)) {
                element = bad;
                kind = "Non-finite avatar numeric data";
            } else if (lane_counts_[lane] < entry.layout.count) {
                // Elements 0 to count - 1 are inside, so the count itself is the index of the
                // first element that is not.
                element = lane_counts_[lane];
                kind = "Invalid numeric accessor";
            }
            // Pairs compare by element first. If component 0 leaves the data at element 4 and
            // component 2 holds a NaN at element 1, then (1, 2) comes before (4, 0) and the
            // non-finite message wins.
            if (element && (!first || std::pair(*element, c) < *first)) {
                first = std::pair(*element, c);
                message = kind;
            }
        }
        if (!first)
            return std::nullopt;
        return message;
    }

  private:
    std::vector<std::optional<FloatReads>> reads_;
    std::vector<std::uint64_t> lane_counts_;
    std::optional<NonFiniteSearch> search_;
};

}  // namespace

// Works in two passes. The first checks the count, sparse and view index of every accessor, which
// layout_of and FloatChecks rely on. The second reports types, lengths, float values and bounds,
// accessor by accessor. A bad count in a later accessor is therefore reported before a bad type in
// an earlier one.
Status check_accessors(const Upload& upload) {
    if (!holds_array(upload.document, "accessors"))
        return fail("Missing mesh accessors");
    const Json& accessors = at(upload.document, "accessors");
    const Json& views = at(upload.document, "bufferViews");
    for (const Json& accessor : accessors) {
        const auto count = number(at(accessor, "count"));
        if (!count)
            return std::unexpected(count.error());
        // A count of exactly 300'000 still passes.
        if (*count > max_accessor_count || present(accessor, "sparse")) {
            return fail("Oversized or sparse mesh accessor");
        }
        if (present(accessor, "bufferView")) {
            const auto view = number(at(accessor, "bufferView"));
            if (!view)
                return std::unexpected(view.error());
            if (*view >= views.size())
                return fail("Invalid mesh buffer view");
        }
    }

    // Must stay below the first loop, because the constructor indexes the views without checking.
    FloatChecks floats(upload);
    for (std::size_t i = 0; i < accessors.size(); ++i) {
        const Json& accessor = accessors[i];
        // Both type checks also apply to accessors without a buffer view, which are skipped only
        // after them.
        if (!component_size(at(accessor, "componentType"))) {
            return fail("Invalid accessor component type");
        }
        if (!component_count(at(accessor, "type"), true))
            return fail("Invalid accessor type");
        const auto layout = layout_of(accessor, views);
        if (!layout)
            continue;
        // Bytes from the first element's start to the last one's end. Three 12-byte elements at
        // stride 16 need 2 * 16 + 12 = 44. With no elements it stays 0, and count - 1 is not
        // allowed to wrap.
        std::uint64_t extent = 0;
        if (layout->count > 0 &&
            (__builtin_mul_overflow(layout->stride, layout->count - 1, &extent) ||
             __builtin_add_overflow(extent, layout->element_size, &extent))) {
            return fail("Accessor length overflow");
        }
        // Comes before the view check, so an accessor that breaks both rules gets the float
        // message.
        if (const auto message = floats.verdict(i))
            return fail(*message);
        const Json& view = views[at(accessor, "bufferView").get<std::uint64_t>()];
        const Json& view_length = at(view, "byteLength");
        // A missing or malformed byteLength counts as 0, which refuses any accessor that has
        // elements.
        const std::uint64_t available =
            is_index(view_length) ? view_length.get<std::uint64_t>() : 0;
        std::uint64_t end = 0;
        // A stride below the element size would make elements overlap. The end is measured from
        // the start of the view, whereas the float reads above were held against the whole binary
        // data.
        if (layout->stride < layout->element_size ||
            __builtin_add_overflow(offset_value(accessor), extent, &end) || end > available) {
            return fail("Accessor extends beyond its buffer view");
        }
    }
    return {};
}

Status check_skins(const Upload& upload) {
    const Json& skins = at(upload.document, "skins");
    // Skins are optional, so a document without the array passes.
    if (!skins.is_array())
        return {};
    for (const Json& skin : skins) {
        const Json& joints = at(skin, "joints");
        if (!joints.is_array())
            return fail("Missing skin joints");
        // Exactly 256 joints are still accepted.
        if (joints.size() > max_skin_joints)
            return fail("Invalid skin joint");
        for (const Json& joint : joints) {
            // Joints are node indices, so they must lie below the node count; a negative or
            // fractional value is no index.
            if (!is_index(joint) || joint.get<std::uint64_t>() >= upload.node_count) {
                return fail("Invalid skin joint");
            }
        }
        // The skeleton root may be left out, but when given it must name a node as well.
        if (present(skin, "skeleton")) {
            const auto skeleton = number(at(skin, "skeleton"));
            if (!skeleton)
                return std::unexpected(skeleton.error());
            if (*skeleton >= upload.node_count)
                return fail("Invalid skin skeleton");
        }
    }
    return {};
}

}  // namespace kovali::avatar_contract::detail
