/*
 * Rewrites indexed primitives so that they refer only to vertices they use. For each primitive,
 * the indices are read and renumbered first, which fills the list of used vertices; that list then
 * drives the copying of the attributes and morph targets, and the new indices are appended last.
 * Reads go to copies of the original accessor and view arrays while new entries collect in
 * separate output arrays. The document receives those arrays only at the end, once all primitives
 * have succeeded.
 */
#include "compact_geometry.hpp"

#include <cstring>
#include <limits>

#include "accessor_rows.hpp"
#include "glb_layout.hpp"
#include "little_endian.hpp"

namespace kovali::avatar_contract::detail {
namespace {

// Limits accessors and buffer views separately, and counts the document's original entries
// together with the appended ones.
constexpr std::size_t max_prepared_entries = 4096;

// A double holds each of these component types exactly. The casts restore the sign: byte 0xFF is
// -1 as 5120 but 255 as 5121. The default means float, since recompute_bounds has already rejected
// unknown types through accessor_element_size.
double component_value(std::span<const std::uint8_t> data, std::size_t offset,
                       std::uint64_t component_type) {
    switch (component_type) {
        case 5120:
            return static_cast<std::int8_t>(data[offset]);
        case 5121:
            return data[offset];
        case 5122:
            return static_cast<std::int16_t>(read_u16le(data, offset));
        case 5123:
            return read_u16le(data, offset);
        case 5125:
            return read_u32le(data, offset);
        default:
            return read_f32le(data, offset);
    }
}

class Compaction {
  public:
    // The output arrays are initialized from the input copies, so accessors_in_ and views_in_ must
    // stay declared before them.
    Compaction(Json& document, std::span<const std::uint8_t> bin)
        : bin_(bin),
          accessors_in_(at(document, "accessors")),
          views_in_(at(document, "bufferViews")),
          accessors_out_(accessors_in_.is_array() ? accessors_in_ : Json::array()),
          views_out_(views_in_.is_array() ? views_in_ : Json::array()) {}

    // Leaves a primitive untouched when it has no indices or already uses all its vertices. The
    // vertex count is taken from POSITION; another attribute with fewer rows fails later, when a
    // used row is fetched from it.
    Status primitive(Json& primitive) {
        if (!present(primitive, "indices"))
            return {};
        const auto index_reference = number(at(primitive, "indices"));
        if (!index_reference)
            return std::unexpected(index_reference.error());
        const auto position_reference = number(at(at(primitive, "attributes"), "POSITION"));
        if (!position_reference)
            return std::unexpected(position_reference.error());
        if (*index_reference >= accessors_in_.size())
            return fail("Invalid index accessor");
        if (*position_reference >= accessors_in_.size())
            return fail("Invalid position accessor");
        const Json& index_accessor = accessors_in_[*index_reference];
        const auto vertices = number(at(accessors_in_[*position_reference], "count"));
        if (!vertices)
            return std::unexpected(vertices.error());
        const auto index_count = number(at(index_accessor, "count"));
        if (!index_count)
            return std::unexpected(index_count.error());

        // Old vertex -> new vertex, in order of first use.
        std::vector<std::uint64_t> new_index(*vertices, unused);
        used_.clear();
        std::vector<std::uint64_t> indices;
        indices.reserve(*index_count);
        const Json& component_type = at(index_accessor, "componentType");
        // With 10 vertices, the indices 7, 2, 7, 9 give used_ = 7, 2, 9 and the new indices 0, 1,
        // 0, 2.
        for (std::uint64_t r = 0; r < *index_count; ++r) {
            const auto row = accessor_row(index_accessor, r, views_in_, bin_);
            if (!row)
                return std::unexpected(row.error());
            const auto value = index_value(*row, component_type);
            if (!value)
                return std::unexpected(value.error());
            // Must come before the lookup below, which uses the value as a position in new_index.
            if (*value >= *vertices)
                return fail("Triangle index out of bounds");
            if (new_index[*value] == unused) {
                new_index[*value] = used_.size();
                used_.push_back(*value);
            }
            indices.push_back(new_index[*value]);
        }
        if (used_.size() == *vertices)
            return {};

        // Copies made for another primitive hold a different selection of vertices, so they cannot
        // be shared with this one.
        memo_.clear();
        // Object iteration runs in ascending key order.
        for (Json& entry : primitive["attributes"]) {
            if (auto status = compact_accessor(entry); !status)
                return status;
        }
        if (holds_array(primitive, "targets")) {
            for (Json& target : primitive["targets"]) {
                if (!target.is_object())
                    return fail("Invalid morph target");
                for (Json& entry : target) {
                    if (auto status = compact_accessor(entry); !status)
                        return status;
                }
            }
        }
        // The original index width is kept and always suffices: n distinct old indices include one
        // of at least n - 1, which is the highest new index.
        const std::uint64_t width = component_type == 5121 ? 1 : component_type == 5123 ? 2 : 4;
        std::vector<std::uint8_t> data;
        data.reserve(indices.size() * width);
        for (const std::uint64_t index : indices) {
            for (std::uint64_t byte = 0; byte < width; ++byte) {
                data.push_back(static_cast<std::uint8_t>(index >> (8 * byte)));
            }
        }
        // The index accessor keeps its count, because each old index yields exactly one new index.
        const auto appended = append_accessor(index_accessor, std::move(data));
        if (!appended)
            return std::unexpected(appended.error());
        primitive["indices"] = *appended;
        return {};
    }

    // Moves the results out, so it must be the last call on this object. Primitives already hold
    // indices into the arrays stored here.
    AppendedData finish(Json& document) {
        document["accessors"] = std::move(accessors_out_);
        document["bufferViews"] = std::move(views_out_);
        return std::move(appended_);
    }

  private:
    // Cannot clash with a new index, which is a position in used_.
    static constexpr std::uint64_t unused = std::numeric_limits<std::uint64_t>::max();

    // An accessor without a buffer view reads as zeros, so all its indices are vertex 0. Signed
    // and float component types are refused.
    static Result<std::uint64_t> index_value(std::optional<std::span<const std::uint8_t>> row,
                                             const Json& component_type) {
        if (!is_index(component_type))
            return fail("Invalid triangle index component type");
        switch (component_type.get<std::uint64_t>()) {
            case 5121:
                return row ? (*row)[0] : 0;
            case 5123:
                return row ? read_u16le(*row, 0) : 0;
            case 5125:
                return row ? read_u32le(*row, 0) : 0;
            default:
                return fail("Invalid triangle index component type");
        }
    }

    // Replaces the accessor reference in entry with one to a copy holding just the rows in used_,
    // in that order. The order has to match new_index, or triangles would pick up the wrong
    // vertices.
    Status compact_accessor(Json& entry) {
        const auto reference = number(entry);
        if (!reference)
            return std::unexpected(reference.error());
        // An accessor used twice within a primitive, for example by an attribute and a morph
        // target, is copied once and both entries share the result.
        if (const auto memo = memo_.find(*reference); memo != memo_.end()) {
            entry = memo->second;
            return {};
        }
        if (*reference >= accessors_in_.size())
            return fail("Invalid vertex accessor");
        const Json& accessor = accessors_in_[*reference];
        const auto element_size = accessor_element_size(accessor);
        if (!element_size)
            return std::unexpected(element_size.error());
        std::vector<std::uint8_t> data;
        data.reserve(used_.size() * *element_size);
        for (const std::uint64_t vertex : used_) {
            const auto row = accessor_row(accessor, vertex, views_in_, bin_);
            if (!row)
                return std::unexpected(row.error());
            if (*row) {
                data.insert(data.end(), (*row)->begin(), (*row)->end());
            } else {
                // The copy gets a buffer view even when the source has none, so its implied zeros
                // are written out.
                data.insert(data.end(), *element_size, 0);
            }
        }
        Json copy = accessor;
        copy["count"] = used_.size();
        const auto appended = append_accessor(std::move(copy), std::move(data));
        if (!appended)
            return std::unexpected(appended.error());
        memo_[*reference] = *appended;
        entry = *appended;
        return {};
    }

    // Adds the accessor and a view for its data, and returns the accessor's index. The count test
    // runs before anything is added, so 4096 is the highest count appending can reach.
    Result<std::uint64_t> append_accessor(Json accessor, std::vector<std::uint8_t> data) {
        if (accessors_out_.size() >= max_prepared_entries ||
            views_out_.size() >= max_prepared_entries) {
            return fail("Prepared avatar resource count budget exceeded");
        }
        // The total runs across all primitives, so many small copies count towards the limit as
        // one large copy would.
        if (__builtin_add_overflow(appended_total_, data.size(), &appended_total_)) {
            return fail("Accessor length overflow");
        }
        if (appended_total_ > max_file_size) {
            return fail("Prepared avatar exceeds file-size budget");
        }
        // The selected rows or renumbered indices can have a narrower range than the source. This
        // step reads data, so it must precede the move below.
        if (present(accessor, "min") || present(accessor, "max")) {
            if (auto status = recompute_bounds(accessor, data); !status) {
                return std::unexpected(status.error());
            }
        }
        const std::uint64_t view = views_out_.size();
        // The accessor is pointed at the start of its own view, replacing the source's view and
        // offset. The new view has no byteStride, which matches the tightly packed rows.
        accessor["bufferView"] = view;
        accessor["byteOffset"] = 0;
        views_out_.push_back({{"buffer", 0}, {"byteOffset", 0}, {"byteLength", data.size()}});
        // The bytes are not part of bin; they are handed back under the view's index.
        appended_[view] = std::move(data);
        accessors_out_.push_back(std::move(accessor));
        return accessors_out_.size() - 1;
    }

    static Status recompute_bounds(Json& accessor, std::span<const std::uint8_t> data) {
        const auto element_size = accessor_element_size(accessor);
        if (!element_size)
            return std::unexpected(element_size.error());
        const std::uint64_t type = at(accessor, "componentType").get<std::uint64_t>();
        const std::uint64_t size = type == 5120 || type == 5121   ? 1
                                   : type == 5122 || type == 5123 ? 2
                                                                  : 4;
        // A float "VEC3" has 12 bytes per element and 4 per component, which gives 3 components.
        const std::uint64_t components = *element_size / size;
        std::vector<double> low(components, std::numeric_limits<double>::infinity());
        std::vector<double> high(components, -std::numeric_limits<double>::infinity());
        for (std::size_t element = 0; element + *element_size <= data.size();
             element += *element_size) {
            for (std::uint64_t c = 0; c < components; ++c) {
                const double value = component_value(data, element + c * size, type);
                if (value != value)
                    continue;  // NaN
                low[c] = std::min(low[c], value);
                high[c] = std::max(high[c], value);
            }
        }
        // A component that received no value is null.
        const auto bounds = [&](const std::vector<double>& values) {
            Json out = Json::array();
            for (std::uint64_t c = 0; c < components; ++c) {
                // The starting values are crossed, low at plus infinity and high at minus
                // infinity, so low stays above high until a value arrives.
                out.push_back(low[c] <= high[c] ? Json(values[c]) : Json());
            }
            return out;
        };
        if (present(accessor, "min"))
            accessor["min"] = bounds(low);
        if (present(accessor, "max"))
            accessor["max"] = bounds(high);
        return {};
    }

    // Not owned: the bytes must outlive the compaction.
    std::span<const std::uint8_t> bin_;
    // Own copies, so references into them stay valid while the output arrays grow.
    const Json accessors_in_;
    const Json views_in_;
    Json accessors_out_;
    Json views_out_;
    AppendedData appended_;
    std::uint64_t appended_total_ = 0;
    // Original vertex numbers of the current primitive; the position in the list is the new
    // number.
    std::vector<std::uint64_t> used_;
    // Original accessor index to appended accessor index, for the current primitive only.
    std::map<std::uint64_t, std::uint64_t> memo_;
};

}  // namespace

// A failure returns before finish, when some primitives may already refer to accessors that were
// never stored, so the document must not be used after an error. On success both arrays are
// written back even if nothing was appended.
Result<AppendedData> compact_geometry(Json& document, std::span<const std::uint8_t> bin) {
    Compaction compaction(document, bin);
    if (holds_array(document, "meshes")) {
        for (Json& mesh : document["meshes"]) {
            if (!holds_array(mesh, "primitives"))
                continue;
            for (Json& primitive : mesh["primitives"]) {
                if (auto status = compaction.primitive(primitive); !status) {
                    return std::unexpected(status.error());
                }
            }
        }
    }
    return compaction.finish(document);
}

}  // namespace kovali::avatar_contract::detail
