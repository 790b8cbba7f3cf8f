#include "kovali/app/crash_window.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovali::crash_window {
namespace {

using Lines = std::vector<std::string>;

TEST(CrashWindowWrap, BreaksAtFiftyFourCharacters) {
    EXPECT_EQ(wrap(summary(ErrorKind::DeviceLost), 2),
              (Lines{"The graphics device stopped responding or was", "disconnected."}));
    EXPECT_EQ(wrap(advice(ErrorKind::GpuOutOfMemory), 4),
              (Lines{"Free GPU memory by closing other GPU workloads, then",
                     "relaunch. You can also try --render-quality low. TTS",
                     "being offline does not cause this error."}));
    const std::string no_path = "Could not save a report. Details are in the terminal.";
    EXPECT_EQ(wrap(no_path, 3), (Lines{no_path}));
    const std::string long_path(120, 'p');
    EXPECT_EQ(wrap(long_path, 3),
              (Lines{std::string(54, 'p'), std::string(54, 'p'), std::string(12, 'p')}));
    // More than the allowed lines: the rest is cut without an ellipsis.
    EXPECT_EQ(wrap(std::string(54 * 4, 'q'), 3).size(), 3u);
    EXPECT_EQ(wrap("  spaced \t\n words  ", 3), (Lines{"spaced words"}));
    EXPECT_EQ(wrap("a\x1b"
                   "b",
                   1),
              (Lines{"a b"}));
    EXPECT_TRUE(wrap("", 3).empty());
    // Lengths count characters, not bytes.
    EXPECT_EQ(
        wrap(std::string(27, 'x') + " " + std::string(13, 'e') + "\xC3\xA9" + std::string(12, 'e'),
             2)
            .size(),
        1u);
}

TEST(CrashWindowButton, HitBoxEndsAtItsEdges) {
    EXPECT_TRUE(on_close_button(48, 560));
    EXPECT_TRUE(on_close_button(287, 607));
    EXPECT_FALSE(on_close_button(288, 580));
    EXPECT_FALSE(on_close_button(100, 608));
    EXPECT_FALSE(on_close_button(47, 580));
}

TEST(CrashWindowDraw, PaintsTheScreenOnce) {
    const auto buffer = draw(CrashReport::make(ErrorKind::DeviceLost, ""), std::nullopt);
    EXPECT_EQ(buffer.at(0, 0), background);
    EXPECT_EQ(buffer.at(959, 639), background);
    // The Close button face, away from its label.
    EXPECT_EQ(buffer.at(50, 562), button_face);
    EXPECT_EQ(buffer.at(287, 607), button_face);
    EXPECT_EQ(buffer.at(288, 607), background);

    const auto count = [&](const FrameBuffer& b, int y0, int y1, std::uint32_t colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < width; ++x)
                n += b.at(x, y) == colour;
        }
        return n;
    };
    // Empty details leave the details slot blank; present details fill it in the pale colour.
    EXPECT_EQ(count(buffer, 354, 430, pale), 0);
    const auto with_details = draw(CrashReport::make(ErrorKind::Panic, "boom"), std::nullopt);
    EXPECT_GT(count(with_details, 354, 378, pale), 0);
    // The heading at scale 4 is white, the code line accent.
    EXPECT_GT(count(buffer, 38, 70, white), 0);
    EXPECT_GT(count(buffer, 132, 148, accent), 0);
}

TEST(CrashWindowText, UnknownCharactersDrawAsQuestionMarks) {
    FrameBuffer a;
    FrameBuffer b;
    text(a, "\xC3\xA9", 0, 0, 1, white);
    text(b, "?", 0, 0, 1, white);
    EXPECT_EQ(a.pixels, b.pixels);
    // Glyphs at the buffer's edge are clipped, not wrapped.
    FrameBuffer c;
    text(c, "WW", 952, 636, 2, white);
    EXPECT_EQ(c.at(0, 0), background);
}

}  // namespace
}  // namespace kovali::crash_window
