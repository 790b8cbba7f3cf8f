/*
 * Turns mission updates into a phase, a stage view and a screen fade. The view lives from the
 * first non-idle update until phase 0, and run counts how often one was created.
 */
#include "kovali/client/mission_state.hpp"

#include <algorithm>
#include <cmath>

#include "kovali/gameplay/mission/view.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace kovali {

void MissionState::observe(const protocol::MissionUpdate& update, double now) {
    std::uint8_t next = 0;
    if (update.phase == "active")
        next = 1;
    else if (update.phase == "complete")
        next = 2;
    else if (update.phase == "failed")
        next = 3;
    // Only a change into complete or failed starts the fade, so repeated updates do not restart
    // it.
    if ((next == 2 || next == 3) && next != phase)
        fade_start = now;
    phase = next;
    // The finite check comes first because clamp would let NaN through.
    grapple_range =
        std::isfinite(update.grapple_range) ? std::clamp(update.grapple_range, 0.0F, 120.0F) : 0.0F;
    if (next == 0) {
        view.reset();
        return;
    }
    if (!view) {
        view.emplace();
        ++run;
    }
    view->title = update.title;
    // The stage as the view describes it; a view that does not read shows no stage.
    if (auto read = kovali_gameplay::read_mission_view(update.view_json)) {
        view->city = read->city;
        view->show = std::move(read->show);
    } else {
        view->show = {};
    }
}

float MissionState::fade(double now) const {
    if (!fade_start)
        return 0.0F;
    const double since = now - *fade_start;
    if (since < 0.0 || since >= 0.9)
        return 0.0F;
    if (since < 0.25)
        return 1.0F;
    // Full for 0.25 s, then linear over 0.65 s: at 0.575 s it gives 1 - 0.325 / 0.65 = 0.5.
    return static_cast<float>(1.0 - (since - 0.25) / 0.65);
}

}  // namespace kovali
