#include "avatar_cache.hpp"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <limits>
#include <vector>

#include "kovali/platform/atomic_write.hpp"
#include "kovali/portal/digest.hpp"
#include "kovali/portal/origin_folders.hpp"

namespace portal_client {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

constexpr const char* kIntegrityFailed = "Avatar integrity check failed";
constexpr const char* kCacheUnavailable = "Avatar cache unavailable";
constexpr const char* kCleanupFailed = "Avatar cache cleanup failed";
constexpr const char* kWriteFailed = "Avatar cache write failed";

// Walks a folder. After an entry the listing could not read the listing ends, so it is opened
// again and the entries already seen are passed over; a folder that keeps failing is given up
// after a few such openings.
class FolderWalk {
  public:
    explicit FolderWalk(fs::path folder) : folder_(std::move(folder)) {
        std::error_code ec;
        it_ = fs::directory_iterator(folder_, ec);
        opened_ = !ec;
    }
    bool opened() const { return opened_; }

    ListingStep next() {
        if (failure_) {
            const std::error_code failure = *failure_;
            failure_.reset();
            relist();
            return std::unexpected(failure);
        }
        while (it_ != fs::directory_iterator()) {
            fs::path path = it_->path();
            std::error_code ec;
            it_.increment(ec);
            if (ec) {
                failure_ = ec;
            }
            if (seen_.insert(path.filename()).second) {
                return path;
            }
            if (failure_) {
                return next();
            }
        }
        return std::nullopt;
    }

  private:
    static constexpr int kRelistings = 4;

    void relist() {
        if (relistings_ == kRelistings) {
            return;
        }
        ++relistings_;
        std::error_code ec;
        it_ = fs::directory_iterator(folder_, ec);
        if (ec) {
            it_ = fs::directory_iterator();
        }
    }

    fs::path folder_;
    fs::directory_iterator it_;
    bool opened_ = false;
    std::set<fs::path> seen_;
    std::optional<std::error_code> failure_;
    int relistings_ = 0;
};

// Deletes the oldest files with the extension "vrm" while 16 or more are there; the avatars
// of `spared` stay whatever their age.
std::expected<void, std::string> prune(const fs::path& folder,
                                       const std::set<std::string>& spared) {
    FolderWalk walk(folder);
    if (!walk.opened()) {
        return std::unexpected(kCacheUnavailable);
    }
    PruneList list = avatars_to_prune([&walk] { return walk.next(); }, spared);
    for (const fs::path& file : list.oldest_first) {
        std::error_code ec;
        if (!fs::remove(file, ec) || ec) {
            return std::unexpected(kCleanupFailed);
        }
    }
    return {};
}

// A cached copy that hashes to its name and passes the contract; it is then marked as just
// used, so that pruning keeps it over files nobody asked for lately.
bool sound_cached_copy(const fs::path& path, const std::string& id) {
    auto bytes = read_cached_avatar(path);
    if (!bytes || !check_avatar(id, *bytes)) {
        return false;
    }
    std::error_code ec;
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    return true;
}

}  // namespace

PruneList avatars_to_prune(const std::function<ListingStep()>& next,
                           const std::set<std::string>& spared) {
    struct Listed {
        fs::path path;
        std::optional<fs::file_time_type> modified;  // none: sorts first
    };
    std::vector<Listed> files;
    PruneList list;
    for (ListingStep step = next(); step; step = next()) {
        if (!*step) {
            continue;  // an entry that cannot be read is skipped
        }
        const fs::path& path = **step;
        if (path.extension() != ".vrm") {
            continue;
        }
        ++list.avatars;
        if (spared.contains(path.stem().string())) {
            continue;
        }
        std::error_code time_ec;
        auto modified = fs::last_write_time(path, time_ec);
        files.push_back({path, time_ec ? std::nullopt : std::optional(modified)});
    }
    std::stable_sort(files.begin(), files.end(), [](const Listed& a, const Listed& b) {
        return !a.modified ? b.modified.has_value() : b.modified && *a.modified < *b.modified;
    });
    std::size_t left = list.avatars;
    for (Listed& file : files) {
        if (left < kAvatarsKept + 1) {
            break;
        }
        list.oldest_first.push_back(std::move(file.path));
        --left;
    }
    return list;
}

std::expected<kovali::avatar_contract::Metadata, std::string> check_avatar(
    std::string_view expected, std::span<const std::uint8_t> bytes) {
    if (!valid_hash(expected)) {
        return std::unexpected(kIntegrityFailed);
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (hash_bytes(text) != expected) {
        return std::unexpected(kIntegrityFailed);
    }
    return kovali::avatar_contract::validate(bytes);
}

std::expected<http::Bytes, std::error_code> read_cached_avatar(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) {
        return std::unexpected(ec);
    }
    const auto oversized = std::make_error_code(std::errc::file_too_large);
    if (size > kAvatarLimit) {
        return std::unexpected(oversized);
    }
    // One byte more than the file holds (the limit at most) is asked for, so a file that grew
    // meanwhile is noticed: past the limit it is refused.
    http::Bytes bytes(static_cast<std::size_t>(size) + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        return std::unexpected(std::make_error_code(std::errc::io_error));
    }
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > kAvatarLimit) {
        return std::unexpected(oversized);
    }
    if (got == bytes.size()) {
        // Grown since its size was taken but still within the limit: read the rest.
        bytes.resize(kAvatarLimit + 1);
        in.read(reinterpret_cast<char*>(bytes.data() + got),
                static_cast<std::streamsize>(bytes.size() - got));
        if (in.bad()) {
            return std::unexpected(std::make_error_code(std::errc::io_error));
        }
        const std::size_t total = got + static_cast<std::size_t>(in.gcount());
        if (total > kAvatarLimit) {
            return std::unexpected(oversized);
        }
        bytes.resize(total);
        return bytes;
    }
    bytes.resize(got);
    return bytes;
}

std::expected<void, std::string> store_avatar(const std::string& id,
                                              std::span<const std::uint8_t> bytes,
                                              const fs::path& target,
                                              const std::set<std::string>& spared) {
    if (auto checked = check_avatar(id, bytes); !checked) {
        return std::unexpected(checked.error());
    }
    const fs::path folder = target.parent_path();
    if (!prepare_cache(folder)) {
        return std::unexpected(kCacheUnavailable);
    }
    if (auto pruned = prune(folder, spared); !pruned) {
        return pruned;
    }
    fs::path temporary = target;
    temporary.replace_extension(std::to_string(::getpid()) + ".tmp");
    // A leftover temporary file of this process is not overwritten: the write fails.
    if (!kovali::platform::write_atomically(target, temporary, bytes,
                                            kovali::platform::Leftover::refuse)) {
        return std::unexpected(kWriteFailed);
    }
    return {};
}

asio::awaitable<std::expected<fs::path, std::string>> avatar(AvatarFetch fetch) {
    if (!valid_hash(fetch.id)) {
        co_return std::unexpected("Invalid avatar ID");
    }
    auto folder = cache_root_for_origin(fetch.origin);
    if (!folder) {
        co_return std::unexpected(kCacheUnavailable);
    }
    const fs::path target = *folder / (fetch.id + ".vrm");

    // Jobs capture plain pointers into this frame, which outlives every awaited job.
    const fs::path* target_ptr = &target;
    const std::string* id_ptr = &fetch.id;
    auto look = [target_ptr, id_ptr] {
        if (sound_cached_copy(*target_ptr, *id_ptr)) {
            return true;
        }
        std::error_code ignored;
        fs::remove(*target_ptr, ignored);
        return false;
    };
    bool cached = false;
    try {
        cached = co_await fetch.pool.run(std::move(look));
    } catch (const std::exception&) {
        co_return std::unexpected("Avatar check failed");
    }
    if (cached) {
        co_return target;
    }

    http::Request request;
    request.url = fetch.origin + "/api/avatars/content/" + fetch.id + ".vrm";
    auto response = co_await fetch.client.send(std::move(request));
    if (!response) {
        co_return std::unexpected("Avatar service unavailable");
    }
    // Only a success status carries the avatar; a redirect is not followed.
    if (response->status() < 200 || response->status() > 299) {
        co_return std::unexpected("Avatar unavailable");
    }
    // Only the bytes received count; a declared length is not consulted.
    std::size_t received = 0;
    // Named, not a temporary of the co_await: g++ 12 destroys those twice.
    http::Admission admit = [&received](std::size_t n) {
        received += n;
        return received <= kAvatarLimit;
    };
    auto body = co_await http::read_budgeted(
        std::move(*response), std::numeric_limits<std::size_t>::max(), std::move(admit));
    if (!body) {
        co_return std::unexpected(body.error().kind == net::ErrorKind::overflow
                                      ? "Avatar exceeds download limit"
                                      : "Avatar download interrupted");
    }

    const http::Bytes* bytes_ptr = &*body;
    const std::set<std::string>* spared_ptr = &fetch.spared;
    auto store = [id_ptr, bytes_ptr, target_ptr, spared_ptr] {
        return store_avatar(*id_ptr, *bytes_ptr, *target_ptr, *spared_ptr);
    };
    std::expected<void, std::string> stored;
    try {
        stored = co_await fetch.pool.run(std::move(store));
    } catch (const std::exception&) {
        co_return std::unexpected("Avatar preparation failed");
    }
    if (!stored) {
        co_return std::unexpected(stored.error());
    }
    co_return target;
}

}  // namespace portal_client
