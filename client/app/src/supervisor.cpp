/*
 * Runs a command as a child process, collects its output and turns its end into a crash report.
 * supervise starts one drain thread each for stdout and stderr; both write to one shared ring and
 * can also copy to the console through a bounded queue with its own writer thread. After the
 * child's exit the drains get a short time to finish, and the log is returned with the exit status
 * for fallback_report to read. These threads are detached, so the state they use is either shared
 * by pointer or never destroyed.
 */
#include "kovali/app/supervisor.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "kovali/app/crash_handling.hpp"

namespace kovali::supervisor {
namespace {

constexpr std::size_t drain_chunk_bytes = 8192;
constexpr std::size_t mirror_capacity = 32;

struct Chunk {
    bool to_stderr;
    std::vector<std::uint8_t> bytes;
};

// The console mirror: a bounded queue emptied by one thread that lives as long as the process.
class Mirror {
  public:
    // Never waits for space: when 32 chunks are queued the new one is refused and its bytes are
    // missing from the console. Otherwise a slow console would stall the drains, and then the
    // child on a full pipe.
    bool try_push(Chunk chunk) {
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() >= mirror_capacity)
                return false;
            queue_.push_back(std::move(chunk));
        }
        ready_.notify_one();
        return true;
    }

    Chunk pop() {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups as well as chunks pushed before the wait began.
        ready_.wait(lock, [&] { return !queue_.empty(); });
        Chunk chunk = std::move(queue_.front());
        queue_.pop_front();
        return chunk;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> queue_;
};

// Counts chunks from just before they are queued until write_console has returned, so a chunk
// being written still counts although the queue is empty.
std::atomic<std::uint64_t> pending_output{0};

Mirror* mirror_instance() {
    static std::once_flag started;
    static Mirror* mirror = nullptr;
    std::call_once(started, [] {
        // Never destroyed: the mirror thread may still run while the process ends.
        mirror = new Mirror;
        std::thread([m = mirror] {
            for (;;) {
                Chunk chunk = m->pop();
                platform::write_console(chunk.to_stderr, chunk.bytes);
                pending_output.fetch_sub(1);
            }
        }).detach();
    });
    return mirror;
}

// Both drains push here, so stdout and stderr are mixed in the order in which their chunks were
// read.
struct SharedRing {
    std::mutex mutex;
    RingLog ring{client_log_bytes};
};

// Reads until the pipe ends or fails, and fulfils done in both cases. The shared pointers are
// taken by value, so the ring and the promise stay valid even if supervise has returned meanwhile.
void drain(platform::PipeReader pipe, std::shared_ptr<SharedRing> ring,
           std::shared_ptr<std::promise<void>> done, bool mirror, bool is_stderr) {
    std::array<std::uint8_t, drain_chunk_bytes> buffer;
    for (;;) {
        const auto got = pipe.read(buffer);
        if (!got || *got == 0)
            break;
        const std::span<const std::uint8_t> bytes(buffer.data(), *got);
        {
            std::lock_guard lock(ring->mutex);
            ring->ring.push(bytes);
        }
        // The ring's lock is already released here, so mirroring does not hold up the other drain.
        if (mirror)
            mirror_output(is_stderr, bytes);
    }
    done->set_value();
}

struct MarkerKind {
    std::string_view code;
    ErrorKind kind;
};

constexpr std::array<MarkerKind, 4> renderer_codes = {{
    {"GPU_OUT_OF_MEMORY", ErrorKind::GpuOutOfMemory},
    {"RENDER_VALIDATION_ERROR", ErrorKind::Validation},
    {"GPU_DEVICE_LOST", ErrorKind::DeviceLost},
    {"RENDER_INTERNAL_ERROR", ErrorKind::Internal},
}};

std::string_view trim(std::string_view text) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// The kind named by the first line that carries the renderer-error marker, if it names one.
std::optional<ErrorKind> marker_kind(std::string_view log) {
    constexpr std::string_view marker = "KOVALI_FATAL_RENDER_ERROR ";
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        std::string_view line = log.substr(0, end);
        // A carriage return is dropped only from a line closed by a newline; an unfinished last
        // line is kept as it is.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The marker may stand anywhere in the line, after a log prefix for instance. The code is
        // the trimmed text up to the next colon: "GPU_DEVICE_LOST: lost" after the marker gives
        // DeviceLost.
        if (const std::size_t at = line.find(marker); at != std::string_view::npos) {
            const std::string_view rest = line.substr(at + marker.size());
            const std::size_t colon = rest.find(':');
            // The first marker line settles the result. Without a colon, or with an unknown code,
            // the search stops and later marker lines are not read.
            if (colon == std::string_view::npos)
                return std::nullopt;
            const std::string_view code = trim(rest.substr(0, colon));
            for (const auto& entry : renderer_codes) {
                if (entry.code == code)
                    return entry.kind;
            }
            return std::nullopt;
        }
        if (end == std::string_view::npos)
            break;
        log.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

std::string ExitStatus::text() const {
    // Codes with the top bit set, as Windows uses for exceptions, are shown in hex: 0xc0000005
    // appears like that, while 1 stays "exit code: 1".
    if ((code & 0x80000000u) != 0)
        return fmt::format("exit code: {:#x}", code);
    return fmt::format("exit code: {}", code);
}

void mirror_output(bool to_stderr, std::span<const std::uint8_t> bytes) {
    Mirror* mirror = mirror_instance();
    // Must come before the push. The writer thread could otherwise take the chunk and subtract
    // first, which would wrap the unsigned counter below zero.
    pending_output.fetch_add(1);
    if (!mirror->try_push({to_stderr, std::vector<std::uint8_t>(bytes.begin(), bytes.end())})) {
        pending_output.fetch_sub(1);
    }
}

void mirror_output(bool to_stderr, std::string_view text) {
    mirror_output(to_stderr,
                  std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Polls every 2 ms for about 100 ms at most, so a blocked console cannot hold up the caller for
// long. Output may still be pending on return.
void flush_mirror() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (pending_output.load() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::expected<ChildOutcome, std::error_code> supervise(const platform::ChildCommand& command,
                                                       bool mirror) {
    auto child = platform::ChildProcess::spawn(command);
    if (!child)
        return std::unexpected(child.error());

    auto ring = std::make_shared<SharedRing>();
    auto out_done = std::make_shared<std::promise<void>>();
    auto err_done = std::make_shared<std::promise<void>>();
    auto out_finished = out_done->get_future();
    auto err_finished = err_done->get_future();
    try {
        std::thread(drain, child->take_stdout(), ring, out_done, mirror, false).detach();
        std::thread(drain, child->take_stderr(), ring, err_done, mirror, true).detach();
    } catch (const std::system_error& error) {
        crash_handling::fatal(fmt::format("failed to spawn thread: {}", error.what()));
    }

    auto status = child->wait();
    // A child that could not be waited for is killed and waited for again, so that it does not run
    // on unattended. status keeps the first error for the return below.
    if (!status) {
        child->kill();
        (void)child->wait();
    }

    // Both waits share one deadline, so together they take a second at most. The limit is needed
    // because a process started by the child can hold the pipe open after the child has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    out_finished.wait_until(deadline);
    err_finished.wait_until(deadline);

    std::string log;
    {
        // A drain that missed the deadline may still be pushing, so the copy needs the lock.
        std::lock_guard lock(ring->mutex);
        log = ring->ring.text();
    }
    if (!status)
        return std::unexpected(status.error());
    return ChildOutcome{std::move(log), ExitStatus{*status}};
}

CrashReport fallback_report(const ChildOutcome& outcome) {
    ErrorKind kind;
    // The order is a ranking: a recognised marker wins over the text searches, and a log with both
    // the memory message and "panicked at" counts as GpuOutOfMemory.
    if (const auto marked = marker_kind(outcome.log)) {
        kind = *marked;
    } else if (outcome.log.find("Caught rendering error: Out of Memory") != std::string::npos) {
        kind = ErrorKind::GpuOutOfMemory;
    } else if (outcome.log.find("panicked at") != std::string::npos) {
        kind = ErrorKind::Panic;
    } else {
        kind = ErrorKind::UnexpectedExit;
    }
    const std::string details =
        fmt::format("Child exit: {}. See client.log if the report directory was writable.",
                    outcome.exit_status.text());
    return reconcile_renderer_failure(CrashReport::make(kind, details), outcome.log);
}

}  // namespace kovali::supervisor
