/*
 * Keeps an ImageNode on every entity whose ImageAsset has loaded, backed by a picture in UiImages
 * that belongs to that entity alone. Each call first collects the assets modified since the last
 * one, then frees the pictures of entities that no longer want them, and last adds or refreshes
 * pictures and nodes. ShownImageAssets carries the link from entity to picture, and the count of
 * events already read, from one call to the next.
 */
#include <engine/ui/image_asset.hpp>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include <engine/asset/asset_events.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/message.hpp>

namespace engine::ui {

void show_image_assets(ecs::World& world) {
    UiImages* pictures = world.find_resource<UiImages>();
    if (pictures == nullptr) {
        return;
    }
    ShownImageAssets& shown = world.init_resource<ShownImageAssets>();
    const auto* assets = world.find_resource<asset::Assets<mesh::Image>>();

    // Images changed since the last frame.
    std::unordered_set<std::uint64_t> modified;
    if (const auto* events = world.find_resource<ecs::Messages<asset::AssetEvent<mesh::Image>>>()) {
        // Starts at the oldest event still held, as events between events_read and that one may
        // have been dropped.
        for (std::uint64_t n = std::max(shown.events_read, events->oldest()); n < events->total();
             ++n) {
            const asset::AssetEvent<mesh::Image>& event = events->at(n);
            if (event.kind == asset::AssetEventKind::Modified) {
                modified.insert(event.id.index);
            }
        }
        shown.events_read = events->total();
    }

    // Nodes that are gone or no longer show an asset give back their picture.
    for (auto it = shown.shown.begin(); it != shown.shown.end();) {
        const ImageAsset* wanted =
            world.contains(it->first) ? world.get<ImageAsset>(it->first) : nullptr;
        // An entity that switched to another asset is released here too; if the new image is
        // loaded, the loop below gives it a fresh picture in the same call.
        if (wanted == nullptr || wanted->image.id().index != it->second.asset) {
            pictures->remove(it->second.picture);
            if (world.contains(it->first)) {
                world.remove<ImageNode>(it->first);
            }
            it = shown.shown.erase(it);
        } else {
            ++it;
        }
    }

    const auto* nodes = world.find_storage<ImageAsset>();
    if (nodes == nullptr || assets == nullptr) {
        return;
    }
    // The loop inserts components into the world, so it walks a copy of the entity list.
    const std::vector<ecs::Entity> entities(nodes->entities().begin(), nodes->entities().end());
    for (ecs::Entity e : entities) {
        const ImageAsset& wanted = *world.get<ImageAsset>(e);
        const mesh::Image* image = assets->get(wanted.image);
        if (image == nullptr) {
            continue;  // still loading, or failed: nothing to show
        }
        const glm::uvec2 size{image->width, image->height};
        auto it = shown.shown.find(e);
        if (it == shown.shown.end()) {
            std::expected<UiImageId, std::string> id = pictures->add(size, image->rgba);
            if (!id) {
                // No entry is recorded, so the next call tries again.
                continue;  // an image whose pixels do not match its size is not shown
            }
            it =
                shown.shown.emplace(e, ShownImageAssets::Shown{wanted.image.id().index, *id}).first;
        } else if (modified.contains(it->second.asset)) {
            (void)pictures->write(it->second.picture, size, image->rgba);
        }
        // The node is compared field by field below, so an unchanged one is not opened for
        // writing.
        const ImageNode node{it->second.picture, wanted.tint, wanted.flip_x, wanted.flip_y};
        const ImageNode* current = world.get<ImageNode>(e);
        if (current == nullptr) {
            world.insert(e, node);
        } else if (current->source != node.source || current->tint != node.tint ||
                   current->flip_x != node.flip_x || current->flip_y != node.flip_y) {
            *world.get_mut<ImageNode>(e) = node;
        }
    }
}

}  // namespace engine::ui
