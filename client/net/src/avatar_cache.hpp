#pragma once

// The per-origin cache of custom avatar files: a file is used only when its bytes hash to its
// name and pass the avatar contract; otherwise it is fetched from the origin, checked and
// stored, making room among the older files first.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "http_client.hpp"
#include "kovali/avatar_contract/contract.hpp"
#include "rt.hpp"

namespace portal_client {

// The largest avatar file read from the cache or downloaded.
inline constexpr std::size_t kAvatarLimit = 33'554'432;
// Files with the extension "vrm" left in a folder before a new one is written.
inline constexpr std::size_t kAvatarsKept = 15;

// The bytes must hash to `expected` and pass the avatar contract.
std::expected<kovali::avatar_contract::Metadata, std::string> check_avatar(
    std::string_view expected, std::span<const std::uint8_t> bytes);

// The whole file, refused ("Oversized avatar cache") past kAvatarLimit bytes. Blocking.
std::expected<http::Bytes, std::error_code> read_cached_avatar(const std::filesystem::path& file);

// Checks the bytes, prunes the folder of `target` down to kAvatarsKept files (sparing the
// avatars named in `spared`) and writes the bytes atomically to `target`. Blocking.
std::expected<void, std::string> store_avatar(const std::string& id,
                                              std::span<const std::uint8_t> bytes,
                                              const std::filesystem::path& target,
                                              const std::set<std::string>& spared);

// One step of walking a folder: the next entry, the error of an entry that could not be read, or
// none once the walk is over.
using ListingStep = std::optional<std::expected<std::filesystem::path, std::error_code>>;

// The files with the extension "vrm" that a walk lists, and which of them to delete, oldest
// first, so that kAvatarsKept remain; those named in `spared` are never deleted. An entry that
// cannot be read is skipped and the walk goes on.
struct PruneList {
    std::size_t avatars = 0;
    std::vector<std::filesystem::path> oldest_first;
};
PruneList avatars_to_prune(const std::function<ListingStep()>& next,
                           const std::set<std::string>& spared);

struct AvatarFetch {
    const http::Client& client;  // carries the connection's bearer token
    rt::BlockingPool& pool;
    std::string origin;
    std::string id;
    std::set<std::string> spared;  // ids the session holds on to: never pruned
};

// The path of a checked cache file of the avatar, downloading it when no sound copy is cached.
boost::asio::awaitable<std::expected<std::filesystem::path, std::string>> avatar(AvatarFetch fetch);

}  // namespace portal_client
