/*
 * Loads the animation clips and the default avatars into one library, and ends the process when a
 * needed one fails. load reads and decodes each file and describes it through the caller's line
 * function; its first failure stops it and comes back as text. load_or_exit prints those lines and
 * turns a failure into exit code 2.
 */
#include "kovali/app/preload.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "kovali/animation_data/clip_table.hpp"
#include "kovali/kernel/assets_io.hpp"
#include "kovali/text/debug_form.hpp"

namespace kovali::preload {

namespace {

using animation_data::ClipGroup;

// Clips of these groups may be absent, and load passes over them silently. A file that exists but
// cannot be decoded still fails the load.
bool skippable(ClipGroup group) {
    return group == ClipGroup::Gesture || group == ClipGroup::Weapon ||
           group == ClipGroup::Reaction;
}

std::expected<std::vector<std::uint8_t>, std::string> read(const std::filesystem::path& root,
                                                           const std::string& relative) {
    auto bytes = assets_io::read(root, relative);
    if (!bytes)
        return std::unexpected(relative + ": " + bytes.error().message());
    return std::move(*bytes);
}

}  // namespace

std::expected<avatar::Library, std::string> load(
    const std::filesystem::path& root, const std::function<void(const std::string&)>& line) {
    avatar::Library library;
    for (const auto& entry : animation_data::clip_table) {
        const std::string relative = "animations/" + std::string(entry.name) + ".glb";
        // A vehicle clip may be absent only together with the vehicle catalogue. With the
        // catalogue present, the missing clip goes on to the read below and fails there.
        if (!assets_io::exists(root, relative) &&
            !assets_io::exists(root, std::string(vehicle_catalogue)) &&
            entry.group == ClipGroup::Vehicle)
            continue;
        if (!assets_io::exists(root, relative) && skippable(entry.group))
            continue;
        // The lambda gives reading and decoding one result type, so a single check handles both
        // failures.
        auto clip = [&]() -> std::expected<animation_data::Clip, std::string> {
            const auto bytes = read(root, relative);
            if (!bytes)
                return std::unexpected(bytes.error());
            return animation_data::load_clip_bytes(*bytes, relative);
        }();
        if (!clip)
            return std::unexpected(clip.error());
        line(fmt::format("ANIMATION_READY name={} tracks={} duration={:.3f}",
                         text::debug_form(entry.name), clip->tracks.size(), clip->duration));
        // The clip is moved away here, so the line describing it has to come first. A repeated
        // name replaces the earlier clip.
        library.clips.insert_or_assign(std::string(entry.name), std::move(*clip));
    }
    for (const std::string_view name : animation_data::default_avatars) {
        const std::string relative = "vrms/" + std::string(name) + ".vrm";
        auto avatar = [&]() -> std::expected<animation_data::AvatarData, std::string> {
            const auto bytes = read(root, relative);
            if (!bytes)
                return std::unexpected(bytes.error());
            return animation_data::load_avatar_bytes(*bytes);
        }();
        if (!avatar)
            return std::unexpected(avatar.error());
        // The total over all springs: two springs with 3 and 5 joints are logged as 8.
        std::size_t joints = 0;
        for (const auto& spring : avatar->springs)
            joints += spring.joints.size();
        line(
            fmt::format("AVATAR_DATA name={} humanoid_bones={} spring_groups={} spring_joints={} "
                        "colliders={} hips={:.4f}",
                        name, avatar->humanoid.size(), avatar->springs.size(), joints,
                        avatar->colliders.size(), avatar->hips_height));
        // The two lists grow together, so entry i of paths names the file of avatar i, in the
        // order of default_avatars.
        library.avatars.push_back(std::move(*avatar));
        library.paths.push_back(relative);
    }
    return library;
}

avatar::Library load_or_exit(const std::filesystem::path& root) {
    auto library = load(root, [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
    });
    if (!library) {
        // Flushed by hand because _Exit leaves buffered output unwritten, and before the error so
        // that the lines of what did load come first.
        std::fflush(stdout);
        std::fprintf(stderr, "Animation loading failed: %s\n", library.error().c_str());
        std::fflush(stderr);
        // Nothing else exists yet (no window, no network thread) that would need an orderly end.
        std::_Exit(2);
    }
    return std::move(*library);
}

}  // namespace kovali::preload
