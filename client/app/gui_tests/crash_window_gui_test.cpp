// The error window on a real X display (Xvfb in the test run): it shows the report, and a key
// press sent through the X server closes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kovali/app/crash_window.hpp"

namespace kovali::crash_window {
namespace {

// Returns what the shell command printed, without trailing line breaks and spaces, so a window id
// can go straight into the next command. The result is empty both when the command cannot be
// started and when it prints nothing; the exit status is not reported.
std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
    // Does no range check, so callers must compare the size first.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Reads an X window dump of a 24-bit TrueColor visual with 32 bits per pixel.
Image read_xwd(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // The header consists of 32-bit big-endian words, and the index counts words, not bytes. A
    // word beyond the end reads as 0, so an absent file gives 0 bits per pixel and ends as an
    // empty image.
    const auto field = [&](std::size_t index) -> std::uint32_t {
        if (bytes.size() < (index + 1) * 4)
            return 0;
        const unsigned char* p = &bytes[index * 4];
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | p[3];
    };
    const std::uint32_t header_size = field(0);
    const std::uint32_t byte_order = field(7);
    const std::uint32_t bits_per_pixel = field(11);
    const std::uint32_t bytes_per_line = field(12);
    const std::uint32_t colours = field(19);
    Image image;
    image.width = static_cast<int>(field(4));
    image.height = static_cast<int>(field(5));
    // The colour table, 12 bytes per entry, lies between the header and the pixels.
    const std::size_t data = header_size + colours * 12;
    if (bits_per_pixel != 32 || bytes.size() < data + bytes_per_line * field(5))
        return {};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Rows are stepped by the stored line length, which may include padding after the last
            // pixel.
            const unsigned char* p = &bytes[data + y * bytes_per_line + x * 4];
            // Byte order 0 means the lowest byte comes first: 93 3A 10 00 becomes 0x103A93.
            const std::uint32_t value =
                byte_order == 0 ? (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) |
                                      (std::uint32_t{p[1]} << 8) | p[0]
                                : (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                      (std::uint32_t{p[2]} << 8) | p[3];
            image.pixels.push_back(value & 0xFFFFFF);
        }
    }
    return image;
}

// Allows each channel to be off by one: 0x113A92 is near 0x103A93, but 0x123A93 is not.
bool near(std::uint32_t got, std::uint32_t want) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > 1)
            return false;
    }
    return true;
}

TEST(CrashWindowOnScreen, ShowsTheReportAndClosesOnEscape) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (Xvfb)";
    // Set before the second thread starts and before show() brings up the window.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const std::string shot = "crash_window.xwd";
    // Removes an earlier picture, so that a failed capture cannot be mistaken for a new one.
    std::remove(shot.c_str());

    std::string window;
    // show() blocks until the window is closed, so a second thread has to play the user. It writes
    // the window id, which is read here only after the join.
    std::thread user([&] {
        window =
            run("timeout 20 xdotool search --sync --name '^Kovali [|] Error report$' | head -1");
        if (window.empty())
            return;
        // A few frames for the first present.
        run("sleep 0.5");
        run("xwd -silent -id " + window + " -out " + shot);
        // The semicolon lets Escape be sent even when setting the focus fails.
        run("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool key --window " +
            window + " Escape");
    });
    const auto report = CrashReport::make(ErrorKind::DeviceLost, "wgpu: device lost");
    const auto shown = show(report, std::filesystem::path("/tmp/report.json"));
    // Must come before the first ASSERT, which returns from the test on failure and would destroy
    // a joinable thread.
    user.join();
    ASSERT_TRUE(shown.has_value()) << shown.error();
    ASSERT_FALSE(window.empty()) << "the window never appeared";

    const Image image = read_xwd(shot);
    // An unreadable dump has width 0 and stops the test here, before at() indexes an empty vector.
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    EXPECT_TRUE(near(image.at(5, 5), background));
    EXPECT_TRUE(near(image.at(955, 635), background));
    EXPECT_TRUE(near(image.at(50, 562), button_face));
    EXPECT_TRUE(near(image.at(287, 607), button_face));
    // What the screen draws, pixel for pixel, is what draw() made.
    const FrameBuffer expected = draw(report, std::filesystem::path("/tmp/report.json"));
    // Differences are counted, so a wrong screen gives one failure instead of up to 614,400.
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            differing += !near(image.at(x, y), expected.at(x, y));
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace kovali::crash_window
