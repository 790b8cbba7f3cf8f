/*
 * Follows at most one live utterance per speaker with its queue of clips, and remembers ended ids
 * so that late messages about them are ignored. text announces an utterance and whom it addresses,
 * chunk starts or extends it and may name a clip to fetch, resolve files the fetched result, and
 * complete or cancel can end it. A new id from a speaker retires the one before. The boolean
 * results tell whether a live utterance was ended.
 */
#include "kovali/chat/voices.hpp"

#include <algorithm>
#include <cmath>

#include "json_text.hpp"

namespace kovali::chat_state {
namespace {

bool valid_id(std::string_view id) {
    return !id.empty() && id.size() <= Voices::kMaxIdBytes;
}

}  // namespace

// Speaker and id count together, so the same id from another speaker is unaffected. An id pushed
// out by kMaxRetired newer ones is no longer recognized.
bool Voices::is_retired(std::uint32_t speaker, std::string_view id) const {
    return std::ranges::any_of(
        retired_, [&](const Retired& r) { return r.speaker == speaker && r.id == id; });
}

// Trimmed on every append, also for utterances never seen, so the queue stays bounded.
void Voices::remember_retired(std::uint32_t speaker, std::string_view id) {
    retired_.push_back(Retired{speaker, std::string(id)});
    while (retired_.size() > kMaxRetired)
        retired_.pop_front();
}

bool Voices::text(std::uint32_t speaker, std::string_view id, std::uint32_t addressed) {
    if (!valid_id(id) || is_retired(speaker, id))
        return false;
    if (auto found = utterances_.find(speaker);
        found != utterances_.end() && found->second.id == id) {
        // Zero means no addressee was given and must not erase a known one.
        if (addressed != 0)
            found->second.addressed = addressed;
        return false;
    }
    texts_.push_back(Announced{std::string(id), speaker, addressed});
    while (texts_.size() > kMaxTexts)
        texts_.pop_front();
    // The speaker's old utterance ends with the announcement; the new one becomes live only with
    // its first chunk.
    return retire(speaker);
}

ChunkOutcome Voices::chunk(std::uint32_t speaker, std::string_view id, std::uint32_t addressed,
                           std::uint32_t sequence, std::string_view url) {
    ChunkOutcome outcome;
    if (!valid_id(id) || is_retired(speaker, id))
        return outcome;
    auto found = utterances_.find(speaker);
    if (found == utterances_.end() || found->second.id != id) {
        // Retiring comes before the capacity test because it frees the speaker's own slot, so a
        // speaker with a live utterance can always replace it. When the table is full of others,
        // the chunk is dropped without marking its id as retired, and a later chunk may still
        // start it.
        outcome.retired = retire(speaker);
        if (utterances_.size() >= kMaxUtterances)
            return outcome;
        std::uint32_t addressee = 0;
        // Searched from the newest, so the latest of several announcements of the same id counts.
        auto text = std::find_if(texts_.rbegin(), texts_.rend(), [&](const Announced& a) {
            return a.speaker == speaker && a.id == id;
        });
        if (text != texts_.rend())
            addressee = text->addressed;
        Utterance fresh;
        fresh.id = std::string(id);
        fresh.serial = ++serial_;
        fresh.addressed = addressee;
        found = utterances_.insert_or_assign(speaker, std::move(fresh)).first;
    }
    Utterance& utterance = found->second;
    // An addressee given with the chunk overrides the announced one.
    if (addressed != 0)
        utterance.addressed = addressed;
    if (utterance.queue.register_clip(sequence))
        outcome.fetch = ChunkFetch{std::string(url), utterance.serial, speaker, sequence};
    return outcome;
}

bool Voices::complete(std::uint32_t speaker, std::string_view id, std::uint32_t count) {
    if (auto found = utterances_.find(speaker);
        found != utterances_.end() && found->second.id == id) {
        // The utterance stays live only if a count is given and the queue accepts it; otherwise it
        // is retired at once.
        if (count != 0 && found->second.queue.complete(count))
            return false;
        return retire(speaker);
    }
    // A zero count for an utterance that isn't live still bars its id, so chunks arriving
    // afterwards don't start it. Any other count is ignored here.
    if (count == 0 && valid_id(id) && !is_retired(speaker, id))
        remember_retired(speaker, id);
    return false;
}

bool Voices::cancel(std::uint32_t speaker, std::string_view id) {
    if (auto found = utterances_.find(speaker);
        found != utterances_.end() && found->second.id == id)
        return retire(speaker);
    // The cancel may arrive before the first chunk; remembering the id keeps that chunk from
    // starting the utterance.
    if (valid_id(id) && !is_retired(speaker, id))
        remember_retired(speaker, id);
    return false;
}

bool Voices::retire(std::uint32_t speaker) {
    auto found = utterances_.find(speaker);
    if (found == utterances_.end())
        return false;
    // Taken out first, because the erase destroys the utterance that holds it.
    const std::string id = std::move(found->second.id);
    utterances_.erase(found);
    remember_retired(speaker, id);
    return true;
}

std::vector<std::uint32_t> Voices::clear() {
    std::vector<std::uint32_t> speakers;
    while (!utterances_.empty()) {
        const std::uint32_t speaker = utterances_.begin()->first;
        // Goes through retire instead of emptying the map, so that late chunks of these ids are
        // refused. The speaker was copied above because the entry is gone after this call.
        retire(speaker);
        speakers.push_back(speaker);
    }
    return speakers;
}

void Voices::resolve(std::uint32_t speaker, std::uint64_t serial, std::uint32_t sequence,
                     speech_queue::Result result) {
    auto found = utterances_.find(speaker);
    // A fetch may finish after the speaker has moved on. The serial differs even where the
    // sequence number repeats, so an old clip can't enter the new queue.
    if (found == utterances_.end() || found->second.serial != serial)
        return;
    found->second.queue.resolve(sequence, std::move(result));
}

std::vector<std::pair<std::uint32_t, std::string>> Voices::addressed_to(
    std::uint32_t player) const {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for (const auto& [speaker, utterance] : utterances_) {
        if (utterance.addressed == player && speaker != player)
            out.emplace_back(speaker, utterance.id);
    }
    return out;
}

// The pointer is good only until the speaker's utterance is retired.
Utterance* Voices::current(std::uint32_t speaker) {
    auto found = utterances_.find(speaker);
    return found == utterances_.end() ? nullptr : &found->second;
}

nlohmann::json interrupt(std::string_view utterance) {
    return nlohmann::json{{"action", "interrupt"}, {"utterance", json_text(utterance)}};
}

std::optional<std::uint32_t> choose_target(glm::vec3 origin, glm::vec2 facing,
                                           std::span<const Candidate> candidates) {
    constexpr float kRange = 5.0f;
    constexpr float kNoFacing = 0.0001f;
    constexpr float kOverhead = 0.3f;
    constexpr float kFrontCosine = 0.3f;
    const float f = std::hypot(facing.x, facing.y);
    struct Best {
        std::uint32_t id;
        float distance;
        bool front;
    };
    std::optional<Best> best;
    for (const Candidate& c : candidates) {
        const float dx = c.position.x - origin.x;
        const float dy = c.position.y - origin.y;
        const float dz = c.position.z - origin.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A position that is not a number gives a distance that is not finite; it must go here,
        // since it would upset the comparisons below.
        if (!std::isfinite(d) || d > kRange)
            continue;
        const float h = std::sqrt(dx * dx + dz * dz);
        // `facing.y` belongs to the z axis, as height plays no part in the angle. A candidate
        // almost straight above or below counts as in front, which also avoids dividing by an `h`
        // of 0. Otherwise the cosine admits about 72 degrees to either side.
        const bool front =
            f > kNoFacing &&
            (h < kOverhead || (dx * facing.x + dz * facing.y) / (h * f) > kFrontCosine);
        // Being in front outranks distance: one 4 units ahead beats one 1 unit behind. Within the
        // same group the nearer wins, and on a tie the earlier.
        if (!best || (front && !best->front) || (front == best->front && d < best->distance))
            best = Best{c.id, d, front};
    }
    if (!best)
        return std::nullopt;
    return best->id;
}

}  // namespace kovali::chat_state
