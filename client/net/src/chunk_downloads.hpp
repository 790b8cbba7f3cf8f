#pragma once

// The chunk documents of a regional world, fetched for the chunk interest planner: at most four
// tracked, one per chunk key, each read within its atlas entry's byte budget and decoded
// against the atlas. A finished download hands (request, result) to `deliver`.
//
// Four permits gate the request and the decoding. A cancel only signals its task, which lets
// go of its permit once it unwinds; meanwhile its key is free and a new download may be
// tracked, but that one waits for the permit, so no more than four ever talk to the server or
// decode at once.

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "http_client.hpp"
#include "kovali/network/event.hpp"
#include "kovali/world_contract/world_chunk.hpp"
#include "rt.hpp"

namespace kovali::network {

inline constexpr std::size_t kChunkDownloadsTracked = 4;
inline constexpr std::size_t kChunkPermits = 4;
inline constexpr std::size_t kChunkBodyCap = 524288;
inline constexpr const char* kChunkRefused = "Chunk request unavailable or download queue full";
inline constexpr const char* kChunkOverBudget = "Chunk response exceeds descriptor byte budget";

using ChunkResult = decltype(Event::Chunk::result);

class ChunkDownloads {
  public:
    // Runs on the connection's thread; a task aborted before it delivers gives nothing.
    using Deliver =
        std::function<boost::asio::awaitable<void>(ChunkRequest request, ChunkResult result)>;

    ChunkDownloads(boost::asio::any_io_executor ex, http::Client client, Deliver deliver);

    // False when refused: four already tracked, the same key in flight, another atlas revision
    // or a chunk the atlas does not have.
    bool start(const std::string& origin, ChunkRequest request,
               std::shared_ptr<const world_contract::regions::WorldAtlas> atlas,
               std::shared_ptr<const world_contract::AssetCatalog> catalog);
    // Aborts the download with the request's key, if any; it gives no result.
    void cancel(const ChunkRequest& request);
    // The loop collected the result of this key.
    void finished(const ChunkRequest& request);

    std::size_t tracked() const { return handles_.size(); }
    // Downloads holding a permit: requesting, reading or decoding.
    std::size_t admitted() const { return kChunkPermits - limiter_.available(); }

    // The chunk lookups over one atlas and catalogue, kept alive with them.
    struct Lookups {
        Lookups(std::shared_ptr<const world_contract::regions::WorldAtlas> a,
                std::shared_ptr<const world_contract::AssetCatalog> c)
            : atlas(std::move(a)), catalog(std::move(c)), index(*atlas, *catalog) {}
        std::shared_ptr<const world_contract::regions::WorldAtlas> atlas;
        std::shared_ptr<const world_contract::AssetCatalog> catalog;
        world_contract::regions::ChunkIndex index;
    };

  private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    // Built once per atlas and catalogue rather than for every chunk (a pass over up to 65,536
    // chunks).
    std::shared_ptr<const Lookups> lookups_for(
        const std::shared_ptr<const world_contract::regions::WorldAtlas>& atlas,
        const std::shared_ptr<const world_contract::AssetCatalog>& catalog);

    http::Client client_;
    Deliver deliver_;
    rt::Semaphore limiter_;
    rt::TaskSet<bool> tasks_;
    std::map<Key, rt::TaskSet<bool>::Id> handles_;
    std::shared_ptr<const Lookups> lookups_;
};

}  // namespace kovali::network
