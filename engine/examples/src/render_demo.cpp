// Draws the demo scene, saves a screenshot and exits: render_demo [shot.png [width height]].
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include <engine/examples/demo_scene.hpp>

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "render_demo.png";
    std::uint32_t width = 1280;
    std::uint32_t height = 800;
    // A width without a height is ignored and the default size stays.
    if (argc > 3) {
        width = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
        height = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
        // strtoul returns 0 for text that does not start with a number, so such input is turned
        // down here too.
        if (width == 0 || height == 0 || width > 8192 || height > 8192) {
            fmt::print(stderr, "width and height must be 1 to 8192\n");
            // Exit code 2 means a bad size, 1 a failed run.
            return 2;
        }
    }
    auto done = engine::examples::run_demo(path, width, height);
    if (!done) {
        fmt::print(stderr, "render_demo: {}\n", done.error());
        return 1;
    }
    fmt::print("render_demo: wrote {} ({}x{})\n", path, width, height);
    return 0;
}
