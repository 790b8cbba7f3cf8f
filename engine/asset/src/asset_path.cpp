/*
 * Splits the text of an asset path into source, path and label and rebuilds the path part by part.
 * Both ways in, parse for text on its own and resolve_relative for text inside a document, refuse
 * absolute text first and then leave the check for climbing out to normalise. That check works on
 * the text alone and does not look at the disk. The server finds live handles by the text
 * to_string gives, so two spellings of one path must come out the same here.
 */
#include <engine/asset/asset_path.hpp>

#include <algorithm>
#include <cctype>
#include <vector>

#include <fmt/format.h>

namespace engine::asset {
namespace {

constexpr std::string_view scheme_mark = "://";

bool is_absolute(std::string_view path) {
    if (path.starts_with('/') || path.starts_with('\\')) {
        return true;
    }
    // A drive ("C:") or any other colon would change meaning on Windows.
    return path.find(':') != std::string_view::npos;
}

// Joins the parts, dropping "." and empty parts and applying "..". Backslashes count as
// separators so that a Windows reading of the path is confined too.
std::expected<std::string, std::string> normalise(std::string_view folder, std::string_view path,
                                                  std::string_view whole) {
    // The folder's parts go in first, so ".." in the path can use them up but not go further.
    // Folder "models/ship" with "../tex/./a.png" gives [models, ship], then [models], then
    // [models, tex, a.png].
    std::vector<std::string> parts;
    auto add = [&](std::string_view text) -> bool {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find_first_of("/\\", start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            std::string_view part = text.substr(start, end - start);
            if (part == "..") {
                // Checked at each step, not on the final result: "../a" is refused from the root
                // even if a later part would lead back in.
                if (parts.empty()) {
                    return false;
                }
                parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.emplace_back(part);
            }
            start = end + 1;
        }
        return true;
    };
    if (!add(folder) || !add(path)) {
        return std::unexpected(
            fmt::format("asset path \"{}\" leaves the root of its source", whole));
    }
    // Reached by text such as "", "." or "a/..", which stays inside the root but leaves nothing to
    // open.
    if (parts.empty()) {
        return std::unexpected(fmt::format("asset path \"{}\" names no file", whole));
    }
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) {
            out += '/';
        }
        out += part;
    }
    return out;
}

}  // namespace

std::expected<AssetPath, std::string> AssetPath::parse(std::string_view text) {
    AssetPath out;
    std::string_view rest = text;
    if (auto mark = rest.find(scheme_mark); mark != std::string_view::npos) {
        out.source_ = std::string(rest.substr(0, mark));
        rest.remove_prefix(mark + scheme_mark.size());
        if (out.source_.empty()) {
            return std::unexpected(fmt::format("asset path \"{}\" has an empty source", text));
        }
    }
    // The label starts at the first '#' and may itself hold further ones. An empty label, as in
    // "a.glb#", counts as none.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        out.label_ = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    // Must come before normalise, which drops empty parts and would quietly turn "/etc/x" into
    // "etc/x".
    if (is_absolute(rest)) {
        return std::unexpected(fmt::format("asset path \"{}\" is absolute", text));
    }
    auto path = normalise({}, rest, text);
    if (!path) {
        return std::unexpected(path.error());
    }
    out.path_ = std::move(*path);
    return out;
}

AssetPath AssetPath::without_label() const {
    AssetPath out = *this;
    out.label_.clear();
    return out;
}

AssetPath AssetPath::with_label(std::string label) const {
    AssetPath out = *this;
    out.label_ = std::move(label);
    return out;
}

std::string AssetPath::extension() const {
    // Only the file name is searched, so the dot in "v1.2/readme" gives no extension. "a.tar.GZ"
    // gives "gz".
    auto slash = path_.rfind('/');
    std::string_view name = slash == std::string::npos ? std::string_view(path_)
                                                       : std::string_view(path_).substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    std::string ext(name.substr(dot + 1));
    std::ranges::transform(ext, ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::expected<AssetPath, std::string> AssetPath::resolve_relative(std::string_view relative) const {
    // The label is still attached here, so a colon in it is refused too, unlike in parse.
    if (relative.find(scheme_mark) != std::string_view::npos || is_absolute(relative)) {
        return std::unexpected(
            fmt::format("\"{}\" named in \"{}\" is not a relative path", relative, to_string()));
    }
    std::string_view label;
    if (auto hash = relative.find('#'); hash != std::string_view::npos) {
        label = relative.substr(hash + 1);
        relative = relative.substr(0, hash);
    }
    // The document's own name is cut off: from "models/ship.glb", "hull.png" becomes
    // "models/hull.png". A document at the root has an empty folder.
    auto slash = path_.rfind('/');
    std::string_view folder =
        slash == std::string::npos ? std::string_view{} : std::string_view(path_).substr(0, slash);
    auto path = normalise(folder, relative, relative);
    if (!path) {
        return std::unexpected(path.error());
    }
    AssetPath out;
    out.source_ = source_;
    out.path_ = std::move(*path);
    out.label_ = std::string(label);
    return out;
}

std::string AssetPath::to_string() const {
    std::string out;
    if (!source_.empty()) {
        out = source_ + std::string(scheme_mark);
    }
    out += path_;
    if (!label_.empty()) {
        out += '#';
        out += label_;
    }
    return out;
}

}  // namespace engine::asset
