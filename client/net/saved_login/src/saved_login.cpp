/*
 * Keeps one session token per server and name in a small JSON file. `path` decides whether there
 * is a file and where, and both `load` and `save` ask it first, so options that give no path turn
 * them into successful no-ops. `load` reports a file it cannot accept as an error, not as a
 * missing login, so damage is not mistaken for a first start. `save` checks the token before it
 * touches the disk, then replaces the file by a rename.
 */
#include "kovali/network/saved_login.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "siphash.hpp"

namespace login {
namespace {

// Drops every trailing slash, so "abc", "abc/" and "abc//" share one file key.
std::string_view trimmed(std::string_view server) {
    while (server.ends_with('/')) {
        server.remove_suffix(1);
    }
    return server;
}

std::string unreadable(const std::filesystem::path& file) {
    return "Saved login at " + file.string() +
           " cannot be read. Restore its backup, fix file access, or use --fresh-login for a "
           "new account.";
}

std::string os_error(int code) {
    return std::strerror(code);
}

// Writes the whole buffer, flushes it to stable storage and renames it over `target`.
std::expected<void, std::string> write_private(const std::filesystem::path& temporary,
                                               const std::filesystem::path& target,
                                               std::string_view bytes) {
    // O_EXCL fails on an existing name instead of writing into it. Mode 0600 applies from
    // creation, and the rename carries it over to the target.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(os_error(errno));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal interrupted the call before it wrote anything, so the same bytes are tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            // Copied first because `close` may overwrite errno.
            int code = errno;
            ::close(fd);
            return std::unexpected(os_error(code));
        }
        // `write` may accept fewer bytes than asked; the loop goes on from there.
        done += static_cast<std::size_t>(n);
    }
    // Flushing must come before the rename, so that the target name never refers to content that
    // is not yet stored. If the flush fails, the rename is skipped and the old target stays.
    if (::fsync(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        int code = errno;
        ::close(fd);
        return std::unexpected(os_error(code));
    }
    ::close(fd);
    return {};
}

}  // namespace

bool token_format(std::string_view token) {
    if (token.size() != 64) {
        return false;
    }
    for (char c : token) {
        bool digit = c >= '0' && c <= '9';
        bool lower = c >= 'a' && c <= 'f';
        bool upper = c >= 'A' && c <= 'F';
        if (!(digit || lower || upper)) {
            return false;
        }
    }
    return true;
}

std::uint64_t file_key(std::string_view server, std::string_view name) {
    std::vector<std::uint8_t> bytes;
    auto append = [&](std::string_view text) {
        // The 0xFF after each text keeps the boundary in the hash: "ab" with "c" and "a" with "bc"
        // give different bytes. Changing this layout would rename every file, and logins already
        // saved would no longer be found.
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0xFF);
    };
    append(trimmed(server));
    append(name);
    return net::siphash13(0, 0, bytes);
}

std::optional<std::filesystem::path> path(const Place& place) {
    if (place.fresh_login || place.session_given) {
        return std::nullopt;
    }
    std::filesystem::path base;
    if (place.login_dir) {
        base = *place.login_dir;
    } else if (const char* local = std::getenv("LOCALAPPDATA")) {
        base = local;
    } else {
        return std::nullopt;
    }
    // Padding to 16 digits fixes the name's length: key 0x1f gives "000000000000001f.json".
    return base / "kovali/logins" / fmt::format("{:016x}.json", file_key(place.server, place.name));
}

std::expected<std::optional<std::string>, std::string> load(const Place& place) {
    auto file = path(place);
    if (!file) {
        return std::optional<std::string>{};
    }
    std::error_code ec;
    // Only a definite "does not exist" counts as nothing saved. If the check itself fails, `ec` is
    // set and the code goes on to open the file.
    if (!std::filesystem::exists(*file, ec) && !ec) {
        return std::optional<std::string>{};
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        return std::unexpected(unreadable(*file));
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        return std::unexpected(unreadable(*file));
    }
    // nlohmann skips a byte-order mark; the file format has none.
    std::string text = bytes.str();
    if (text.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected(unreadable(*file));
    }
    // With exceptions off, a syntax error or an empty file gives a discarded value.
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::unexpected(unreadable(*file));
    }
    auto token = value.find("sessionToken");
    // The type test must come before `get_ref`, which throws on a value that is not a string.
    if (token == value.end() || !token->is_string() ||
        !token_format(token->get_ref<const std::string&>())) {
        return std::unexpected(unreadable(*file));
    }
    return std::optional<std::string>(token->get<std::string>());
}

std::expected<void, std::string> save(const Place& place, std::string_view token) {
    auto file = path(place);
    if (!file) {
        return {};
    }
    if (!token_format(token)) {
        return std::unexpected(std::string("the session token is not 64 hexadecimal digits"));
    }
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    if (ec) {
        return std::unexpected(ec.message());
    }
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives a negative count, which becomes 0 here.
    auto nanos = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
    auto temporary =
        file->parent_path() /
        fmt::format("{:016x}.{}-{}.tmp", file_key(place.server, place.name), ::getpid(), nanos);
    nlohmann::json object = {{"sessionToken", std::string(token)}};
    return write_private(temporary, *file, object.dump());
}

}  // namespace login
