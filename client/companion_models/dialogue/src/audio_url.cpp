/*
 * Lets a path through only if it is one of two fixed folders plus a strict clip name, then puts it
 * in place of the parsed origin's own path. The path is tested first, so the origin is parsed only
 * for an acceptable one.
 */
#include "kovali/companion/audio_url.hpp"

#include <array>
#include <cctype>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace kovali::dialogue {
namespace {

constexpr std::array<std::string_view, 2> kFolders{"/public/audio/", "/api/muse/audio/"};

bool audio_path(std::string_view path) {
    for (std::string_view folder : kFolders) {
        if (!path.starts_with(folder)) {
            continue;
        }
        std::string_view name = path.substr(folder.size());
        // 36 characters plus the 4 of ".wav" make 40; a slash or dot among the 36 then fails the
        // test below.
        if (name.size() != 40 || !name.ends_with(".wav")) {
            return false;
        }
        for (char c : name.substr(0, 36)) {
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '-')) {
                return false;
            }
        }
        return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> audio_url(std::string_view origin, std::string_view path) {
    if (!audio_path(path)) {
        return std::nullopt;
    }
    auto parsed = boost::urls::parse_uri(origin);
    if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https") ||
        parsed->encoded_host().empty()) {
        return std::nullopt;
    }
    // An owning copy that can be edited, since the parse result only views origin's characters.
    boost::urls::url url(*parsed);
    url.remove_query();
    url.remove_fragment();
    url.set_encoded_path(path);
    return std::string(url.buffer());
}

}  // namespace kovali::dialogue
