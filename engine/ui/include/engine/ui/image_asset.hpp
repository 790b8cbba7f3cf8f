#pragma once
// An image node showing an image asset (engine::mesh::Image, loaded by the asset server or
// added in code). Once the asset is there its pixels are copied into UiImages and the node gets
// the ImageNode that draws them; when the asset changes the picture follows, and when the node
// goes or drops its ImageAsset the picture is removed. A camera's render target is shown with
// an ImageNode of a RenderTargetImage instead.

#include <cstdint>
#include <unordered_map>

#include <engine/asset/handle.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/world.hpp>
#include <engine/mesh/image.hpp>
#include <engine/ui/color.hpp>
#include <engine/ui/image.hpp>

namespace engine::ui {

struct ImageAsset {
    asset::Handle<mesh::Image> image;
    Color tint = white;
    bool flip_x = false;
    bool flip_y = false;
};

// Resource: the picture each ImageAsset node shows.
struct ShownImageAssets {
    struct Shown {
        std::uint64_t asset = 0;  // the asset index shown
        UiImageId picture;
    };
    std::unordered_map<ecs::Entity, Shown> shown;
    std::uint64_t events_read = 0;  // asset events of images seen so far
};

// Brings every ImageAsset node's picture up to date (UiPlugin runs it before the layout).
void show_image_assets(ecs::World& world);

}  // namespace engine::ui
