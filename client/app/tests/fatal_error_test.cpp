/*
 * Runs each fatal failure in a death-test child, then reads in the parent the crash report the
 * child left on disk. The fixture derives one report path from the test's name and hands it over
 * through the KOVALI_CRASH_REPORT environment variable. The tests expect exit code 101 without the
 * panic hook, and 70 with it or for a renderer error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "kovali/app/crash_handling.hpp"

namespace kovali::crash_handling {
namespace {

namespace fs = std::filesystem;

class FatalError : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The death-test child runs this again, so the name must not depend on the process.
        report_ = fs::current_path() /
                  (std::string("fatal-error-test-") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        // The first recorded report is kept, so a file left by an interrupted run would hide the
        // new one. The child removes it again, because it repeats this set-up.
        fs::remove(report_);
        setenv("KOVALI_CRASH_REPORT", report_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KOVALI_CRASH_REPORT");
        fs::remove(report_);
    }
    fs::path report_;
};

TEST_F(FatalError, WithoutTheHookPrintsAndWritesNoReport) {
    EXPECT_EXIT(fatal("plain"), ::testing::ExitedWithCode(101), "panicked at .*:\nplain");
    EXPECT_FALSE(fs::exists(report_));
}

TEST_F(FatalError, TheHookRecordsAPanicReportFromAnyThread) {
    EXPECT_EXIT(
        {
            install_panic_hook();
            std::thread([] { fatal("from a worker"); }).join();
        },
        ::testing::ExitedWithCode(70), "panicked at");
    const auto report = read_report(report_);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->kind, ErrorKind::Panic);
    EXPECT_TRUE(report->details.starts_with("panicked at "));
    EXPECT_TRUE(report->details.ends_with(":\nfrom a worker"));
}

TEST_F(FatalError, AFailureWithoutMessageNamesOnlyThePlace) {
    EXPECT_EXIT(
        {
            install_panic_hook();
            fatal_without_message();
        },
        ::testing::ExitedWithCode(70), "panicked at");
    const auto report = read_report(report_);
    ASSERT_TRUE(report.has_value());
    // A newline separates the place from the message, so none in the details means that only the
    // place was recorded.
    EXPECT_EQ(report->details.find('\n'), std::string::npos);
}

TEST_F(FatalError, UncaughtExceptionsTakeTheSamePath) {
    EXPECT_EXIT(
        {
            install_panic_hook();
            std::thread([] { throw std::runtime_error("escaped"); }).join();
        },
        ::testing::ExitedWithCode(70), "uncaught exception: escaped");
    EXPECT_EQ(read_report(report_).value().kind, ErrorKind::Panic);
}

TEST_F(FatalError, RendererErrorsCarryTheirKindAndCutMessage) {
    // The match below must run from the error code through exactly 4096 letters to a newline, so
    // 5000 letters in show that the printed message is cut. The stored details are cut to the same
    // length.
    const std::string long_message(5000, 'm');
    EXPECT_EXIT(renderer_error(RenderErrorType::device_lost, long_message),
                ::testing::ExitedWithCode(70),
                "KOVALI_FATAL_RENDER_ERROR GPU_DEVICE_LOST: m{4096}\n");
    const auto report = read_report(report_);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->kind, ErrorKind::DeviceLost);
    EXPECT_EQ(report->details, std::string(4096, 'm'));
}

TEST_F(FatalError, TheFirstReportWins) {
    // The child repeats SetUp and this line before it fails: it deletes the file, writes the same
    // first report, and only then raises the renderer error, which must leave that report in
    // place.
    ASSERT_TRUE(record_first(report_, CrashReport::make(ErrorKind::Validation, "first")).value());
    EXPECT_EXIT(
        renderer_error(RenderErrorType::out_of_memory, std::string(simulated_render_error_message)),
        ::testing::ExitedWithCode(70), "KOVALI_FATAL_RENDER_ERROR GPU_OUT_OF_MEMORY: ");
    EXPECT_EQ(read_report(report_).value().details, "first");
}

TEST(RenderErrorChoice, MapsTheTestOption) {
    EXPECT_EQ(render_error_type(TestRenderError::out_of_memory), RenderErrorType::out_of_memory);
    EXPECT_EQ(render_error_type(TestRenderError::validation), RenderErrorType::validation);
    EXPECT_EQ(render_error_type(TestRenderError::device_lost), RenderErrorType::device_lost);
}

}  // namespace
}  // namespace kovali::crash_handling
