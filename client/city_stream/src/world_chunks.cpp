/*
 * Joins downloaded chunks to the city and keeps the counters and status text about them. install
 * swaps in an atlas and catalog with otherwise fresh state; apply then checks a download against
 * them, adds it to the city and lets interest settle whether it is resident, stale or failed.
 * disconnect drops the pending downloads but leaves the atlas and catalog in place.
 */
#include "kovali/city/world_chunks.hpp"

#include "kovali/city/city_settle.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "kovali/text/debug_form.hpp"

namespace world_chunks {

namespace {

void print_line(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    // Flushed at once, so the line is not held back in a buffer if the program ends abruptly.
    std::fflush(stream);
}

}  // namespace

void WorldChunks::install(std::uint64_t generation, Atlas new_atlas, Catalog new_catalog) {
    // Moving a fresh object over this one also resets counters, status and queue, so a member
    // added later needs no reset of its own here.
    WorldChunks fresh;
    fresh.interest =
        chunk_interest::ChunkInterest(generation, new_atlas ? new_atlas->revision : "");
    if (new_atlas && new_catalog)
        fresh.index_ = std::make_shared<const kovali::world_contract::regions::ChunkIndex>(
            *new_atlas, *new_catalog);
    // The moves come last because the revision and the index above are read from these two.
    fresh.atlas = std::move(new_atlas);
    fresh.catalog = std::move(new_catalog);
    *this = std::move(fresh);
}

void WorldChunks::apply(const ChunkRequest& request, const ChunkResult& result,
                        city_stream::CityStream& city, double now) {
    // An answer that is no longer wanted leaves here, before it can touch the city or the status.
    if (!interest.accepts(request)) {
        ++stale;
        return;
    }
    // The first reason the chunk cannot join the city, else its placement count.
    const auto outcome = [&]() -> chunk_interest::DownloadResult {
        if (!result)
            return std::unexpected(result.error());
        if (!atlas)
            return std::unexpected(std::string("Atlas unavailable"));
        if (!catalog)
            return std::unexpected(std::string("Catalog unavailable"));
        const kovali::world_contract::regions::WorldChunk& chunk = **result;
        if (chunk.id != request.id)
            return std::unexpected(std::string("Chunk identity mismatch"));
        // install builds the index only when atlas and catalog are both given, so the two tests
        // above must precede this dereference.
        if (auto valid = chunk.validate(*index_); !valid)
            return std::unexpected(valid.error());
        // Last of the checks because it changes the city: a chunk refused earlier leaves no trace
        // there.
        if (auto added_chunk = city.add_chunk(chunk); !added_chunk)
            return std::unexpected(added_chunk.error());
        return chunk.placements.size();
    }();
    // A successful outcome can still resolve to Failed, so that case cannot assume there is an
    // error text.
    switch (interest.resolve(request, outcome, now)) {
        case chunk_interest::Resolution::Resident:
            ++added;
            break;
        case chunk_interest::Resolution::Stale:
            ++stale;
            break;
        case chunk_interest::Resolution::Failed:
            ++failures;
            status = fmt::format("Nearby metadata unavailable: {} (ground remains available)",
                                 request.id);
            // Validation already ties the count to the atlas, so a count that differs is rare.
            print_line(stderr,
                       fmt::format("WORLD_CHUNK_ERROR id={} error={}", request.id,
                                   kovali::text::debug_optional(
                                       outcome ? std::string_view("Chunk placement count differs")
                                               : std::string_view(outcome.error()))));
            break;
    }
    update_stats();
}

void WorldChunks::update_stats() {
    const std::uint64_t resident = interest.resident().size();
    const std::uint64_t pending = interest.pending().size();
    peak_chunks = std::max(peak_chunks, resident);
    peak_placements = std::max(peak_placements, interest.resident_placements());
    peak_pending = std::max(peak_pending, pending);
    // While any chunk counts as failed, the error status stays and no progress text replaces it.
    if (!interest.failed().empty())
        return;
    if (interest.missing_count() == 0) {
        status.clear();
        return;
    }
    status = fmt::format("Nearby metadata: {} loaded / {} pending{}", resident, pending,
                         interest.budget_limited() ? " (distance budget)" : "");
}

void WorldChunks::disconnect() {
    // The connection is gone: nothing is sent for the dropped downloads.
    (void)interest.reset_connection();
    status.clear();
    last_plan_point.reset();
    next_plan_at = 0.0;
    cancel_queue.clear();
}

bool WorldChunks::local_scene_ready(const city_stream::CityStream& city, glm::vec3 point) const {
    // Without an atlas there is no chunk metadata to wait for, so the answer is yes whatever the
    // stream's counters say.
    if (!atlas)
        return true;
    return chunk_interest::local_metadata_ready(*atlas, interest, point.x, point.z) &&
           city_stream::stream_settled(city.stats);
}

}  // namespace world_chunks
