#pragma once
// The diagnostic smoke mode: an unattended run that takes a screenshot, prints its summary
// lines and ends itself (at the length asked for, or sooner as its errand ends) with 0 when
// every success condition holds, else 1. This header holds
// the mode's state, its per-frame decision and the summary, all free of the engine.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovali {

enum class ScreenshotOutcome : std::uint8_t { Failed = 0, Saved = 1, Pending = 2 };

// Resource, one per game process.
struct Smoke {
    std::optional<double> screenshot_requested_at;
    bool screenshot_step_done = false;
    bool finished = false;
    ScreenshotOutcome screenshot_outcome = ScreenshotOutcome::Pending;
    // The claim on the requested image (the renderer's screenshot ticket); 0 when none waits.
    std::uint64_t screenshot_ticket = 0;
    // When the run's own errand was over: a city tour, its stop pictures saved, the streamed
    // city settled where that is what the run waits for, or the end file appeared.
    std::optional<double> errand_done_at = std::nullopt;
};

namespace smoke {

// The screenshot comes 2 seconds before the end, at 2 seconds at the soonest; without a run
// length at 6 seconds, and the run never ends by itself.
struct Timing {
    double screenshot_at = 6.0;
    std::optional<double> end_at;
};
[[nodiscard]] Timing timing(std::optional<double> smoke_test_seconds);

// The run's length: the one asked for, or 2 seconds past the end of the run's own errand where
// that comes sooner, so that the screenshot shows where the errand ended.
[[nodiscard]] std::optional<double> run_length(std::optional<double> smoke_test_seconds,
                                               std::optional<double> errand_done_at);

// How long past the end (or the request, if later) a screenshot may take to arrive.
inline constexpr double screenshot_wait_seconds = 15.0;

// What one frame does at real time t.
struct Frame {
    bool request_screenshot = false;  // spawn the request now (only with a path)
    bool finish_screenshot_step = false;
    // The run ends this frame: whether the screenshot rule found it good, and whether it ended
    // by waiting out a screenshot that never came.
    bool end = false;
    bool screenshot_good = false;
    bool timed_out = false;
};
[[nodiscard]] Frame decide(const Smoke& smoke, double t, std::optional<double> smoke_test_seconds,
                           bool has_screenshot_path);

// Everything the summary prints and the success conditions check, read at the end of the run.
struct Summary {
    bool connected = false;
    std::uint64_t snapshots = 0;
    std::uint64_t server_tick = 0;
    std::uint64_t players = 0;
    std::uint64_t avatars_ready = 0;
    std::uint64_t animated_bones = 0;
    std::uint64_t animated_frames = 0;
    std::uint64_t spring_chains = 0;
    std::uint64_t spring_joints = 0;
    std::uint64_t spring_steps = 0;
    std::uint64_t invalid_springs = 0;
    bool assets_ready = false;
    std::string asset_error;

    struct Chunks {
        std::uint64_t resident = 0, placements = 0, pending = 0, missing = 0, added = 0,
                      removed = 0, stale = 0, failures = 0, peak_chunks = 0, peak_placements = 0,
                      peak_pending = 0, region_crossings = 0, regions_seen = 0,
                      identity_changes = 0, generation = 0;
        // The local player exists and the chunk metadata at its position is ready.
        bool local_scene_ready = false;
    };
    std::optional<Chunks> chunks;  // only with a regional atlas

    bool atmospheric = false, day_night = false, weather = false;
    double hour = 0, precipitation = 0, cloud_cover = 0, wetness = 0;

    std::uint64_t imported_accents = 0, active_accents = 0, local_probes = 0, pending_blends = 0;
    std::string reflections;

    bool screenshot_requested = false;
    bool screenshot_saved = false;
    bool screenshot_timed_out = false;

    std::uint64_t npc_replies = 0, npc_audio_started = 0, queued_samples = 0, played_samples = 0,
                  underrun_samples = 0;
    std::uint64_t chat_said = 0, chat_replies = 0, voices_started = 0, voices_done = 0;

    std::uint64_t buildings = 0, props = 0, roads = 0, details = 0, proxies = 0,
                  building_proxies = 0, loads = 0, lights = 0, ready = 0, planned = 0,
                  pending_proxies = 0, retiring = 0, failed = 0;
    std::uint64_t visits = 0;
    bool tour_complete = false, tour_failed = false;
    std::uint64_t tour_regions = 0, atlas_regions = 0;  // regions toured, regions of the atlas

    std::uint64_t muse_text_replies = 0;
    bool muse_portrait_ready = false;
};

// The summary lines in print order, each without its line feed.
[[nodiscard]] std::vector<std::string> summary_lines(const Summary& summary);

struct Checks {
    bool screenshot_good = false;  // the end decision found the run good
    bool smoke_city = false;
    bool smoke_npc = false;
    bool smoke_muse = false;
};
// Whether every success condition holds.
[[nodiscard]] bool succeeded(const Summary& summary, const Checks& checks);

}  // namespace smoke
}  // namespace kovali
