/*
 * Runs a real helper process through supervise and checks the result it hands back: the exit
 * status and the tail of the child's output, or an error when nothing could be started. The pure
 * parts, exit status wording and the guess at an error kind from a log, are tested without a
 * process. The tests that change process-wide state, namely the environment, signal handling and
 * standard error, do so in the test process itself, because the child and the mirror thread pick
 * it up from there.
 */
#include "kovali/app/supervisor.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <string>
#include <vector>

#ifndef CHILD_PROGRAM
#error "CHILD_PROGRAM names the stand-in game process"
#endif

namespace kovali::supervisor {
namespace {

platform::ChildCommand child(std::vector<std::string> arguments) {
    platform::ChildCommand command;
    command.program = CHILD_PROGRAM;
    for (auto& argument : arguments)
        command.arguments.push_back(argument);
    return command;
}

// The switch to hexadecimal comes at 0x80000000: 3221225477 is 0xc0000005 and has the top bit set,
// while 70 stays decimal.
TEST(ExitStatusText, UsesHexadecimalWhenTheTopBitIsSet) {
    EXPECT_EQ(ExitStatus{70}.text(), "exit code: 70");
    EXPECT_EQ(ExitStatus{1}.text(), "exit code: 1");
    EXPECT_EQ(ExitStatus{3221225477u}.text(), "exit code: 0xc0000005");
}

// The name becomes the test's suffix through the lambda at the end of the table, so it must be
// unique and free of spaces. GoogleTest finds PrintTo by argument lookup and prints that name
// instead of the raw bytes of the row.
struct FallbackRow {
    std::string name;
    std::string log;
    ErrorKind expected;
    friend void PrintTo(const FallbackRow& row, std::ostream* out) { *out << row.name; }
};

class Fallback : public ::testing::TestWithParam<FallbackRow> {};

TEST_P(Fallback, ChoosesTheKindFromTheLog) {
    const auto report = fallback_report({GetParam().log, ExitStatus{1}});
    EXPECT_EQ(report.kind, GetParam().expected);
    // The log decides only the kind; the details depend on the exit status alone, so one text fits
    // every row.
    EXPECT_EQ(report.details,
              "Child exit: exit code: 1. See client.log if the report directory was writable.");
}

// The rows fix an order of precedence: a well-formed marker, then out of memory, then a panic,
// then the plain unexpected exit. A marker needs its colon, or the search moves on to the later
// rules. The first marker settles the matter even when its code is unknown, so a valid second one
// is not consulted.
INSTANTIATE_TEST_SUITE_P(
    Table, Fallback,
    ::testing::Values(
        FallbackRow{"nothing", "plain output\n", ErrorKind::UnexpectedExit},
        FallbackRow{"marker", "x\nKOVALI_FATAL_RENDER_ERROR GPU_DEVICE_LOST: gone\n",
                    ErrorKind::DeviceLost},
        FallbackRow{"marker_spaces", "KOVALI_FATAL_RENDER_ERROR  RENDER_INTERNAL_ERROR : x",
                    ErrorKind::Internal},
        FallbackRow{"lower_case_code", "KOVALI_FATAL_RENDER_ERROR gpu_device_lost: x",
                    ErrorKind::UnexpectedExit},
        FallbackRow{"only_first_marker_counts",
                    "KOVALI_FATAL_RENDER_ERROR NOPE: x\nKOVALI_FATAL_RENDER_ERROR "
                    "GPU_DEVICE_LOST: y\n",
                    ErrorKind::UnexpectedExit},
        FallbackRow{"marker_without_colon",
                    "KOVALI_FATAL_RENDER_ERROR GPU_DEVICE_LOST\npanicked at x", ErrorKind::Panic},
        FallbackRow{"out_of_memory_beats_panic",
                    "panicked at a\nCaught rendering error: Out of Memory\n",
                    ErrorKind::GpuOutOfMemory},
        FallbackRow{"panic", "thread 'main' panicked at src/x.cpp:1:2:\nboom\n", ErrorKind::Panic}),
    [](const auto& info) { return info.param.name; });

TEST(Supervise, KeepsTheLast512KiBAndTheExitCode) {
    const auto outcome = supervise(child({"print-bytes", "614400", "3"}), false);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(outcome->exit_status.code, 3u);
    ASSERT_EQ(outcome->log.size(), client_log_bytes);
    // The kept tail is the stream's last bytes: byte i of the output is '0' + i % 10.
    EXPECT_EQ(outcome->log.back(), static_cast<char>('0' + (614400 - 1) % 10));
    // With 512 KiB kept, 614400 - 524288 = 90112 bytes are dropped, so the first kept byte is '2'
    // and the last is '9'.
    EXPECT_EQ(outcome->log.front(), static_cast<char>('0' + (614400 - client_log_bytes) % 10));
}

TEST(Supervise, PassesArgumentsUnchangedAndEditsTheEnvironment) {
    auto args = supervise(child({"echo-args", "two words", "\xff\xfe", "--x=1"}), false);
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(args->log, "two words\n\xEF\xBF\xBD\xEF\xBF\xBD\n--x=1\n");

    // The variable must exist in the parent first; otherwise "<unset>" would appear even if
    // nothing had been removed.
    setenv("KOVALI_SUPERVISOR_TEST", "inherited", 1);
    auto unset = child({"echo-env", "KOVALI_SUPERVISOR_TEST"});
    unset.unset_environment.push_back("KOVALI_SUPERVISOR_TEST");
    EXPECT_EQ(supervise(unset, false)->log, "<unset>\n");
    // The copy still lists the name for removal, so this also shows that a set value wins over an
    // unset of the same name.
    auto set = unset;
    set.set_environment.emplace_back("KOVALI_SUPERVISOR_TEST", "set");
    EXPECT_EQ(supervise(set, false)->log, "set\n");
}

TEST(Supervise, ReportsAProgramThatCannotStart) {
    platform::ChildCommand command;
    command.program = "/nonexistent/kovali-game";
    const auto outcome = supervise(command, false);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_FALSE(outcome.error().message().empty());
}

TEST(Supervise, AConsoleThatNeverReadsNeverBlocksTheGame) {
    // Standard error becomes a pipe that nobody reads: the mirror thread blocks on it, chunks
    // beyond the mirror's 32 places are dropped, and the game's 4 MiB still reach the ring.
    std::signal(SIGPIPE, SIG_IGN);
    int blocked[2];
    ASSERT_EQ(pipe(blocked), 0);
    const int saved = dup(STDERR_FILENO);
    dup2(blocked[1], STDERR_FILENO);
    close(blocked[1]);

    const auto outcome = supervise(child({"flood-stderr", "512"}), true);
    // The pipe is still full here and its read end closes only further down, so a flush that
    // waited without limit for the stuck write would hang the test.
    flush_mirror();

    // Standard error is restored before any assertion, since a failing ASSERT returns at once and
    // would leave later output going into the pipe.
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(blocked[0]);  // the stuck write fails and the mirror thread goes on
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->log, std::string(client_log_bytes, 'e'));
}

}  // namespace
}  // namespace kovali::supervisor
