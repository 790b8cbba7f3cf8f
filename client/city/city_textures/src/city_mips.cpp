/*
 * Finds newly loaded city textures and gives each a mip chain, working from image events to a
 * queue and from the queue to the image store. The plugin registers the state and the system;
 * every run first reads the unread events and then walks the queue, so an image announced and
 * stored in the same frame is finished in that frame. The state carries the queue, the finished
 * ids and the event position from one frame to the next. An id leaves the finished set when its
 * image is removed, which lets a later load be processed again.
 */
#include "kovali/city/city_mips.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include <engine/asset/asset_events.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/log/log.hpp>
#include <kovali/text/utf8.hpp>

#include "kovali/city/generate_mips.hpp"

namespace kovali::city_textures {

namespace {

constexpr std::string_view kTarget = "city_textures";

using ImageEvent = engine::asset::AssetEvent<engine::mesh::Image>;

}  // namespace

// Works on the text alone and never touches the disk. The prefix and suffix tests are
// case-sensitive, so "brick.PNG" already fails at the suffix.
bool is_city_texture_path(std::string_view path) {
    constexpr std::string_view kFolders[] = {"city/buildings/textures/", "city/parts/textures/",
                                             "city/streetscape/textures/"};
    if (std::none_of(std::begin(kFolders), std::end(kFolders),
                     [&](std::string_view folder) { return path.starts_with(folder); })) {
        return false;
    }
    if (!path.ends_with(".png")) {
        return false;
    }
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return c == '\\' || (c >= 'A' && c <= 'Z'); })) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        // On the last component end is npos, and substr cuts the oversized length to what remains.
        // A doubled slash, as in "textures//brick.png", yields an empty part and is rejected.
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

void build_city_mips(engine::ecs::World& world) {
    auto* state = world.find_resource<CityMipState>();
    auto* images = world.find_resource<engine::asset::Assets<engine::mesh::Image>>();
    const auto* server = world.find_resource<engine::asset::AssetServer>();
    if (state == nullptr || images == nullptr || server == nullptr) {
        return;
    }
    if (const auto* events = world.find_resource<engine::ecs::Messages<ImageEvent>>()) {
        // Messages older than oldest() can no longer be read, so the position jumps forward if it
        // fell behind: with 3 read and an oldest of 5, reading starts at 5.
        for (std::uint64_t n = std::max(state->events_read, events->oldest()); n < events->total();
             ++n) {
            const ImageEvent& event = events->at(n);
            const std::uint64_t id = event.id.index;
            switch (event.kind) {
                case engine::asset::AssetEventKind::Added:
                case engine::asset::AssetEventKind::LoadedWithDependencies: {
                    // Finished images are ignored until a Removed event clears their id, so
                    // repeated announcements cost no second build.
                    if (state->handled.contains(id)) {
                        break;
                    }
                    const std::optional<engine::asset::AssetPath> path =
                        server->get_path(event.id.untyped());
                    if (!path || !kovali::text::is_valid_utf8(path->path()) ||
                        !is_city_texture_path(path->path())) {
                        break;
                    }
                    // Both event kinds may arrive for one image; the map keeps a single entry for
                    // it.
                    state->pending.insert_or_assign(id, path->path());
                    break;
                }
                case engine::asset::AssetEventKind::Modified:
                    // Building a chain raises this event itself, and a changed image is not queued
                    // again.
                    break;
                case engine::asset::AssetEventKind::Removed:
                    // The engine has no "unused" event: removal stands for it.
                    state->pending.erase(id);
                    state->handled.erase(id);
                    break;
            }
        }
        state->events_read = events->total();
    }

    for (auto it = state->pending.begin(); it != state->pending.end();) {
        const engine::asset::AssetId<engine::mesh::Image> id{it->first};
        const engine::mesh::Image* image = images->get(id);
        if (image == nullptr) {
            // The entry stays queued for a later frame, without needing another event.
            ++it;
            continue;
        }
        const std::string& path = it->second;
        // Looked at without write access first, so that only a built chain counts as a change.
        if (image->mip_levels <= 1) {
            // A refusal found through read access raises no Modified event. The id still counts as
            // handled below, so the warning is not repeated every frame.
            if (const std::optional<std::string> refusal = mip_refusal(*image)) {
                engine::log::warn(kTarget, "CITY_TEXTURE_MIPS_SKIPPED path={} reason={}", path,
                                  *refusal);
            } else {
                const auto start = std::chrono::steady_clock::now();
                engine::mesh::Image& writable = *images->get_mut(id);
                const auto built = generate_mips(writable);
                const double elapsed_ms = std::chrono::duration<double, std::milli>(
                                              std::chrono::steady_clock::now() - start)
                                              .count();
                if (!built) {
                    // The size checks have already passed, so the failure left at this point is
                    // running out of memory.
                    engine::log::warn(kTarget, "CITY_TEXTURE_MIPS_SKIPPED path={} reason={}", path,
                                      built.error());
                } else if (*built) {
                    engine::log::info(kTarget,
                                      "CITY_TEXTURE_MIPS path={} levels={} bytes={} "
                                      "elapsed_ms={:.2f}",
                                      path, writable.mip_levels, writable.rgba.size(), elapsed_ms);
                }
            }
        }
        // Copy the id before erasing: erase destroys the entry that both it and path refer to, and
        // returns the next iterator.
        state->handled.insert(it->first);
        it = state->pending.erase(it);
    }
}

void CityTextureMipPlugin::build(engine::app::App& app) {
    // The system returns at once when this resource is absent, so it has to be created here.
    app.init_resource<CityMipState>();
    app.add_systems(engine::app::PostUpdate,
                    engine::ecs::system("city_textures::build_city_mips", build_city_mips)
                        .in_set<CityMipSet>());
}

}  // namespace kovali::city_textures
