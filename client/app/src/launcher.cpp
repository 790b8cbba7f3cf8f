/*
 * Runs the game as a supervised child process and turns an unsuccessful end into a report for the
 * player. launch makes a private folder for the run, starts this same executable with an internal
 * flag and passes the report's path through the environment. On exit code 0 it tidies up and
 * returns 0; otherwise it takes the child's report, or builds one, then redacts, saves, prints and
 * shows it. Trouble with storing or showing the report is only said in the output, so the later
 * steps still run.
 */
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kovali/app/crash_handling.hpp"
#include "kovali/app/crash_window.hpp"
#include "kovali/app/supervisor.hpp"
#include "kovali/platform/data_folders.hpp"
#include "kovali/platform/executable_path.hpp"
#include "kovali/platform/private_file.hpp"
#include "kovali/platform/process_id.hpp"
#include "kovali/platform/report_folders.hpp"

namespace kovali::crash_handling {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view report_variable = "KOVALI_CRASH_REPORT";
constexpr std::string_view backtrace_variable = "KOVALI_BACKTRACE";

void say(std::string_view line) {
    supervisor::mirror_output(true, std::string(line) + "\n");
}

// The bases tried in order: the local application-data folder, then a private temporary one.
std::vector<fs::path> report_bases() {
    std::vector<fs::path> bases;
    if (const auto local = platform::local_data_folder()) {
        std::error_code ignored;
        // The data folder's last fallback is the shared temporary folder: not for reports.
        if (*local != fs::temp_directory_path(ignored))
            bases.push_back(*local / "Kovali/crash-reports");
    }
    if (const auto temp = platform::private_temp_folder("kovali-crash-reports")) {
        bases.push_back(*temp);
    }
    // May be empty when neither folder is available; the launch then goes on without a saved
    // report.
    return bases;
}

// Time and process id together, such as 1700000000000000000-4242, keep launches at the same moment
// apart. A clock set before 1970 counts as 0, so the name never starts with a minus sign.
std::string run_folder_name() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch);
    const long long count = nanoseconds.count() < 0 ? 0 : nanoseconds.count();
    return fmt::format("{}-{}", count, platform::process_id());
}

std::optional<fs::path> prepare_run_folder() {
    const std::string name = run_folder_name();
    for (const fs::path& base : report_bases()) {
        std::error_code error;
        // A base that already exists is no error here. If it cannot be made, or the run's own
        // folder inside it cannot, the next base is tried.
        fs::create_directories(base, error);
        if (error)
            continue;
        if (platform::create_private_folder(base / name))
            return base / name;
    }
    return std::nullopt;
}

// The values to strike out of the report and the log; one that the configuration lacks adds no
// entry.
std::vector<std::string> secrets_of(const Config& config) {
    std::vector<std::string> secrets;
    if (config.access_code)
        secrets.push_back(*config.access_code);
    if (config.session)
        secrets.push_back(*config.session);
    return secrets;
}

// The path as UTF-8 bytes, whatever the platform's native encoding. The copy is needed because
// u8string yields char8_t.
std::string display(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

int launch(const Config& config, std::span<const platform::NativeString> arguments) {
    const std::optional<fs::path> run_folder = prepare_run_folder();
    if (!run_folder) {
        say("Cannot prepare local error reports: No writable directory for the crash report");
    }
    const std::optional<fs::path> report_path =
        run_folder ? std::optional(*run_folder / "report.json") : std::nullopt;

    // Starts as an error, so a run whose executable path is not found counts as failed. The code
    // itself is blank; the reason goes into supervision_error.
    std::expected<supervisor::ChildOutcome, std::error_code> outcome =
        std::unexpected(std::error_code());
    std::string supervision_error;
    if (const auto executable = platform::executable_path(); !executable) {
        supervision_error = executable.error().message();
    } else {
        platform::ChildCommand command;
        command.program = *executable;
        command.arguments.assign(arguments.begin(), arguments.end());
        command.arguments.push_back(fs::path("--internal-game-process").native());
        // Drops a value inherited from the launcher's own environment, so a run without a report
        // folder does not hand the child an old path.
        command.unset_environment.emplace_back(report_variable);
        if (report_path)
            command.set_environment.emplace_back(report_variable, display(*report_path));
        // A value the user has already set is kept.
        if (std::getenv(std::string(backtrace_variable).c_str()) == nullptr) {
            command.set_environment.emplace_back(backtrace_variable, "1");
        }
        outcome = supervisor::supervise(command, true);
        if (!outcome)
            supervision_error = outcome.error().message();
    }

    if (outcome && outcome->exit_status.code == 0) {
        if (run_folder) {
            std::error_code ignored;
            // The report goes first, because remove takes a folder only when it is empty. Failures
            // here do not spoil a successful run.
            fs::remove(*report_path, ignored);
            fs::remove(*run_folder, ignored);  // only when empty
        }
        supervisor::flush_mirror();
        return 0;
    }

    std::optional<CrashReport> report;
    if (report_path)
        report = read_report(*report_path);
    // The child's own report is preferred. Without a readable one, the supervised outcome supplies
    // the details, or the start-up error if there is no outcome.
    if (!report) {
        report = outcome ? supervisor::fallback_report(*outcome)
                         : CrashReport::make(
                               ErrorKind::UnexpectedExit,
                               "Could not start or supervise the game: " + supervision_error);
    }
    if (outcome)
        report = reconcile_renderer_failure(std::move(*report), outcome->log);
    const std::vector<std::string> secrets = secrets_of(config);
    // Redaction follows the last change to the report and precedes its first use, so the file, the
    // terminal and the window all get the same redacted details.
    report = CrashReport::make(report->kind, redact(report->details, secrets));

    bool saved = false;
    if (report_path) {
        const auto json = report->to_json();
        std::expected<void, std::error_code> written;
        if (!json) {
            say("Cannot save error report: " + json.error());
        } else if (written = platform::overwrite_file(*report_path, *json); !written) {
            say("Cannot save error report: " + written.error().message());
        } else {
            // Counts as saved only when it can be read back; the terminal block and the window are
            // given the path on that condition alone.
            saved = read_report(*report_path).has_value();
        }
        if (outcome) {
            // The whole log is redacted before its tail is cut. Cutting first could split a secret
            // at the edge and leave a piece that no longer matches.
            const std::string log = redact(outcome->log, secrets);
            if (const auto logged = platform::overwrite_file(
                    report_path->parent_path() / "client.log", bounded_tail(log, client_log_bytes));
                !logged) {
                say("Cannot save client.log: " + logged.error().message());
            }
        }
    }

    std::string block = fmt::format("KOVALI_ERROR {}: {}\n{}\n{}\n", console_code(report->kind),
                                    summary(report->kind), report->details, advice(report->kind));
    if (saved)
        block += fmt::format("Error report: {}\n", display(*report_path));
    supervisor::mirror_output(true, block);

    if (const auto shown = crash_window::show(*report, saved ? report_path : std::nullopt);
        !shown) {
        say("Cannot open error window: " + shown.error() + ". See the terminal diagnostics above.");
    }
    supervisor::flush_mirror();
    // Stands for any failed run; the child's own exit code is not passed on.
    return 70;
}

}  // namespace kovali::crash_handling
