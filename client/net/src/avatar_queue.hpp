#pragma once

// The custom avatars of one connection: each id is queued at most once and at most 40 ids in
// all; two avatar tasks at a time fetch the file through the cache and parse it on the
// blocking pool. Dropping the queue aborts its tasks.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "http_client.hpp"
#include "kovali/network/custom_avatar.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "rt.hpp"

namespace kovali::network {

inline constexpr std::size_t kAvatarIdsPerConnection = 40;

using AvatarResult = std::expected<std::shared_ptr<const CustomAvatar>, std::string>;

// The avatar, or "Avatar hips must stand above its origin"; prints the validated line.
AvatarResult validated_avatar(std::string id, animation_data::AvatarData data, muse::FaceSpec face);

// Reads the cached avatar file at path on the blocking pool: its avatar data and face, then
// the validation above. A blocking step that fails gives "Avatar preparation failed".
boost::asio::awaitable<AvatarResult> load_custom_avatar(rt::BlockingPool& pool,
                                                        std::filesystem::path path, std::string id);

class AvatarQueue;

// Queues the avatar of every entity of a world update whose render names a portal avatar, and
// the portrait avatar of a companion profile ("muse_profile" speech) that reads as usable.
void discover_avatars(const protocol::ServerMessage& message, AvatarQueue& queue);

class AvatarQueue {
  public:
    // Told of each finished task before its result is kept in `results`.
    using Deliver = std::function<boost::asio::awaitable<void>(AvatarResult)>;

    AvatarQueue(boost::asio::any_io_executor executor, http::Client client, std::string origin,
                rt::BlockingPool& pool, Deliver deliver = {});

    // Starts a task for a valid id not queued before, while fewer than 40 ids are queued.
    void queue(std::string_view id);

    std::size_t queued() const { return ids_.size(); }
    // Finished tasks, in completion order.
    rt::TaskSet<AvatarResult>& results() { return tasks_; }

  private:
    struct Shared {
        http::Client client;
        std::string origin;
        rt::BlockingPool& pool;
        rt::Semaphore permits;
        Deliver deliver;
    };
    static boost::asio::awaitable<AvatarResult> attempt(std::shared_ptr<Shared> shared,
                                                        std::string id,
                                                        std::set<std::string> spared);
    static boost::asio::awaitable<AvatarResult> task(std::shared_ptr<Shared> shared, std::string id,
                                                     std::set<std::string> spared);

    std::shared_ptr<Shared> shared_;
    std::set<std::string> ids_;
    rt::TaskSet<AvatarResult> tasks_;
};

}  // namespace kovali::network
