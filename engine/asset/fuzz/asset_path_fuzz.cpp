// Asset paths come from documents and from the network: whatever the text, a path that parses
// or resolves names something inside its source's root.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <engine/asset/asset_path.hpp>

namespace {

// Traps on whatever normalising should have dropped or refused; the fuzzer reports the trap as a
// crash.
void check_confined(const engine::asset::AssetPath& path) {
    std::string_view p = path.path();
    if (p.empty() || p.front() == '/' || p.find(':') != std::string_view::npos ||
        p.find('\\') != std::string_view::npos) {
        __builtin_trap();
    }
    std::size_t start = 0;
    // The bound includes p.size() so that a trailing slash is caught: for "a/" the last round
    // starts at 2 and sees an empty part.
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string_view::npos) {
            end = p.size();
        }
        std::string_view part = p.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            __builtin_trap();
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The input is split at the first newline: "a/b.glb\n../c.png" parses "a/b.glb" and resolves
    // "../c.png" against it. Without a newline the document is the whole input and the relative
    // path is empty.
    std::string_view document = text.substr(0, text.find('\n'));
    std::string_view relative =
        document.size() < text.size() ? text.substr(document.size() + 1) : std::string_view{};
    auto parsed = engine::asset::AssetPath::parse(document);
    if (!parsed) {
        return 0;
    }
    check_confined(*parsed);
    auto resolved = parsed->resolve_relative(relative);
    if (resolved) {
        check_confined(*resolved);
        // A relative name must not change the source.
        if (resolved->source() != parsed->source()) {
            __builtin_trap();
        }
    }
    return 0;
}
