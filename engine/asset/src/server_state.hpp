/*
 * Holds the records of requested assets, the queues between requesters and the worker, and the
 * registered sources, loaders and types. Work travels from jobs to finished, both guarded by the
 * mutex, and the record's index ties a result back to its AssetInfo.
 */
#pragma once
// The shared state behind every copy of an AssetServer, and its worker thread.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <engine/asset/asset_server.hpp>

namespace engine::asset::detail {

struct AssetInfo {
    UntypedAssetId id;
    AssetPath path;
    // Weak, so that the record does not keep its own asset alive.
    std::weak_ptr<StrongHandle> handle;
    LoadState state = LoadState::Loading;
    std::string error;
    std::vector<UntypedHandle> dependencies;
    // For a whole file: the labels asked for before it loaded.
    std::vector<std::uint64_t> waiting_labels;
    // For a label asked for before its file loaded: keeps the file's load alive.
    std::shared_ptr<StrongHandle> root;
};

struct Job {
    // Matches the result to its record, which may have lost its last handle by the time the load
    // ends.
    UntypedAssetId id;
    AssetPath path;
    std::shared_ptr<AssetLoader> loader;
};

struct Finished {
    UntypedAssetId id;
    // Either the decoded asset or the text of the read or loader error.
    std::expected<std::unique_ptr<ErasedAsset>, std::string> value;
    std::vector<LoadContext::Labeled> labeled;
    std::vector<UntypedHandle> dependencies;
};

class ServerState {
  public:
    explicit ServerState(std::filesystem::path default_root);
    ~ServerState();

    AssetServer borrowed_server();
    std::shared_ptr<StrongHandle> add_info(AssetPath path, ecs::TypeId type, LoadState state,
                                           std::string error);
    void fail(AssetInfo& info, std::string error);
    // The type is an optional output and may be null; it is left alone when no live handle is
    // found.
    std::shared_ptr<StrongHandle> live_handle(const std::string& key, ecs::TypeId* type);
    std::shared_ptr<StrongHandle> start_load(const AssetPath& path, ecs::TypeId type,
                                             std::string_view type_name);
    std::shared_ptr<StrongHandle> start_file_load(const AssetPath& path,
                                                  std::shared_ptr<AssetLoader> loader);
    // Here the type is an optional filter; null means any type.
    std::shared_ptr<AssetLoader> find_loader(const std::string& extension,
                                             const ecs::TypeId* type) const;
    RecursiveDependencyLoadState recursive(std::uint64_t index,
                                           std::unordered_set<std::uint64_t>& visited) const;
    DependencyLoadState direct(const AssetInfo& info) const;

    // Not recursive: the methods that expect it to be held must not lock it again.
    std::mutex mutex;
    std::shared_ptr<HandleCore> core = std::make_shared<HandleCore>();
    std::unordered_map<std::string, std::filesystem::path> sources;
    std::vector<std::shared_ptr<AssetLoader>> loaders;
    std::unordered_map<ecs::TypeId, TypeOps> types;
    std::unordered_map<std::uint64_t, AssetInfo> infos;
    // From a path's full text, label included, to an index in infos. An entry can outlast its
    // handle, so look it up through live_handle.
    std::unordered_map<std::string, std::uint64_t> by_path;
    std::vector<std::uint64_t> newly_failed;
    std::vector<std::uint64_t> awaiting_dependencies;
    std::deque<Job> jobs;
    std::vector<Finished> finished;
    // Counts queued jobs and the one being worked on, until the result is in finished.
    std::size_t in_flight = 0;
    bool stopping = false;
    std::condition_variable wake;
    // Last, so that it is joined before the rest goes.
    std::thread worker;

  private:
    void run_worker();
};

}  // namespace engine::asset::detail
