// Feeds arbitrary bytes as a mission update from the server: whatever decodes is mirrored twice
// (so the second update meets a held view and notice), every query and text runs at several
// times, and the mirror is cleared. None of it may crash or reach undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "kovali/missions/mission_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = protocol::MissionUpdate::decode(std::span<const std::uint8_t>(data, size));
    if (!decoded)
        return 0;
    kovali::MissionState mirror;
    protocol::MissionUpdate again = *decoded;
    mirror.observe(std::move(*decoded), 1.0);
    mirror.observe(std::move(again), 2.5);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (double now : {0.0, 2.5, 7.0, 1e12, -1e12, nan}) {
        (void)mirror.boosts_now(now);
        (void)mirror.fade(now);
        (void)mirror.notice(now);
        (void)mirror.job_task(now);
        if (mirror.visa)
            (void)mirror.visa->line(now);
        for (float progress : {0.0F, 0.5F, 2.0F, std::numeric_limits<float>::quiet_NaN()})
            (void)mirror.police_line(now, 1, progress, progress);
    }
    (void)mirror.job_target();
    for (const kovali::mission_state::Site& site : mirror.sites) {
        (void)mirror.at_terminal(site.terminal);
        (void)mirror.nearest(site.door);
    }
    for (const kovali::mission_state::Offer& offer : mirror.offers)
        (void)mirror.offer_at(offer.position);
    (void)kovali::mission_state::reply_text(mirror.reason);
    (void)kovali::mission_state::clock(static_cast<std::uint64_t>(mirror.score));
    mirror.clear();
    return 0;
}
