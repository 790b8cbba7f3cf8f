/*
 * Downloads world chunks as separate tasks and keeps a table of those in flight. start checks a
 * request against the table and the atlas and spawns a task, which waits for a permit, fetches and
 * decodes, and then hands over the result. An entry stays in the table until cancel or finished
 * removes it, so the owner must call finished for each collected result or later requests will be
 * refused.
 */
#include "chunk_downloads.hpp"

#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <optional>

#include "bootstrap.hpp"
#include "kovali/world_contract/world_chunk.hpp"

namespace kovali::network {
namespace {

namespace asio = boost::asio;

// The request, the body and the decoding, while the caller holds a permit.
asio::awaitable<ChunkResult> fetch(http::Client client, std::string url,
                                   world_contract::regions::ChunkDescriptor entry,
                                   std::shared_ptr<const ChunkDownloads::Lookups> lookups) {
    http::Request request;
    request.url = std::move(url);
    auto response = co_await client.send(std::move(request));
    if (!response) {
        co_return std::unexpected(response.error().text);
    }
    if (response->status() >= 400) {
        co_return std::unexpected(status_error(response->status()));
    }
    // The smaller limit wins: an entry of 10,000 bytes is read within 10,000, one of 600,000
    // within 524,288.
    auto budget = std::min<std::size_t>(entry.bytes, kChunkBodyCap);
    auto body = co_await http::read_limited(std::move(*response), budget);
    if (!body) {
        co_return std::unexpected(std::string(kChunkOverBudget));
    }
    // Only a view into body, which lives in the coroutine until decoding is done.
    std::string_view text(reinterpret_cast<const char*>(body->data()), body->size());
    auto chunk = world_contract::regions::decode_world_chunk(text, entry, lookups->index);
    if (!chunk) {
        co_return std::unexpected(chunk.error());
    }
    co_return std::make_shared<const world_contract::regions::WorldChunk>(std::move(*chunk));
}

// One download: a permit first, released once the document is decoded and before the result
// is handed on. An aborted task stops at its next wait and delivers nothing.
asio::awaitable<bool> download(rt::Semaphore limiter, ChunkDownloads::Deliver deliver,
                               http::Client client, std::string url,
                               world_contract::regions::ChunkDescriptor entry,
                               std::shared_ptr<const ChunkDownloads::Lookups> lookups,
                               ChunkRequest request) {
    // Declared outside the block so that the result outlives the permit. The closing brace frees
    // the permit, and a slow deliver therefore does not hold up the next download.
    std::optional<ChunkResult> result;
    {
        std::optional<rt::Semaphore::Permit> permit = co_await limiter.acquire();
        if (!permit) {
            co_return false;
        }
        result =
            co_await fetch(std::move(client), std::move(url), std::move(entry), std::move(lookups));
    }
    // The fetch may complete although an abort has been signalled. The check keeps that result
    // back, since cancel has already freed the key and a newer download may be using it.
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) {
        co_return false;
    }
    co_await deliver(std::move(request), std::move(*result));
    co_return true;
}

}  // namespace

// deliver is called without a test for emptiness, so it must hold a target.
ChunkDownloads::ChunkDownloads(asio::any_io_executor ex, http::Client client, Deliver deliver)
    : client_(std::move(client)),
      deliver_(std::move(deliver)),
      limiter_(ex, kChunkPermits),
      tasks_(ex) {}

bool ChunkDownloads::start(const std::string& origin, ChunkRequest request,
                           std::shared_ptr<const world_contract::regions::WorldAtlas> atlas,
                           std::shared_ptr<const world_contract::AssetCatalog> catalog) {
    // The chunk id is not part of the key: two requests with generation 2 and sequence 7 collide
    // even if they name different chunks.
    Key key{request.generation, request.sequence};
    // The null tests stand before the revision comparison, which dereferences atlas. A revision
    // that differs means the request was planned against another atlas, whose entries need not
    // match this one.
    if (handles_.size() >= kChunkDownloadsTracked || handles_.contains(key) || !atlas || !catalog ||
        request.revision != atlas->revision) {
        return false;
    }
    const auto* entry = atlas->chunk(request.id);
    if (!entry) {
        return false;
    }
    // Trailing slashes are dropped, one or several, so that the path is joined with a single
    // slash.
    std::string base = origin;
    while (base.ends_with('/')) {
        base.pop_back();
    }
    std::string url = base + "/api/mvp/chunks/" + request.id;
    // The task takes its parameters by value, the atlas entry included, because it runs on after
    // start has returned. The url is built beforehand, as request is moved away in this same call.
    auto id = tasks_.spawn(download(limiter_, deliver_, client_, std::move(url), *entry,
                                    lookups_for(atlas, catalog), std::move(request)));
    handles_[key] = id;
    return true;
}

std::shared_ptr<const ChunkDownloads::Lookups> ChunkDownloads::lookups_for(
    const std::shared_ptr<const world_contract::regions::WorldAtlas>& atlas,
    const std::shared_ptr<const world_contract::AssetCatalog>& catalog) {
    // Compares pointers and not contents, so an equal atlas loaded anew still gets a new index.
    // Downloads already running hold their own pointer and finish with the old one.
    if (!lookups_ || lookups_->atlas != atlas || lookups_->catalog != catalog)
        lookups_ = std::make_shared<const Lookups>(atlas, catalog);
    return lookups_;
}

void ChunkDownloads::cancel(const ChunkRequest& request) {
    auto it = handles_.find({request.generation, request.sequence});
    if (it == handles_.end()) {
        return;
    }
    // The id is read before the entry is erased. The place in the table is free at once, even
    // while the aborted task is still unwinding.
    tasks_.abort(it->second);
    handles_.erase(it);
}

void ChunkDownloads::finished(const ChunkRequest& request) {
    // Erasing by key does nothing if cancel has already removed the entry.
    handles_.erase({request.generation, request.sequence});
}

}  // namespace kovali::network
