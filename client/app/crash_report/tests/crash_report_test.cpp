/*
 * These tests pin down how a crash report is built, turned into JSON, stored once and read back,
 * and how console text is used to correct a report's kind, cleaned of secret values and cut to a
 * bounded tail. Tests that need files share a fixture with a scratch folder, and what record_first
 * writes there is checked through read_report. The larger rule sets are tables: one test body runs
 * once per row, and the row's name becomes the test's name. No test depends on another having run
 * before it.
 */
#include "kovali/app/crash_report.hpp"

#include <gtest/gtest.h>

#include "kovali/testing/scratch_folder.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kovali {
namespace {

namespace fs = std::filesystem;

// GoogleTest constructs a new fixture object for each test, so the folder member lives exactly as
// long as one test. The aliases below give this one fixture a separate suite name per topic.
class TempFolder : public ::testing::Test {
  protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder_.path() / name;
        // The temporary stream is closed at the end of this statement, so the bytes have left its
        // buffer before the path is returned. Binary mode keeps the size exact, which the
        // 65,536-byte rows rely on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    const fs::path& folder() const { return folder_.path(); }

  private:
    ScratchFolder folder_;
};

TEST(CrashReportMake, CutsDetailsAtACharacterBoundary) {
    // The limit is inclusive: 4096 bytes stay whole, and one more is cut back to 4096.
    EXPECT_EQ(CrashReport::make(ErrorKind::Panic, std::string(4096, 'a')).details.size(), 4096u);
    EXPECT_EQ(CrashReport::make(ErrorKind::Panic, std::string(4097, 'a')).details.size(), 4096u);
    // A two-byte character on bytes 4096 and 4097 (counting from 1) is dropped whole.
    const std::string straddling = std::string(4095, 'a') + "\xC3\xA9";
    EXPECT_EQ(CrashReport::make(ErrorKind::Panic, straddling).details.size(), 4095u);
    EXPECT_EQ(CrashReport::make(ErrorKind::Panic, "x").schema_version, 1u);
}

TEST(CrashReportJson, IsCompactWithMembersInOrder) {
    const auto report = CrashReport::make(ErrorKind::DeviceLost, "line \"one\"\nline two");
    // In the raw string, \" and \n are two characters each, so this also checks that the quote and
    // the line break in the details are escaped.
    EXPECT_EQ(report.to_json().value(),
              R"({"schema_version":1,"kind":"DeviceLost","details":"line \"one\"\nline two"})");
    // The byte 0xFF cannot occur in UTF-8. make() accepts it, and the failure shows up only when
    // the JSON is asked for.
    EXPECT_FALSE(CrashReport::make(ErrorKind::Panic, "\xff").to_json().has_value());
}

TEST(ErrorKindTexts, CarryCodesAndSentences) {
    EXPECT_EQ(console_code(ErrorKind::GpuOutOfMemory), "GPU_OUT_OF_MEMORY");
    // The console code cannot be derived from the enumerator's spelling: UnexpectedExit maps to
    // GAME_PROCESS_EXITED.
    EXPECT_EQ(console_code(ErrorKind::UnexpectedExit), "GAME_PROCESS_EXITED");
    EXPECT_EQ(summary(ErrorKind::Panic), "The game encountered an unexpected software error.");
    EXPECT_EQ(file_name(ErrorKind::Internal), "Internal");
}

using ReadReport = TempFolder;

TEST_F(ReadReport, AcceptsOnlyTheStrictForm) {
    // The head ends just after the opening quote of the details value, so whatever is appended
    // becomes details until the tail closes the string and the object.
    const std::string padded_head = R"({"schema_version":1,"kind":"Panic","details":")";
    const std::string tail = "\"}";
    struct Row {
        std::string bytes;
        bool accepted;
    };
    // Member order and outer white space are free, but a missing, repeated or unknown member, or
    // text after the object, refuses the file. The version must be the integer 1: 1.0 is refused,
    // and so is 4294967297, which is 2^32 + 1 and would turn into 1 if narrowed to 32 bits
    // unchecked. Details over 4096 bytes are refused here, whereas make() cuts them.
    const std::vector<Row> rows = {
        {R"({"schema_version":1,"kind":"Panic","details":"boom"})", true},
        {R"( {"kind":"Panic","details":"boom","schema_version":1} )", true},
        {R"({"schema_version":2,"kind":"Panic","details":"boom"})", false},
        {R"({"schema_version":1.0,"kind":"Panic","details":"boom"})", false},
        {R"({"schema_version":1,"kind":"panic","details":"boom"})", false},
        {R"({"schema_version":1,"kind":"Panic"})", false},
        {R"({"schema_version":1,"kind":"Panic","details":"a","details":"b"})", false},
        {R"({"schema_version":1,"kind":"Panic","details":"boom","extra":0})", false},
        {R"({"schema_version":1,"kind":"Panic","details":"boom"} x)", false},
        {R"({"schema_version":4294967297,"kind":"Panic","details":"boom"})", false},
        {padded_head + std::string(4096, 'd') + tail, true},
        {padded_head + std::string(4097, 'd') + tail, false},
        // A whole file of 65,536 bytes is read, one of 65,537 is not.
        {padded_head + "x" + tail + std::string(65536 - padded_head.size() - 1 - tail.size(), ' '),
         true},
        {padded_head + "x" + tail + std::string(65537 - padded_head.size() - 1 - tail.size(), ' '),
         false},
    };
    // Every row gets its own file, and its zero-based index appears in a failure message: "row 9"
    // is the 4294967297 row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto path = write("report-" + std::to_string(i) + ".json", rows[i].bytes);
        EXPECT_EQ(read_report(path).has_value(), rows[i].accepted) << "row " << i;
    }
    // A missing file and a folder in place of a file both yield an empty result.
    EXPECT_FALSE(read_report(folder() / "missing.json").has_value());
    EXPECT_FALSE(read_report(folder()).has_value());
}

using RecordFirst = TempFolder;

TEST_F(RecordFirst, FirstReportWinsAndLaterOnesLeaveItUntouched) {
    const fs::path path = folder() / "report.json";
    const auto first = CrashReport::make(ErrorKind::Panic, "first");
    // record_first has three outcomes: true when this call wrote the report, false when one was
    // already there, and no value when it could not write. Comparing value() matters, because
    // testing the result itself would only tell whether a value is present.
    EXPECT_EQ(record_first(path, first).value(), true);
    EXPECT_EQ(record_first(path, CrashReport::make(ErrorKind::Validation, "second")).value(),
              false);
    EXPECT_EQ(read_report(path).value(), first);
    // A missing parent folder is not created; the call fails instead.
    EXPECT_FALSE(record_first(folder() / "no-such-folder" / "report.json", first).has_value());
}

TEST_F(RecordFirst, RacingThreadsWriteExactlyOneReport) {
    const fs::path path = folder() / "report.json";
    // Atomic because several threads may increment it at the same time.
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The loop variable is captured by value since it changes while the threads run. The path
        // and the counter can be captured by reference because the threads are joined before
        // either goes out of scope.
        threads.emplace_back([&, i] {
            // A failed write counts as not winning, so the total below must come from one real
            // success.
            if (record_first(path, CrashReport::make(ErrorKind::Panic, std::to_string(i)))
                    .value_or(false)) {
                ++winners;
            }
        });
    }
    // Joining comes before the count is read, and it is required: destroying a joinable
    // std::thread ends the program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(winners.load(), 1);
    // The file must also parse as one strict report, which text mixed from two writers would not.
    EXPECT_TRUE(read_report(path).has_value());
}

struct ReconcileRow {
    // Used as part of the test name, so it must be unique within the table and consist of letters,
    // digits and underscores.
    std::string name;
    ErrorKind kind;
    std::string console;
    ErrorKind expected;
    // GoogleTest finds this through argument-dependent lookup and prints the row's name in its
    // messages instead of the object's bytes.
    friend void PrintTo(const ReconcileRow& row, std::ostream* out) { *out << row.name; }
};

class Reconcile : public ::testing::TestWithParam<ReconcileRow> {};

TEST_P(Reconcile, FindsTheRendererHandlersLostDevice) {
    const auto& row = GetParam();
    // The details are a fixed "d", so the test can show that only the kind may change.
    const auto report = reconcile_renderer_failure(CrashReport::make(row.kind, "d"), row.console);
    EXPECT_EQ(report.kind, row.expected);
    EXPECT_EQ(report.details, "d");
}

// A std::string, so that literals on either side can be joined to it with +.
const std::string target = std::string(render_error_log_target) + ": ";

// The first renderer error line decides. If it reports a lost device with a reason beginning
// "Unknown", Panic and UnexpectedExit become DeviceLost; with the reason "Driver", or as a
// rendering error, it ends the search, and the matching second line has no effect. Validation
// keeps its kind even with a matching line. A time stamp may precede the level but needs two-digit
// seconds, the level must be ERROR, and colour codes do not prevent a match.
INSTANTIATE_TEST_SUITE_P(
    Table, Reconcile,
    ::testing::Values(
        ReconcileRow{"unknown_lost", ErrorKind::Panic,
                     "ERROR " + target + "Caught DeviceLost error: Unknown\n",
                     ErrorKind::DeviceLost},
        ReconcileRow{"unknown_with_reason", ErrorKind::UnexpectedExit,
                     "ERROR " + target + "Caught DeviceLost error: Unknown reason\r\n",
                     ErrorKind::DeviceLost},
        ReconcileRow{"other_reason_stops", ErrorKind::Panic,
                     "ERROR " + target + "Caught DeviceLost error: Driver\nERROR " + target +
                         "Caught DeviceLost error: Unknown\n",
                     ErrorKind::Panic},
        ReconcileRow{"rendering_error_first", ErrorKind::Panic,
                     "ERROR " + target + "Caught rendering error: x\nERROR " + target +
                         "Caught DeviceLost error: Unknown\n",
                     ErrorKind::Panic},
        ReconcileRow{"validation_unchanged", ErrorKind::Validation,
                     "ERROR " + target + "Caught DeviceLost error: Unknown\n",
                     ErrorKind::Validation},
        ReconcileRow{
            "time_stamp", ErrorKind::Panic,
            "2026-12-19T03:04:05.123Z ERROR " + target + "Caught DeviceLost error: Unknown",
            ErrorKind::DeviceLost},
        ReconcileRow{"short_time_stamp", ErrorKind::Panic,
                     "2026-12-19T03:04:5Z ERROR " + target + "Caught DeviceLost error: Unknown",
                     ErrorKind::Panic},
        ReconcileRow{"warn_level", ErrorKind::Panic,
                     "WARN " + target + "Caught DeviceLost error: Unknown", ErrorKind::Panic},
        ReconcileRow{"colour_codes", ErrorKind::Panic,
                     "\x1b[2m2026-12-19T03:04:05.123Z\x1b[0m \x1b[31mERROR\x1b[0m " + target +
                         "Caught DeviceLost error: Unknown",
                     ErrorKind::DeviceLost},
        ReconcileRow{"broken_escape_skipped", ErrorKind::Panic,
                     "\x1b(ERROR " + target + "Caught DeviceLost error: Unknown\nERROR " + target +
                         "Caught DeviceLost error: Unknown",
                     ErrorKind::DeviceLost},
        ReconcileRow{"no_line", ErrorKind::Panic, "plain output\n", ErrorKind::Panic}),
    [](const auto& info) { return info.param.name; });

struct RedactRow {
    std::string name;
    std::string input;
    // Holds the complete output, so a row also fails when text around the secret is altered.
    std::string expected;
    friend void PrintTo(const RedactRow& row, std::ostream* out) { *out << row.name; }
};

class Redact : public ::testing::TestWithParam<RedactRow> {};

TEST_P(Redact, ReplacesSecretValues) {
    // These are replaced wherever they occur, with no key in front. Only the last row contains
    // them; the others exercise the key rules.
    const std::vector<std::string> secrets = {"CODE-1234", "sess-secret"};
    EXPECT_EQ(redact(GetParam().input, secrets), GetParam().expected);
}

// Quotes and separators survive and only the value is replaced, so "&session=abc123&x=1" keeps
// "&x=1". An unquoted value ends at a space, but Authorization runs to the end of the line. A key
// inside a lower-case word, as in mysession or mytoken, does not count, while sessionToken and
// refresh_token do. An empty value gets no marker. After "Connect your account: " everything up to
// the line end or closing quote goes, because the code appears both in the link and after it.
INSTANTIATE_TEST_SUITE_P(
    Table, Redact,
    ::testing::Values(
        RedactRow{"json_password", R"({"password": "hunter2", "x": 1})",
                  R"({"password": "[REDACTED]", "x": 1})"},
        RedactRow{"query_session", "/ws?world=mvp-city&session=abc123&x=1",
                  "/ws?world=mvp-city&session=[REDACTED]&x=1"},
        RedactRow{"case_and_equals", "TOKEN = t0k3n rest", "TOKEN = [REDACTED] rest"},
        RedactRow{"authorization_spans_spaces", "Authorization: Bearer abc def\nnext",
                  "Authorization: [REDACTED]\nnext"},
        RedactRow{"single_quotes", "access_code='9999'", "access_code='[REDACTED]'"},
        RedactRow{"key_inside_word_left_alone", "mysession=abc", "mysession=abc"},
        RedactRow{"no_separator", "session abc", "session abc"},
        RedactRow{"empty_value", "session=", "session="},
        RedactRow{"overlapping_keys", "session_token=abc", "session_token=[REDACTED]"},
        RedactRow{"camel_case_token", R"({"sessionToken":"s3cr3t"})",
                  R"({"sessionToken":"[REDACTED]"})"},
        RedactRow{"suffix_tokens", "refresh_token=r1 resume_token: r2",
                  "refresh_token=[REDACTED] resume_token: [REDACTED]"},
        RedactRow{"game_access", R"({"gameAccess":"g1"})", R"({"gameAccess":"[REDACTED]"})"},
        RedactRow{"lower_case_suffix_not_a_key", "mytoken=abc", "mytoken=abc"},
        RedactRow{"device_link_status_line",
                  "NETWORK Connect your account: https://kovali.city/connect?code=AB-12&x=1 "
                  "\xC2\xB7 code AB-12\nnext",
                  "NETWORK Connect your account: [REDACTED]\nnext"},
        RedactRow{
            "device_link_status_in_json",
            R"({"status":"Connect your account: https://kovali.city/connect?code=AB-12 · code AB-12","n":1})",
            R"({"status":"Connect your account: [REDACTED]","n":1})"},
        RedactRow{
            "grant_codes",
            R"({"device_code":"d1","user_code":"AB-12","verification_uri_complete":"https://kovali.city/connect?code=AB-12"})",
            R"({"device_code":"[REDACTED]","user_code":"[REDACTED]","verification_uri_complete":"[REDACTED]"})"},
        RedactRow{"extra_secrets_anywhere", "code CODE-1234 and xsess-secretx",
                  "code [REDACTED] and x[REDACTED]x"}),
    [](const auto& info) { return info.param.name; });

TEST(BoundedTail, NeverStartsInsideACharacter) {
    EXPECT_EQ(bounded_tail("abc", 3), "abc");
    EXPECT_EQ(bounded_tail("abcd", 3), "bcd");
    // The last two bytes are A9 and z. A9 continues a character whose start is cut off, so it is
    // dropped and the result is shorter than the limit.
    EXPECT_EQ(bounded_tail("a\xC3\xA9z", 2), "z");
}

TEST(RingLog, KeepsTheLastCapacityBytes) {
    RingLog log(client_log_bytes);
    const std::string big(600 * 1024, 'a');
    // Pushed first so that any old bytes that were kept would show up as b. The check needs a
    // capacity of at most 614,400 bytes, the size of the second push.
    log.push(std::string(100, 'b'));
    log.push(big);
    EXPECT_EQ(log.text(), std::string(client_log_bytes, 'a'));

    RingLog small(4);
    small.push("abcd");
    // Five bytes against a capacity of four: the oldest one, a, goes.
    small.push("e");
    EXPECT_EQ(small.text(), "bcde");

    // A character cut at the front by trimming becomes U+FFFD, which the capacity then cuts.
    RingLog cut(4);
    cut.push("a\xC3\xA9");
    // The six bytes are trimmed to A9 x y z. Replacing A9 with the three bytes of U+FFFD makes six
    // again, and cutting to four at a character boundary leaves xyz.
    cut.push("xyz");
    EXPECT_EQ(cut.text(), "xyz");
    RingLog roomy(8);
    // Nothing is trimmed here, yet the stray byte is still replaced: three bytes become five,
    // which fit into eight.
    roomy.push("\xA9xy");
    EXPECT_EQ(roomy.text(), "\xEF\xBF\xBDxy");
}

}  // namespace
}  // namespace kovali
