#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <system_error>

#include "kovali/app/crash_report.hpp"
#include "kovali/platform/child_process.hpp"

namespace kovali::supervisor {

struct ExitStatus {
    std::uint32_t code = 0;

    // "exit code: 70"; with bit 31 set in lower-case hexadecimal ("exit code: 0xc0000005").
    std::string text() const;
};

// A game process supervised to its end.
struct ChildOutcome {
    std::string log;  // the last 512 KiB of its interleaved standard output and error
    ExitStatus exit_status;
};

// Starts the command in a group that ends with supervision, drains its standard output and
// error into one 512 KiB ring (mirroring each chunk to this process's console when mirror is
// set), waits for its exit and gives the captured text and the status; or the error that kept
// it from being started or supervised.
std::expected<ChildOutcome, std::error_code> supervise(const platform::ChildCommand& command,
                                                       bool mirror);

// Queues a copy of the bytes for this process's console without ever blocking: when 32 chunks
// are already waiting, the chunk is dropped.
void mirror_output(bool to_stderr, std::span<const std::uint8_t> bytes);
void mirror_output(bool to_stderr, std::string_view text);

// Waits at most 100 ms for the queued chunks to be written.
void flush_mirror();

// The report made from the captured log when the game process left none.
CrashReport fallback_report(const ChildOutcome& outcome);

}  // namespace kovali::supervisor
