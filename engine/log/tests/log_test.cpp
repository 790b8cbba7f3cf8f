/*
 * Checks three sides of logging: how filter text is parsed and applied, what captures record, and
 * the exact text written to stderr. The table test parses one directive string per case and asks
 * about one level and target. The other tests change state that outlives a single call (the active
 * filter, the environment, the stderr redirection) and put it back at their end, so the next test
 * starts from the defaults.
 */
#include <engine/log/capture.hpp>
#include <engine/log/filter.hpp>
#include <engine/log/log.hpp>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace engine::log {
namespace {

// One row: the directives to parse, then a question and its expected answer. GoogleTest builds the
// test name from `name`, so it must be unique in the table and hold only letters, digits and
// underscores.
struct FilterCase {
    const char* name;
    const char* filter;
    Level level;
    const char* target;
    bool allowed;
};

class FilterTable : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, AllowsWhatTheDirectivesSay) {
    const FilterCase& c = GetParam();
    std::expected<Filter, std::string> filter = Filter::parse(c.filter);
    // Stops here on a parse error, because the next line dereferences the filter.
    ASSERT_TRUE(filter.has_value()) << filter.error();
    EXPECT_EQ(filter->allows(c.level, c.target), c.allowed);
}

// A target without a directive of its own gets the default level. For "chat=off" the target
// "chatter" is such a case: a child needs "::" after the prefix, so its error still passes under
// the default of info.
INSTANTIATE_TEST_SUITE_P(
    Log, FilterTable,
    testing::Values(
        FilterCase{"empty_defaults_to_info", "", Level::Info, "chat", true},
        FilterCase{"empty_hides_debug", "", Level::Debug, "chat", false},
        FilterCase{"bare_level_sets_default", "warn", Level::Info, "chat", false},
        FilterCase{"bare_level_keeps_error", "warn", Level::Error, "chat", true},
        FilterCase{"level_in_any_case", "DeBuG", Level::Debug, "chat", true},
        FilterCase{"target_lowers_its_level", "warn,chat=trace", Level::Trace, "chat", true},
        FilterCase{"target_leaves_others", "warn,chat=trace", Level::Info, "radio", false},
        FilterCase{"target_covers_children", "engine=error", Level::Warn, "engine::render", false},
        FilterCase{"prefix_is_not_a_child", "chat=off", Level::Error, "chatter", true},
        FilterCase{"longest_match_wins", "engine=off,engine::ui=debug", Level::Debug, "engine::ui",
                   true},
        FilterCase{"longest_match_wins_either_order", "engine::ui=debug,engine=off", Level::Error,
                   "engine::render", false},
        FilterCase{"off_silences_errors", "chat=off", Level::Error, "chat", false},
        FilterCase{"default_off", "off,chat=info", Level::Error, "radio", false},
        FilterCase{"spaces_ignored", " warn , chat = debug ", Level::Debug, "chat", true},
        FilterCase{"later_same_target_wins", "chat=error,chat=debug", Level::Debug, "chat", true}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(LogFilter, RefusesUnknownLevelsAndEmptyTargets) {
    EXPECT_EQ(Filter::parse("chat=loud").error(), "unknown log level \"loud\"");
    EXPECT_EQ(Filter::parse("verbose").error(), "unknown log level \"verbose\"");
    EXPECT_EQ(Filter::parse("=debug").error(), "log directive \"=debug\" has no target");
}

TEST(LogFilter, ComesFromTheEnvironment) {
    // The last argument, 1, overwrites a value already set in the calling shell.
    ASSERT_EQ(setenv("KOVALI_LOG", "error,chat=debug", 1), 0);
    std::expected<Filter, std::string> filter = filter_from_environment();
    ASSERT_TRUE(filter.has_value());
    EXPECT_TRUE(filter->allows(Level::Debug, "chat"));
    EXPECT_FALSE(filter->allows(Level::Warn, "radio"));

    ASSERT_EQ(setenv("KOVALI_LOG", "chat=shout", 1), 0);
    EXPECT_EQ(filter_from_environment().error(), "KOVALI_LOG ignored: unknown log level \"shout\"");

    // An unset variable has to give the default filter, not an error.
    ASSERT_EQ(unsetenv("KOVALI_LOG"), 0);
    ASSERT_TRUE(filter_from_environment().has_value());
    EXPECT_TRUE(filter_from_environment()->allows(Level::Info, "radio"));
}

TEST(LogCapture, KeepsWhatTheFilterLetsThrough) {
    set_filter(*Filter::parse("info,noisy=off"));
    Capture outer;
    warn("hud_visibility", "HUD preference could not be saved");
    {
        // Captures nest: `inner` holds what is logged during its own life, while `outer` gets
        // those lines too. Of the four calls two pass the filter, so `outer` ends with the warning
        // and "8 lines".
        Capture inner;
        info("chat", "{} lines", 8);
        debug("chat", "hidden at info");
        error("noisy", "silenced");
        ASSERT_EQ(inner.lines().size(), 1u);
        EXPECT_EQ(inner.lines()[0].message, "8 lines");
    }
    std::vector<Line> lines = outer.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, Level::Warn);
    EXPECT_EQ(lines[0].target, "hud_visibility");
    EXPECT_TRUE(outer.contains(Level::Warn, "hud_visibility", "could not be saved"));
    // The level must match exactly: a warning is not found when asking for errors. The text may be
    // any part of the message.
    EXPECT_FALSE(outer.contains(Level::Error, "hud_visibility", "could not be saved"));
    EXPECT_TRUE(outer.contains(Level::Info, "chat", "8 lines"));
    EXPECT_FALSE(enabled(Level::Debug, "chat"));
    set_filter(Filter{});
}

TEST(LogOutput, OneWholeLinePerCallFromManyThreads) {
    set_filter(Filter{});
    constexpr int threads = 8;
    constexpr int per_thread = 200;
    testing::internal::CaptureStderr();
    {
        // The jthreads join when this vector is destroyed at the end of the block, so all 1600
        // lines are written before the captured text is fetched.
        std::vector<std::jthread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([t] {
                for (int i = 0; i < per_thread; ++i) {
                    // The long run of x makes a line that is split or mixed with another thread's
                    // fail the pattern.
                    info("worker", "thread {} line {} {}", t, i, std::string(100, 'x'));
                }
            });
        }
    }
    // A trailing line break is not doubled.
    warn("engine::render", "ends with a break\n");
    std::string err = testing::internal::GetCapturedStderr();

    // The level is padded to five characters, hence two spaces before INFO. One digit is matched
    // for the thread, which limits `threads` to 10.
    const std::regex form(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO worker: thread (\d) line (\d+) x{100})");
    std::istringstream in(err);
    std::string line;
    // The next line number expected from each thread. Threads may interleave freely, but each
    // one's lines must keep their order.
    std::vector<int> next(threads, 0);
    int count = 0;
    // The count is tested first, so after the last worker line no further line is read and the
    // warning is left for the check below.
    while (count < threads * per_thread && std::getline(in, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, form)) << line;
        int t = std::stoi(m[1]);
        EXPECT_EQ(std::stoi(m[2]), next[t]++);
        ++count;
    }
    EXPECT_EQ(count, threads * per_thread);
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_TRUE(line.ends_with("  WARN engine::render: ends with a break")) << line;
    // A doubled line break would show up here as one more, empty line.
    EXPECT_FALSE(std::getline(in, line));
}

}  // namespace
}  // namespace engine::log
