#include "kovali/client/smoke_system.hpp"

#include <cstdio>

namespace kovali::smoke {

void smoke(engine::ecs::Res<Settings> settings, engine::ecs::Res<engine::time::RealTime> clock,
           engine::ecs::ResMut<Smoke> state,
           engine::ecs::MessageWriter<engine::app::AppExit> exit) {
    const Config& config = settings->config;
    const double t = clock->elapsed_secs_f64();
    const bool has_path = config.screenshot.has_value();
    const Frame frame = decide(*state, t, config.smoke_test_seconds, has_path);
    // A screenshot request needs the renderer's frame capture; until the renderer is part of
    // the application no request is made, so a run with --screenshot waits and times out.
    if (frame.finish_screenshot_step)
        state->screenshot_step_done = true;
    if (!frame.end)
        return;

    // The world, avatar, city, environment, chat and companion counts join the summary with the
    // resources of their features; until then they read as nothing received.
    Summary summary;
    summary.screenshot_requested = state->screenshot_requested_at.has_value();
    summary.screenshot_saved = state->screenshot_outcome == ScreenshotOutcome::Saved;
    summary.screenshot_timed_out =
        state->screenshot_outcome == ScreenshotOutcome::Pending && frame.timed_out;
    for (const std::string& line : summary_lines(summary)) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    state->finished = true;
    const Checks checks{frame.screenshot_good, config.smoke_city, config.smoke_npc,
                        config.smoke_muse};
    exit.write(succeeded(summary, checks) ? engine::app::AppExit::success()
                                          : engine::app::AppExit::error(1));
}

}  // namespace kovali::smoke
