/*
 * Answers the radio's catalogue and audio requests from a folder on disk, with faults a script can
 * switch on. A path is matched first, then the file is read whole into memory, and the asked range
 * is cut out of it. Faults that change the status or skip ranges act before the cut; the others
 * bend the body or its Content-Range header afterwards.
 */
#include "music.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace devserver {
namespace {

// Only 64 lowercase hex digits pass, so a name with a slash or a dot is never joined to the
// folder's path.
bool hash_name(std::string_view name) {
    return name.size() == 64 && std::ranges::all_of(name, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::optional<std::string> read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream body;
    // An empty file yields an empty string here, which callers can still tell from a file that did
    // not open.
    body << in.rdbuf();
    return body.str();
}

MusicReply not_found() {
    return MusicReply{404, "application/json", std::nullopt, R"({"error":"not found"})"};
}

// "bytes=A-B" (B may be left out); none for any other form.
std::optional<std::pair<std::size_t, std::size_t>> asked_range(std::string_view range,
                                                               std::size_t size) {
    constexpr std::string_view prefix = "bytes=";
    if (!range.starts_with(prefix)) {
        return std::nullopt;
    }
    range.remove_prefix(prefix.size());
    const auto dash = range.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t first = 0;
    // Both ends are inclusive. With 1000 bytes, "bytes=200-" gives 200 to 999 and "bytes=0-4999"
    // is cut to 0 to 999.
    std::size_t last = size == 0 ? 0 : size - 1;
    const std::string_view a = range.substr(0, dash);
    const std::string_view b = range.substr(dash + 1);
    // An empty first number, as in "bytes=-500", would pass the pointer comparison alone, so it
    // needs its own test.
    if (std::from_chars(a.data(), a.data() + a.size(), first).ptr != a.data() + a.size() ||
        a.empty()) {
        return std::nullopt;
    }
    if (!b.empty()) {
        std::uint64_t asked = 0;
        auto [at, error] = std::from_chars(b.data(), b.data() + b.size(), asked);
        // An end too large for 64 bits still has its digits consumed; it is accepted and the range
        // runs to the last byte.
        if (at != b.data() + b.size() ||
            (error != std::errc() && error != std::errc::result_out_of_range)) {
            return std::nullopt;
        }
        if (error == std::errc() && asked < last) {
            last = static_cast<std::size_t>(asked);
        }
    }
    // For an empty file this holds for every start, so the reply is 416.
    if (first >= size || first > last) {
        return std::nullopt;
    }
    return std::pair{first, last};
}

}  // namespace

std::optional<MusicReply> music_reply(const std::filesystem::path& folder,
                                      const MusicFaults& faults, std::string_view path,
                                      std::string_view range) {
    if (path == "/music/catalog") {
        if (faults.catalog_status != 0) {
            return MusicReply{faults.catalog_status, "application/json", std::nullopt,
                              R"({"error":"scripted"})"};
        }
        auto body = folder.empty() ? std::nullopt : read_whole(folder / "catalog.json");
        if (!body) {
            return not_found();
        }
        return MusicReply{200, "application/json", std::nullopt, std::move(*body)};
    }
    constexpr std::string_view audio = "/music/audio/";
    if (!path.starts_with(audio)) {
        return std::nullopt;
    }
    const std::string_view name = path.substr(audio.size());
    auto file =
        folder.empty() || !hash_name(name) ? std::nullopt : read_whole(folder / std::string(name));
    if (!file) {
        return not_found();
    }
    if (faults.whole_file) {
        return MusicReply{200, "audio/mpeg", std::nullopt, std::move(*file)};
    }
    auto asked = asked_range(range, file->size());
    if (!asked) {
        return MusicReply{416, "audio/mpeg", "bytes */" + std::to_string(file->size()), ""};
    }
    auto [first, last] = *asked;
    std::string body = file->substr(first, last - first + 1);
    // Only the header moves: bytes 200 to 299 are sent but announced as 201 to 300.
    const std::size_t announced = faults.shifted ? first + 1 : first;
    if (faults.short_body) {
        // The header keeps the full range, so 100 announced bytes arrive as 50.
        body.resize(body.size() / 2);
    }
    MusicReply reply{206, "audio/mpeg", std::nullopt, std::move(body)};
    if (!faults.no_content_range) {
        reply.content_range = "bytes " + std::to_string(announced) + "-" +
                              std::to_string(last + (faults.shifted ? 1 : 0)) + "/" +
                              (faults.total.empty() ? std::to_string(file->size()) : faults.total);
    }
    return reply;
}

}  // namespace devserver
