/*
 * Implements the server on top of one shared, locked ServerState. Load requests turn a path into
 * an entry and a strong handle; finished loads wait in that state until update, on the main
 * thread, moves their values into the stores and settles the entries' states. The queries read the
 * same entries under the lock. File reading and event flushing run without the lock, so neither
 * holds up the other users of the server.
 */
#include <engine/asset/asset_server.hpp>

#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "server_state.hpp"

namespace engine::asset {

using detail::AssetInfo;

AssetServer::AssetServer(std::filesystem::path default_root)
    : state_(std::make_shared<detail::ServerState>(std::move(default_root))) {}

void AssetServer::register_source(std::string name, std::filesystem::path root) {
    std::lock_guard lock(state_->mutex);
    // A name that is already known gets the new root; reads that have already copied the old root
    // go on with it.
    state_->sources.insert_or_assign(std::move(name), std::move(root));
}

void AssetServer::register_loader(std::shared_ptr<AssetLoader> loader) {
    std::lock_guard lock(state_->mutex);
    state_->loaders.push_back(std::move(loader));
}

void AssetServer::add_type(ecs::TypeId type, detail::TypeOps ops) {
    std::lock_guard lock(state_->mutex);
    state_->types.insert_or_assign(type, ops);
}

bool AssetServer::is_type_registered(ecs::TypeId type) const {
    std::lock_guard lock(state_->mutex);
    return state_->types.contains(type);
}

// Stores built on this core draw from the same index counter as the server, so an index names one
// asset across all types, and their dropped handles land in the queue that update takes.
const std::shared_ptr<detail::HandleCore>& AssetServer::handle_core() const {
    return state_->core;
}

std::shared_ptr<detail::StrongHandle> AssetServer::load_untyped(std::string_view path,
                                                                ecs::TypeId type,
                                                                std::string_view type_name) {
    auto parsed = AssetPath::parse(path);
    if (!parsed) {
        // Parsing needs no lock, and failed_untyped takes it itself. The caller still gets a
        // handle, and the reason can be had from load_error.
        return failed_untyped(parsed.error(), type);
    }
    return load_untyped(*parsed, type, type_name);
}

std::shared_ptr<detail::StrongHandle> AssetServer::load_untyped(const AssetPath& path,
                                                                ecs::TypeId type,
                                                                std::string_view type_name) {
    std::lock_guard lock(state_->mutex);
    return state_->start_load(path, type, type_name);
}

std::shared_ptr<detail::StrongHandle> AssetServer::failed_untyped(std::string error,
                                                                  ecs::TypeId type) {
    std::lock_guard lock(state_->mutex);
    // The empty path marks an entry that names no file; get_path gives none for it.
    return state_->add_info(AssetPath(), type, LoadState::Failed, std::move(error));
}

std::shared_ptr<detail::StrongHandle> AssetServer::reserve_labeled(const AssetPath& path,
                                                                   ecs::TypeId type) {
    std::lock_guard lock(state_->mutex);
    ecs::TypeId live_type{};
    // A handle someone already got by loading "scene.glb#Mesh0" is reused, so the value the loader
    // adds arrives under the id they hold. With another type the ids cannot be shared, and a new
    // entry is made.
    if (auto strong = state_->live_handle(path.to_string(), &live_type);
        strong && live_type == type) {
        return strong;
    }
    // Stays Loading until update stores the value the loader has added to its context.
    return state_->add_info(path, type, LoadState::Loading, {});
}

std::shared_ptr<detail::StrongHandle> AssetServer::find_handle(std::string_view path,
                                                               ecs::TypeId type) const {
    auto parsed = AssetPath::parse(path);
    if (!parsed) {
        return nullptr;
    }
    std::lock_guard lock(state_->mutex);
    ecs::TypeId live_type{};
    // The lookup uses the canonical text with its label, so "a/./b.png" finds the handle of
    // "a/b.png".
    auto strong = state_->live_handle(parsed->to_string(), &live_type);
    return strong && live_type == type ? strong : nullptr;
}

std::expected<std::vector<std::uint8_t>, std::string> AssetServer::read(
    const AssetPath& path) const {
    std::filesystem::path root;
    {
        // Only the root is copied under the lock; holding it during the file access would make
        // update wait for the disk.
        std::lock_guard lock(state_->mutex);
        auto it = state_->sources.find(path.source());
        if (it == state_->sources.end()) {
            return std::unexpected(fmt::format("unknown asset source \"{}\"", path.source()));
        }
        root = it->second;
    }
    const std::string& text = path.path();
    // The path is UTF-8 and relative. That matters for the join, since an absolute right-hand side
    // would replace the root instead of extending it.
    std::filesystem::path file =
        root / std::filesystem::path(std::u8string(text.begin(), text.end()));
    std::error_code error;
    // With an error code this does not throw: a missing file, a folder and a failed query all end
    // up as "not found".
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::unexpected(fmt::format("asset \"{}\" not found", path.to_string()));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::unexpected(fmt::format("cannot read asset \"{}\"", path.to_string()));
    }
    return bytes;
}

std::optional<LoadState> AssetServer::get_load_state(UntypedAssetId id) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->infos.find(id.index);
    // An id whose type differs from the entry's counts as unknown, even when its index exists.
    if (it == state_->infos.end() || it->second.id.type != id.type) {
        return std::nullopt;
    }
    return it->second.state;
}

DependencyLoadState AssetServer::dependency_load_state(UntypedAssetId id) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->infos.find(id.index);
    if (it == state_->infos.end() || it->second.id.type != id.type) {
        return DependencyLoadState::NotLoaded;
    }
    // The asset's own state comes first, because its dependencies are only recorded once it is
    // loaded.
    switch (it->second.state) {
        case LoadState::NotLoaded:
            return DependencyLoadState::NotLoaded;
        case LoadState::Loading:
            return DependencyLoadState::Loading;
        case LoadState::Failed:
            return DependencyLoadState::Failed;
        case LoadState::Loaded:
            break;
    }
    return state_->direct(it->second);
}

RecursiveDependencyLoadState AssetServer::recursive_dependency_load_state(UntypedAssetId id) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->infos.find(id.index);
    if (it == state_->infos.end() || it->second.id.type != id.type) {
        return RecursiveDependencyLoadState::NotLoaded;
    }
    std::unordered_set<std::uint64_t> visited;
    return state_->recursive(id.index, visited);
}

bool AssetServer::is_loaded_with_dependencies(UntypedAssetId id) const {
    // Both calls take the lock themselves, so this must not be called with it held.
    return load_state(id) == LoadState::Loaded &&
           recursive_dependency_load_state(id) == RecursiveDependencyLoadState::Loaded;
}

std::optional<std::string> AssetServer::load_error(UntypedAssetId id) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->infos.find(id.index);
    if (it == state_->infos.end() || it->second.state != LoadState::Failed) {
        return std::nullopt;
    }
    return it->second.error;
}

std::optional<AssetPath> AssetServer::get_path(UntypedAssetId id) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->infos.find(id.index);
    if (it == state_->infos.end() || it->second.path.path().empty()) {
        return std::nullopt;
    }
    return it->second.path;
}

std::size_t AssetServer::loads_in_flight() const {
    std::lock_guard lock(state_->mutex);
    return state_->in_flight;
}

// The order matters: dropped assets go first, so that a load nobody waits for any more is not
// stored; then finished loads are stored, failures reported and dependency states checked; the
// events are written last, when the stores have settled.
void AssetServer::update(ecs::World& world) {
    detail::ServerState& s = *state_;
    // Handles dropped while the lock is held only queue their ids, so these stay outside.
    std::vector<detail::Finished> finished;
    std::vector<AssetInfo> gone;
    // The store callbacks below run under this lock, so they must not call server methods that
    // take it.
    std::unique_lock lock(s.mutex);

    // Takes only the drops queued so far. Removing an asset can release the last handles of its
    // dependencies, which are queued again: a model, its material and its texture, held by nothing
    // else, go over three updates.
    for (UntypedAssetId id : s.core->drops().take()) {
        auto it = s.infos.find(id.index);
        if (it != s.infos.end() && it->second.id == id && it->second.handle.expired()) {
            auto path = s.by_path.find(it->second.path.to_string());
            // The path may lead to a newer entry by now. If index 4 was dropped and the path now
            // maps to 9, the mapping must stay.
            if (path != s.by_path.end() && path->second == id.index) {
                s.by_path.erase(path);
            }
            gone.push_back(std::move(it->second));
            s.infos.erase(it);
        }
        // Runs also for ids without an entry: Assets::add makes handles the server is not told
        // about, and this is where their values are removed.
        if (auto ops = s.types.find(id.type); ops != s.types.end()) {
            ops->second.remove(world, id.index);
        }
    }

    finished = std::exchange(s.finished, {});
    for (detail::Finished& done : finished) {
        auto it = s.infos.find(done.id.index);
        // The last handle went while the file was loading, so the result is discarded.
        if (it == s.infos.end()) {
            continue;
        }
        AssetInfo& root = it->second;
        // A missing store is turned into a load error, so it takes the same way as an error from
        // the loader.
        if (done.value && !(*done.value)->insert_into(world, done.id.index)) {
            done.value = std::unexpected(
                fmt::format("asset type of \"{}\" is not registered", root.path.to_string()));
        }
        if (!done.value) {
            s.fail(root, done.value.error());
            // Labels waiting for this file can no longer be filled, so they fail with the file's
            // own error.
            for (std::uint64_t label : root.waiting_labels) {
                if (auto l = s.infos.find(label); l != s.infos.end()) {
                    s.fail(l->second, done.value.error());
                }
            }
            root.waiting_labels.clear();
            continue;
        }
        root.state = LoadState::Loaded;
        root.dependencies = done.dependencies;
        // Loaded speaks only of the asset itself; the event for its dependencies is decided
        // further down, once the whole batch is stored.
        s.awaiting_dependencies.push_back(done.id.index);
        for (LoadContext::Labeled& labeled : done.labeled) {
            // The finished load holds a strong handle to each sub-asset. One that nobody else
            // keeps is stored now and removed at the next update.
            auto l = s.infos.find(labeled.handle->id().index);
            if (l == s.infos.end() || !labeled.value->insert_into(world, l->first)) {
                continue;
            }
            l->second.state = LoadState::Loaded;
            // Dependencies are recorded for the whole file, not per label, so each sub-asset gets
            // the full list.
            l->second.dependencies = done.dependencies;
            l->second.root.reset();
            s.awaiting_dependencies.push_back(l->first);
        }
        // Must follow the loop above: what is still Loading now was not in the file. Asking for
        // "scene.glb#Mesh9" when the loader added only Mesh0 ends here, and so does a label that
        // exists with another type.
        for (std::uint64_t label : root.waiting_labels) {
            auto l = s.infos.find(label);
            if (l != s.infos.end() && l->second.state == LoadState::Loading) {
                auto ops = s.types.find(l->second.id.type);
                s.fail(l->second,
                       fmt::format("\"{}\" has no {} labelled \"{}\"", root.path.to_string(),
                                   ops == s.types.end() ? "asset" : ops->second.name,
                                   l->second.path.label()));
            }
        }
        root.waiting_labels.clear();
    }

    // The list is emptied as it is read, so each entry in it is reported once.
    for (std::uint64_t index : std::exchange(s.newly_failed, {})) {
        auto it = s.infos.find(index);
        if (it == s.infos.end()) {
            continue;
        }
        if (auto ops = s.types.find(it->second.id.type); ops != s.types.end()) {
            ops->second.failed(world, index, it->second.path.to_string(), it->second.error);
        }
    }

    std::vector<std::uint64_t> still_waiting;
    for (std::uint64_t index : s.awaiting_dependencies) {
        std::unordered_set<std::uint64_t> visited;
        auto state = s.recursive(index, visited);
        // Only Loading is checked again next time. A scene whose texture is still loading waits
        // here and is reported in the update that stores the texture; if the texture fails, the
        // scene leaves the list without an event.
        if (state == RecursiveDependencyLoadState::Loading) {
            still_waiting.push_back(index);
        } else if (state == RecursiveDependencyLoadState::Loaded) {
            // Throws if there is no entry, so this relies on recursive giving Loaded only for an
            // index the server knows.
            const AssetInfo& info = s.infos.at(index);
            if (auto ops = s.types.find(info.id.type); ops != s.types.end()) {
                ops->second.loaded(world, index);
            }
        }
    }
    s.awaiting_dependencies = std::move(still_waiting);
    // flush_events takes the same lock, so it has to be released first.
    lock.unlock();
    flush_events(world);
}

void AssetServer::flush_events(ecs::World& world) {
    // The function pointers are copied so that the stores are flushed without the lock. Flushing
    // empties each store's event list, so the calls from update and from the end of the frame do
    // not write an event twice.
    std::vector<void (*)(ecs::World&)> flushes;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& [type, ops] : state_->types) {
            flushes.push_back(ops.flush);
        }
    }
    for (auto flush : flushes) {
        flush(world);
    }
}

std::expected<std::vector<std::uint8_t>, std::string> LoadContext::read_relative(
    std::string_view relative) {
    auto path = path_.resolve_relative(relative);
    if (!path) {
        return std::unexpected(path.error());
    }
    // Only source and path are used to find the file; a label in the name has no effect on what is
    // read.
    return server_->read(*path);
}

}  // namespace engine::asset
