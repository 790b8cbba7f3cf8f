// The kovali executable. Without "--internal-game-process" it is the launcher, which runs a
// second copy of itself as the game process and reports its crashes; with the flag it is the
// game process.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kovali/app/crash_handling.hpp"
#include "kovali/app/game.hpp"
#include "kovali/kernel/config.hpp"
#include "kovali/platform/arguments.hpp"
#include "kovali/platform/child_process.hpp"
#include "kovali/platform/executable_path.hpp"

namespace {

// Ends the process without running static destructors under threads that may still run (the
// console mirror, the network thread).
[[noreturn]] void end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = kovali::platform::arguments(argc, argv);
    auto config = kovali::Config::parse(args);
    if (!config) {
        std::FILE* stream = config.error().exit_code == 0 ? stdout : stderr;
        std::fputs(config.error().text.c_str(), stream);
        end_process(config.error().exit_code);
    }

    const auto executable = kovali::platform::executable_path();
    if (!executable)
        kovali::crash_handling::fatal("executable path: " + executable.error().message());
    auto resolved = kovali::Config::resolve_for_executable(std::move(*config), *executable);
    if (!resolved) {
        std::fprintf(stderr, "Cannot start Kovali: %s\n", resolved.error().c_str());
        end_process(2);
    }

    if (!resolved->internal_game_process) {
        end_process(kovali::crash_handling::launch(*resolved,
                                                   kovali::platform::native_arguments(argc, argv)));
    }

    kovali::crash_handling::install_panic_hook();
    if (resolved->test_process_panic) {
        try {
            std::thread([] {
                kovali::crash_handling::fatal("Diagnostic test: background-thread panic");
            }).join();
        } catch (const std::system_error& error) {
            kovali::crash_handling::fatal(std::string("failed to spawn thread: ") + error.what());
        }
    }
    end_process(kovali::game::run_game(std::move(*resolved)));
}
