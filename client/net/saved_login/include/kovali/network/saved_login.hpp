#pragma once

// Saved test logins: one small file per game server and player name, so that the next start
// resumes the same test account.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace login {

// The options of the start-up configuration that locate the login file.
struct Place {
    std::string server;                              // --server
    std::string name;                                // --name
    std::optional<std::filesystem::path> login_dir;  // --login-dir
    bool session_given = false;                      // --session
    bool fresh_login = false;                        // --fresh-login
};

// The file key: SipHash-1-3 (key of 16 zero bytes) over server (trailing "/" removed), 0xFF,
// name, 0xFF.
std::uint64_t file_key(std::string_view server, std::string_view name);

// base / "kovali/logins" / key + ".json", or nothing with --fresh-login, --session, or neither
// --login-dir nor LOCALAPPDATA.
std::optional<std::filesystem::path> path(const Place& place);

// The saved token (64 hex digits, either case), nothing when no file is saved, or the text
// that tells the player how to recover.
std::expected<std::optional<std::string>, std::string> load(const Place& place);

// Writes {"sessionToken":...} through a private temporary file renamed over the target. A token
// that `load` would refuse is not written, so it cannot lock every later start.
std::expected<void, std::string> save(const Place& place, std::string_view token);

// Exactly 64 ASCII hexadecimal digits, upper or lower case.
bool token_format(std::string_view token);

}  // namespace login
