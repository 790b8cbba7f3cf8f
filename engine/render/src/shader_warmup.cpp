/*
 * Keeps the set of keys that some draw has already used and, each frame, picks one item index for
 * each key outside it. `plan` adds the keys of the frame's real draws to that set, rebuilds the
 * unseen lists and starts the frame's counts again. Each warm-up draw then comes back through
 * `drawn`, which moves its key into the set and adds its time to what `may_draw` compares with the
 * budget. The keys are held as a span and not copied, so the caller's array must stay alive and
 * unchanged until the frame's last `drawn` call. The two free functions test a single item and
 * touch none of this state.
 */
#include "shader_warmup.hpp"

#include <utility>

namespace engine::render {

// Id 0 counts as no mesh. The range test stands before the radius is read, so an id past the end
// of `mesh_bounds` is refused without being used as an index.
bool drawable_in(const ExtractInputs& view, const DrawItem& item) {
    // Removed meshes keep an empty sphere.
    const bool has_mesh = item.mesh.id != 0 && item.mesh.id < view.mesh_bounds.size() &&
                          view.mesh_bounds[item.mesh.id].radius > 0.0F;
    // One shared layer bit is enough: item layers 0b0110 pass for a camera on 0b0100, 0b0011 do
    // not. Unlike the mesh id, material id 0 is accepted as long as `material_blends` has an
    // entry.
    return has_mesh && (item.render_layers & view.camera_layers) != 0 &&
           item.material.id < view.material_blends.size();
}

// Measures how far the sphere's centre lies along `forward` from the eye and allows it to be
// behind by up to the scaled radius. With a radius of 2 and a `max_scale` of 3, a centre 5 units
// behind passes (-5 > -6) and one 7 units behind does not. A sphere that only touches the plane is
// not ahead. A `forward` of another length would scale the distance but not the radius.
bool ahead_of(glm::vec3 eye, glm::vec3 forward, const BoundingSphere& bounds,
              const DrawItem& item) {
    // The fourth part of 1 makes the model's translation count, which a direction would leave out.
    const glm::vec3 centre = glm::vec3(item.model * glm::vec4(bounds.center, 1.0F));
    // Taking one scale for all axes keeps the test on the generous side for an unevenly scaled
    // item: the sphere is widened, not flattened.
    return glm::dot(centre - eye, forward) > -bounds.radius * max_scale(item.model);
}

// The indices in `drawn` and the positions in `keys` must number the same items. Real draws are
// marked before anything is listed, so a key that the view draws by itself this frame is not
// listed for a warm-up draw as well.
void ShaderWarmup::plan(std::span<const std::optional<WarmKey>> keys, const DrawList& drawn) {
    keys_ = keys;
    for (const auto* list : {&drawn.opaque, &drawn.blended, &drawn.transmissive}) {
        for (const std::uint32_t index : *list) {
            // An index past the end of `keys`, or an item without a key, marks nothing.
            if (index < keys.size() && keys[index]) {
                warm_.insert(*keys[index]);
            }
        }
    }
    // Clearing keeps the vectors' storage for the next frame. The batches are emptied further
    // down, where they are built again.
    unseen_.opaque.clear();
    unseen_.blended.clear();
    unseen_.transmissive.clear();
    // Holds the keys already given an item this frame, so that many items with one key cost a
    // single draw.
    std::unordered_set<WarmKey, WarmKeyHash> listed;
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        // The insertion must stay last: only keys that exist and are not warm reach it, which
        // makes the size of `listed` the number of items put in the lists. With keys A, B, A,
        // none, C and B already warm, items 0 and 4 are listed and `listed_` becomes 2.
        if (!keys[i] || warm_.contains(*keys[i]) || !listed.insert(*keys[i]).second) {
            continue;
        }
        // The key itself says which pass the item belongs to: 1 is blended, 2 transmissive, and
        // whatever else is treated as opaque.
        const std::uint8_t list = keys[i]->list;
        (list == 1   ? unseen_.blended
         : list == 2 ? unseen_.transmissive
                     : unseen_.opaque)
            .push_back(i);
    }
    listed_ = listed.size();
    // Both counts start again with each plan, so `may_draw` lets the first item of the frame
    // through whatever the last frame spent.
    drawn_now_ = 0;
    spent_ = 0.0;
    // One draw each: batches of one.
    for (auto [list, batches] : {std::pair{&unseen_.opaque, &unseen_.opaque_batches},
                                 std::pair{&unseen_.blended, &unseen_.blended_batches},
                                 std::pair{&unseen_.transmissive, &unseen_.transmissive_batches}}) {
        batches->clear();
        for (std::uint32_t k = 0; k < list->size(); ++k) {
            // A batch starts at a position in its list, not at an item index: unseen items 7 and
            // 12 give the batches {0, 1} and {1, 1}.
            batches->push_back({k, 1});
        }
    }
}

void ShaderWarmup::drawn(std::uint32_t item, double seconds) {
    // Only a key that is new to the set is counted, so reporting an item twice does not raise the
    // counts twice. As `plan` listed each key that was not warm, `drawn_now_` cannot pass
    // `listed_`, and the subtraction in `waiting` stays at zero or above.
    if (item < keys_.size() && keys_[item] && warm_.insert(*keys_[item]).second) {
        ++drawn_now_;
        ++readied_;
    }
    // The time counts even when the key was already warm, since the frame has paid for the draw
    // either way.
    spent_ += seconds;
}

}  // namespace engine::render
