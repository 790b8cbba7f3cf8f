/*
 * Keeps one record per requested asset and loads files on a single background thread. A request
 * enters through start_load, which reuses a live handle, records a failure at once, or queues a
 * job. The worker takes jobs in order, reads and decodes each outside the lock, and leaves the
 * result in finished. The request and query methods use the shared maps without locking, so their
 * caller must hold the mutex, which is not recursive.
 */
#include "server_state.hpp"

#include <fmt/format.h>

namespace engine::asset::detail {

ServerState::ServerState(std::filesystem::path default_root) {
    // Filled in before the thread starts, so no lock is needed here.
    sources.emplace("", std::move(default_root));
    worker = std::thread([this] { run_worker(); });
}

ServerState::~ServerState() {
    {
        // Setting the flag under the lock keeps the worker from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // Waits for the job in hand to end; jobs still queued are dropped, because the worker tests
    // stopping before it takes another.
    worker.join();
}

// A server that does not own this state: the worker lives inside the state, so an owning one
// would keep the state alive forever.
AssetServer ServerState::borrowed_server() {
    // The aliasing constructor with an empty owner gives a non-null pointer that has no reference
    // count and never deletes the state.
    return AssetServer(std::shared_ptr<ServerState>(std::shared_ptr<ServerState>(), this));
}

// The record keeps only a weak pointer, so the returned handle must be held by the caller or the
// asset has no owner.
std::shared_ptr<StrongHandle> ServerState::add_info(AssetPath path, ecs::TypeId type,
                                                    LoadState state, std::string error) {
    UntypedAssetId id{type, core->next_index()};
    auto strong = core->strong(id);
    AssetInfo& info = infos[id.index];
    info.id = id;
    info.handle = strong;
    info.state = state;
    info.error = std::move(error);
    // A record without a path stays out of by_path and cannot be found by name. This has to run
    // before path is moved from below.
    if (!path.path().empty()) {
        by_path[path.to_string()] = id.index;
    }
    info.path = std::move(path);
    if (state == LoadState::Failed) {
        newly_failed.push_back(id.index);
    }
    return strong;
}

void ServerState::fail(AssetInfo& info, std::string error) {
    info.state = LoadState::Failed;
    info.error = std::move(error);
    // A failed label no longer needs its file, so it gives up its hold on the file's load.
    info.root.reset();
    newly_failed.push_back(info.id.index);
}

// Gives null when the path is unknown, its record is gone, or its last strong handle has expired.
// The type is written only when a handle is returned.
std::shared_ptr<StrongHandle> ServerState::live_handle(const std::string& key, ecs::TypeId* type) {
    auto it = by_path.find(key);
    if (it == by_path.end()) {
        return nullptr;
    }
    auto info = infos.find(it->second);
    if (info == infos.end()) {
        return nullptr;
    }
    auto strong = info->second.handle.lock();
    if (strong && type != nullptr) {
        *type = info->second.id.type;
    }
    return strong;
}

// The first registered loader that matches wins, so registration order matters. A null type
// accepts a loader of any asset type.
std::shared_ptr<AssetLoader> ServerState::find_loader(const std::string& extension,
                                                      const ecs::TypeId* type) const {
    for (const auto& loader : loaders) {
        if (type != nullptr && loader->asset_type() != *type) {
            continue;
        }
        for (const std::string& ext : loader->extensions()) {
            if (ext == extension) {
                return loader;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<StrongHandle> ServerState::start_file_load(const AssetPath& path,
                                                           std::shared_ptr<AssetLoader> loader) {
    auto strong = add_info(path, loader->asset_type(), LoadState::Loading, {});
    // The job carries the id and not the handle, so a queued load does not keep its asset alive.
    jobs.push_back(Job{strong->id(), path, std::move(loader)});
    ++in_flight;
    wake.notify_one();
    return strong;
}

// Problems come back as a handle to a Failed record, never as null, so callers can treat every
// request alike.
std::shared_ptr<StrongHandle> ServerState::start_load(const AssetPath& path, ecs::TypeId type,
                                                      std::string_view type_name) {
    std::string key = path.to_string();
    ecs::TypeId live_type{};
    if (auto strong = live_handle(key, &live_type)) {
        if (live_type == type) {
            return strong;
        }
        // The empty path keeps this failed record from taking over the by_path entry of the asset
        // that is live under the same key.
        return add_info(AssetPath(), type, LoadState::Failed,
                        fmt::format("\"{}\" is loaded as another type than {}", key, type_name));
    }
    if (!sources.contains(path.source())) {
        return add_info(path, type, LoadState::Failed,
                        fmt::format("unknown asset source \"{}\" in \"{}\"", path.source(), key));
    }
    std::string extension = path.extension();
    if (!path.has_label()) {
        auto loader = find_loader(extension, &type);
        if (!loader) {
            return add_info(path, type, LoadState::Failed,
                            fmt::format("no loader gives {} from \"{}\"", type_name, key));
        }
        return start_file_load(path, std::move(loader));
    }
    AssetPath file = path.without_label();
    auto root = live_handle(file.to_string(), nullptr);
    if (!root) {
        // Chosen by extension alone, because the type asked for belongs to the label and the file
        // itself may hold another type.
        auto loader = find_loader(extension, nullptr);
        if (!loader) {
            return add_info(path, type, LoadState::Failed,
                            fmt::format("no loader reads \"{}\"", file.to_string()));
        }
        root = start_file_load(file, std::move(loader));
    }
    auto strong = add_info(path, type, LoadState::Loading, {});
    AssetInfo& root_info = infos.at(root->id().index);
    AssetInfo& label_info = infos.at(strong->id().index);
    // The label follows its file: it takes over the file's error, fails if the file is already in,
    // or else waits for it.
    if (root_info.state == LoadState::Failed) {
        fail(label_info, root_info.error);
    } else if (root_info.state == LoadState::Loaded) {
        fail(label_info, fmt::format("\"{}\" has no {} labelled \"{}\"", file.to_string(),
                                     type_name, path.label()));
    } else {
        root_info.waiting_labels.push_back(strong->id().index);
        // Without this strong pointer nothing here would keep the file's handle once the local
        // root goes out of scope.
        label_info.root = std::move(root);
    }
    return strong;
}

// Looks one level down only. A dependency without a record counts as still loading, and one
// failure outweighs the rest: Loaded, Loading, Failed gives Failed.
DependencyLoadState ServerState::direct(const AssetInfo& info) const {
    bool loading = false;
    for (const UntypedHandle& dep : info.dependencies) {
        auto it = infos.find(dep.id().index);
        LoadState state = it == infos.end() ? LoadState::NotLoaded : it->second.state;
        if (state == LoadState::Failed) {
            return DependencyLoadState::Failed;
        }
        loading = loading || state != LoadState::Loaded;
    }
    return loading ? DependencyLoadState::Loading : DependencyLoadState::Loaded;
}

// Walks the whole tree depth first. Start each query with an empty visited set, since nodes
// already in it are skipped.
RecursiveDependencyLoadState ServerState::recursive(
    std::uint64_t index, std::unordered_set<std::uint64_t>& visited) const {
    auto it = infos.find(index);
    if (it == infos.end()) {
        return RecursiveDependencyLoadState::NotLoaded;
    }
    switch (it->second.state) {
        case LoadState::NotLoaded:
            return RecursiveDependencyLoadState::NotLoaded;
        case LoadState::Loading:
            return RecursiveDependencyLoadState::Loading;
        case LoadState::Failed:
            return RecursiveDependencyLoadState::Failed;
        case LoadState::Loaded:
            break;
    }
    visited.insert(index);
    bool loading = false;
    for (const UntypedHandle& dep : it->second.dependencies) {
        // Ends cycles: if A needs B and B needs A, B skips A and both come out Loaded. A shared
        // dependency was already counted where it was first met.
        if (visited.contains(dep.id().index)) {
            continue;
        }
        auto dep_info = infos.find(dep.id().index);
        if (dep_info != infos.end() && dep_info->second.state == LoadState::Failed) {
            return RecursiveDependencyLoadState::Failed;
        }
        auto state = recursive(dep.id().index, visited);
        if (state == RecursiveDependencyLoadState::Failed) {
            return state;
        }
        loading = loading || state != RecursiveDependencyLoadState::Loaded;
    }
    return loading ? RecursiveDependencyLoadState::Loading : RecursiveDependencyLoadState::Loaded;
}

void ServerState::run_worker() {
    AssetServer server = borrowed_server();
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex);
            // The condition is tested again after each wake, which covers spurious ones and jobs
            // queued before the wait began.
            wake.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (stopping) {
                return;
            }
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        LoadContext context(server, job.path);
        // The empty error is a placeholder; both branches below replace it.
        Finished done{job.id, std::unexpected(std::string()), {}, {}};
        if (auto bytes = server.read(job.path); !bytes) {
            done.value = std::unexpected(std::move(bytes.error()));
        } else {
            done.value = job.loader->load_erased(*bytes, context);
        }
        done.labeled = std::move(context.labeled());
        done.dependencies = std::move(context.dependencies());
        // The result is stored and the count lowered under one lock, so whoever sees in_flight at
        // zero under the mutex knows the results have been handed over.
        std::lock_guard lock(mutex);
        finished.push_back(std::move(done));
        --in_flight;
    }
}

}  // namespace engine::asset::detail
