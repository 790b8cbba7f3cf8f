/*
 * Finds custom avatars named in server messages and prepares each one in the background.
 * discover_avatars passes ids to AvatarQueue::queue, which spawns one task per new id; the task
 * waits for a permit, has portal_client::avatar supply a checked file, and loads it on the
 * blocking pool. The tasks share the client, origin, permits and delivery callback through a
 * shared_ptr, so they do not depend on the queue object for them. The outcome, avatar or error
 * text, is both delivered and returned.
 */
#include "avatar_queue.hpp"

#include <cmath>
#include <cstdio>
#include <exception>

#include <fmt/core.h>

#include "avatar_cache.hpp"
#include "kovali/companion/profile.hpp"
#include "kovali/portal/digest.hpp"

namespace kovali::network {

namespace asio = boost::asio;

AvatarResult validated_avatar(std::string id, animation_data::AvatarData data,
                              muse::FaceSpec face) {
    const float h = data.hips_height;
    // NaN would pass both comparisons, hence the isfinite test; 0.1 and 10 themselves are
    // accepted.
    if (!std::isfinite(h) || h < 0.1f || h > 10.0f) {
        return std::unexpected("Avatar hips must stand above its origin");
    }
    // Printed before id and data are moved from below; the flush brings the line out at once even
    // when stdout is a pipe.
    fmt::print("CUSTOM_AVATAR_VALIDATED hash={} bones={} spring_groups={}\n", id,
               data.humanoid.size(), data.springs.size());
    std::fflush(stdout);
    return std::make_shared<const CustomAvatar>(
        CustomAvatar{std::move(id), std::move(data), std::move(face)});
}

asio::awaitable<AvatarResult> load_custom_avatar(rt::BlockingPool& pool, std::filesystem::path path,
                                                 std::string id) {
    // The job captures plain pointers into this frame, which outlives the awaited job.
    const std::filesystem::path* file = &path;
    const std::string* avatar_id = &id;
    // Reading and parsing block, so the whole chain runs as one pool job, and the first step that
    // fails supplies the error text.
    auto load = [file, avatar_id]() -> AvatarResult {
        auto bytes = portal_client::read_cached_avatar(*file);
        if (!bytes) {
            return std::unexpected(bytes.error().message());
        }
        auto data = animation_data::load_avatar_bytes(*bytes);
        if (!data) {
            return std::unexpected(data.error());
        }
        // The face from the very bytes the avatar data came from.
        return validated_avatar(*avatar_id, std::move(*data), muse::face_spec_bytes(*bytes));
    };
    AvatarResult result;
    try {
        // An exception thrown by the job surfaces at this await and becomes an ordinary error, so
        // callers have one kind of failure to handle.
        result = co_await pool.run(std::move(load));
    } catch (const std::exception&) {
        co_return std::unexpected("Avatar preparation failed");
    }
    co_return result;
}

void discover_avatars(const protocol::ServerMessage& message, AvatarQueue& queue) {
    if (!message.payload) {
        return;
    }
    if (const auto* speech = std::get_if<protocol::NpcSpeechEvent>(&*message.payload)) {
        if (speech->stage != "muse_profile") {
            return;
        }
        // A profile that does not parse or has no portrait is passed over silently.
        if (auto profile = muse::Profile::parse(speech->text); profile && profile->portrait_asset) {
            queue.queue(*profile->portrait_asset);
        }
        return;
    }
    const auto* update = std::get_if<protocol::WorldUpdate>(&*message.payload);
    if (!update) {
        return;
    }
    for (const auto& entity : update->entities) {
        if (!entity.render) {
            continue;
        }
        // Updates may name the same avatar again and again; queue drops the repeats.
        if (auto id = portal_client::avatar_hash(entity.render->asset_id)) {
            queue.queue(*id);
        }
    }
}

AvatarQueue::AvatarQueue(asio::any_io_executor executor, http::Client client, std::string origin,
                         rt::BlockingPool& pool, Deliver deliver)
    : shared_(std::make_shared<Shared>(Shared{std::move(client), std::move(origin), pool,
                                              rt::Semaphore(executor, 2), std::move(deliver)})),
      tasks_(executor) {}

void AvatarQueue::queue(std::string_view id) {
    // Ids stay in the set after their task ends, so a failed avatar is not tried again by naming
    // it once more, and finished ones still count towards the cap.
    if (!portal_client::valid_hash(id) || ids_.contains(std::string(id)) ||
        ids_.size() >= kAvatarIdsPerConnection) {
        return;
    }
    // Inserted before the copy below, so a task's spared set holds its own id and those queued
    // earlier: the third task gets three ids. It is a copy because ids_ can grow while the task
    // runs.
    ids_.emplace(id);
    tasks_.spawn(task(shared_, std::string(id), ids_));
}

asio::awaitable<AvatarResult> AvatarQueue::task(std::shared_ptr<Shared> shared, std::string id,
                                                std::set<std::string> spared) {
    AvatarResult result = co_await attempt(shared, std::move(id), std::move(spared));
    // The callback may be empty; the result then goes only to the task set. The copy is needed
    // because the result is also returned.
    if (shared->deliver) {
        // Named locals: g++ 12 destroys temporaries of a co_await expression twice.
        AvatarResult copy = result;
        auto delivery = shared->deliver(std::move(copy));
        co_await std::move(delivery);
    }
    co_return result;
}

asio::awaitable<AvatarResult> AvatarQueue::attempt(std::shared_ptr<Shared> shared, std::string id,
                                                   std::set<std::string> spared) {
    // Held until the load is done, not just the download, so at most two avatars are being fetched
    // or parsed at a time.
    auto permit = co_await shared->permits.acquire();
    if (!permit) {
        co_return std::unexpected("Avatar queue closed");
    }
    // A named local: g++ 12 destroys temporaries of a co_await expression twice.
    portal_client::AvatarFetch fetch{shared->client, shared->pool, shared->origin, id,
                                     std::move(spared)};
    // fetch received a copy of id, since the load below needs it as well.
    auto path = co_await portal_client::avatar(std::move(fetch));
    if (!path) {
        co_return std::unexpected(path.error());
    }
    // A named local: g++ 12 destroys temporaries of a co_await expression twice.
    auto load = load_custom_avatar(shared->pool, std::move(*path), std::move(id));
    co_return co_await std::move(load);
}

}  // namespace kovali::network
