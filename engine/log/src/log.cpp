/*
 * Writes log lines to standard error and to the live captures, through one process-wide registry.
 * The filter is settled on first use, from the environment unless set_filter came earlier. Filter,
 * output and capture list are guarded by the registry mutex, and each capture's lines by a mutex
 * of its own, taken second when both are held.
 */
#include <engine/log/log.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <engine/log/filter.hpp>

#include "registry.hpp"

namespace engine::log {

namespace {

std::string timestamp() {
    using namespace std::chrono;
    auto now = time_point_cast<microseconds>(system_clock::now());
    std::time_t seconds = system_clock::to_time_t(time_point_cast<std::chrono::seconds>(now));
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    // The part below one second, which std::tm cannot hold.
    auto micros = (now.time_since_epoch() % std::chrono::seconds(1)).count();
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, micros);
}

// Called with the registry locked. Returns the complaint about an invalid KOVALI_LOG, if any,
// to be written once the lock is released.
std::optional<std::string> ensure_filter(Registry& r) {
    if (r.filter) {
        return std::nullopt;
    }
    std::expected<Filter, std::string> parsed = filter_from_environment();
    if (parsed) {
        r.filter = std::move(*parsed);
        return std::nullopt;
    }
    // Storing the default filter also ensures the complaint is made only once.
    r.filter.emplace();
    return parsed.error();
}

// Needs the registry locked, which keeps lines whole and in the same order in every capture.
void emit(Registry& r, Level level, std::string_view target, std::string_view message) {
    if (message.ends_with('\n')) {
        message.remove_suffix(1);
    }
    std::string line =
        fmt::format("{} {:>5} {}: {}\n", timestamp(), level_name(level), target, message);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // Captures get the message without timestamp or final line break.
    for (const std::shared_ptr<Capture::State>& capture : r.captures) {
        std::lock_guard lock(capture->mutex);
        capture->lines.push_back({level, std::string(target), std::string(message)});
    }
}

}  // namespace

std::expected<Filter, std::string> filter_from_environment() {
    const char* value = std::getenv("KOVALI_LOG");
    if (!value) {
        return Filter{};
    }
    std::expected<Filter, std::string> parsed = Filter::parse(value);
    if (!parsed) {
        return std::unexpected(fmt::format("KOVALI_LOG ignored: {}", parsed.error()));
    }
    return parsed;
}

// Built on first call, which the language makes thread-safe, so logging works during static
// initialisation too.
Registry& registry() {
    static Registry instance;
    return instance;
}

void set_filter(Filter filter) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Set before the first line, this keeps KOVALI_LOG from being read at all.
    r.filter = std::move(filter);
}

bool enabled(Level level, std::string_view target) {
    Registry& r = registry();
    std::optional<std::string> complaint;
    bool allowed;
    {
        std::lock_guard lock(r.mutex);
        complaint = ensure_filter(r);
        allowed = r.filter->allows(level, target);
    }
    // Waits until the lock is gone, because write() takes the same non-recursive mutex.
    if (complaint) {
        write(Level::Warn, "engine::log", *complaint);
    }
    return allowed;
}

void write(Level level, std::string_view target, std::string_view message) {
    Registry& r = registry();
    std::optional<std::string> complaint;
    {
        std::lock_guard lock(r.mutex);
        complaint = ensure_filter(r);
        if (complaint) {
            // Calls emit directly, as the lock is already held; the complaint comes out before the
            // line that triggered it.
            emit(r, Level::Warn, "engine::log", *complaint);
        }
        // Checked again, since write() can be called without enabled() and the filter may have
        // changed in between.
        if (r.filter->allows(level, target)) {
            emit(r, level, target, message);
        }
    }
}

Capture::Capture() : state_(std::make_shared<State>()) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.captures.push_back(state_);
}

Capture::~Capture() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Compares pointers, so only this capture goes and nested ones stay.
    std::erase(r.captures, state_);
}

// Returns a copy, as other threads may add lines once the lock is released.
std::vector<Line> Capture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

bool Capture::contains(Level level, std::string_view target, std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    for (const Line& line : state_->lines) {
        if (line.level == level && line.target == target &&
            line.message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace engine::log
