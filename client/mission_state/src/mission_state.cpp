/*
 * Turns each mission update into the state that the HUD reads, and answers questions about it by
 * time and position. `observe` takes an update as a full snapshot: what it lacks is emptied,
 * except the last reply notice. Values that count down are stored with their arrival time and
 * never ticked; the queries subtract the elapsed time on each call. Positions of sites, offers,
 * job, pads and ride are checked to be finite on the way in, so the queries do not check them
 * again. Returned pointers and string views refer into this state and last only until the next
 * `observe` or `clear`.
 */
#include "kovali/missions/mission_state.hpp"

#include <algorithm>
#include <cmath>

namespace kovali {

namespace {

using mission_state::Boost;
using mission_state::Offer;
using mission_state::Site;

bool finite(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// NaN and infinities give 0, as a server slip must not poison the HUD.
float clamp_finite(float value, float low, float high) {
    // The finite test has to come first, since std::clamp would hand a NaN back unchanged. A heat
    // of 7 with limits 0 and 4 becomes 4, but an infinite one becomes 0, not 4.
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0F;
}

// Whole seconds between `since` and `now`, at least 0 and at most the u32 range.
std::uint32_t elapsed_seconds(double since, double now) {
    const double elapsed = now - since;
    // Written as a negated comparison so that a NaN clock gives 0 as well as one that runs
    // backwards.
    if (!(elapsed > 0.0))
        return 0;
    // The cap comes before the cast because converting a double beyond the target's range is
    // undefined. Fractions are cut off: 2.9 s counts as 2.
    return static_cast<std::uint32_t>(std::min(elapsed, 4'294'967'295.0));
}

// Keeps the first `cap` entries that pass, in order, without copying any.
template <class T, class Drop>
void keep_first(std::vector<T>& items, std::size_t cap, Drop drop) {
    // Dropping comes before capping, so bad entries do not use up places: of 20 sites with 5 bad
    // ones, all 15 good ones stay under a cap of 16.
    std::erase_if(items, drop);
    if (items.size() > cap)
        items.resize(cap);
}

// Keeps the feed's order, which `at_terminal` and `nearest` rely on to choose between several
// matching sites. The strings are moved out only after filtering, so the predicate sees whole
// entries.
std::vector<Site> sites_of(std::vector<protocol::MissionSite>&& from) {
    keep_first(from, mission_state::max_sites, [](const protocol::MissionSite& s) {
        return !finite(s.door_x, s.door_y, s.door_z) ||
               !finite(s.terminal_x, s.terminal_y, s.terminal_z);
    });
    std::vector<Site> sites;
    sites.reserve(from.size());
    for (protocol::MissionSite& s : from)
        sites.push_back(Site{std::move(s.mission_id), std::move(s.title), std::move(s.summary),
                             std::move(s.shop), glm::vec3{s.door_x, s.door_y, s.door_z},
                             glm::vec3{s.terminal_x, s.terminal_y, s.terminal_z}, s.ready_in_s,
                             s.duration_s});
    return sites;
}

std::vector<Offer> offers_of(std::vector<protocol::ShopOffer>&& from) {
    keep_first(from, mission_state::max_offers,
               [](const protocol::ShopOffer& o) { return !finite(o.x, o.y, o.z) || o.price <= 0; });
    std::vector<Offer> offers;
    offers.reserve(from.size());
    for (protocol::ShopOffer& o : from)
        offers.push_back(Offer{std::move(o.item_id), std::move(o.title), std::move(o.description),
                               std::move(o.shop), o.price, glm::vec3{o.x, o.y, o.z}});
    return offers;
}

// Entries with 0 seconds left are stored too and count towards the cap; `boosts_now` is what
// leaves them out.
std::vector<Boost> boosts_of(std::vector<protocol::ActiveBoost>&& from) {
    if (from.size() > mission_state::max_boosts)
        from.resize(mission_state::max_boosts);
    std::vector<Boost> boosts;
    boosts.reserve(from.size());
    for (protocol::ActiveBoost& b : from)
        boosts.push_back(Boost{std::move(b.title), b.seconds_left});
    return boosts;
}

// Horizontal distance within `reach` (included) and vertical distance under 3 m.
bool within(glm::vec3 a, glm::vec3 b, float reach) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    // Height is tested apart from the horizontal reach, so a point on another floor does not
    // match: a difference of exactly 3 m is already too much. A NaN coordinate fails the
    // comparisons and gives false.
    return std::hypot(dx, dz) <= reach && std::abs(a.y - b.y) < 3.0F;
}

// A city view counts as being on no stage, the same as having no view.
bool stage_view(const std::optional<MissionView>& view) {
    return view && !view->city;
}

}  // namespace

void MissionState::observe(protocol::MissionUpdate&& update, double now) {
    sites = sites_of(std::move(update.sites));

    // Any other text, the empty one included, means no mission.
    if (update.phase == "active")
        phase = 1;
    else if (update.phase == "complete")
        phase = 2;
    else if (update.phase == "failed")
        phase = 3;
    else
        phase = 0;

    // Must be read before `view` is replaced below, or no change of stage could be seen.
    const bool before = stage_view(view);
    const std::size_t size = update.view_json.size();
    std::optional<MissionView> next;
    // One object only: the reader also takes the record's array form, which the feed never
    // sends.
    const std::size_t first = update.view_json.find_first_not_of(" \t\r\n");
    const bool object = first != std::string::npos && update.view_json[first] == '{';
    // The size is tested before parsing to bound the work: 65,536 bytes still pass, one more does
    // not. Text that is too long, not an object or unreadable leaves `next` empty, which ends a
    // view held until now.
    if (size >= 1 && size <= mission_state::max_view_bytes && object) {
        if (auto parsed = kovali_gameplay::read_mission_view(update.view_json))
            next = std::move(*parsed);
    }
    // Compares with the old view, so it must precede the assignment. The sequence view, view,
    // none, view raises the serial by 2, not 3.
    if (next && !view)
        ++view_serial;
    view = std::move(next);
    // Entering and leaving a stage both start the fade; going between a city view and no view does
    // not.
    if (before != stage_view(view))
        fade_start = now;

    mission_id = std::move(update.mission_id);
    title = std::move(update.title);
    score = update.score;
    credits = update.credits;
    paid = update.paid;
    reason = std::move(update.reason);
    returns_in_ms = update.returns_in_ms;

    offers = offers_of(std::move(update.offers));
    boosts = boosts_of(std::move(update.boosts));
    job_offers = std::move(update.job_offers);
    if (job_offers.size() > mission_state::max_job_offers)
        job_offers.resize(mission_state::max_job_offers);

    // A position that is not finite drops the whole job, even one without a target. The arrival
    // time is renewed with each update because `seconds_left` is counted from it.
    if (update.job && finite(update.job->x, update.job->y, update.job->z))
        job = mission_state::HeldJob{std::move(*update.job), now};
    else
        job.reset();

    heat = clamp_finite(update.heat, 0.0F, 4.0F);
    police_unit = update.police_unit;
    officer = update.officer;
    if (update.hack_locked_seconds != 0)
        hack_lock = mission_state::HackLock{update.hack_locked_seconds, now};
    else
        hack_lock.reset();

    // Only the difference of the two server times is kept, so the local clock need not agree with
    // the server's: 5000 against 4400 gives 600 s. A zero in either means no visa, while an
    // expired one is kept with 0 left. The comparison prevents the unsigned subtraction from
    // wrapping.
    if (update.visa_expires_at != 0 && update.server_now != 0) {
        const std::uint64_t remaining = update.visa_expires_at > update.server_now
                                            ? update.visa_expires_at - update.server_now
                                            : 0;
        visa = mission_state::Visa{remaining, now, update.visa_days, update.visa_held};
    } else {
        visa.reset();
    }

    crew = std::move(update.crew);
    if (crew.size() > mission_state::max_crew)
        crew.resize(mission_state::max_crew);
    air_pads = std::move(update.air_pads);
    keep_first(air_pads, mission_state::max_air_pads,
               [](const protocol::AirPad& p) { return !finite(p.x, p.y, p.z); });
    if (update.air && std::isfinite(update.air->remaining_m) &&
        finite(update.air->x, update.air->y, update.air->z))
        air = std::move(update.air);
    else
        air.reset();

    grapple_range = clamp_finite(update.grapple_range, 0.0F, 120.0F);

    // An empty or unknown code leaves the earlier notice running. A known one arriving at 10.0
    // shows until just before 14.5.
    if (const auto sentence = mission_state::reply_text(update.code))
        reply_notice =
            mission_state::Notice{std::string(*sentence), now + mission_state::notice_seconds};
    updated_at = now;
}

void MissionState::clear() {
    // Saved across the reset so that the next view still gets a serial not used before.
    const std::uint64_t serial = view_serial;
    *this = MissionState{};
    view_serial = serial;
}

std::vector<Boost> MissionState::boosts_now(double now) const {
    const std::uint32_t elapsed = elapsed_seconds(updated_at, now);
    std::vector<Boost> running;
    // The strict comparison drops boosts that have just run out and keeps the subtraction from
    // wrapping. With 30 s left at 10.0, a call at 12.9 reports 28.
    for (const Boost& boost : boosts)
        if (boost.seconds_left > elapsed)
            running.push_back(Boost{boost.title, boost.seconds_left - elapsed});
    return running;
}

std::optional<glm::vec3> MissionState::job_target() const {
    if (!job || !job->status.has_task || !job->status.has_target)
        return std::nullopt;
    return glm::vec3{job->status.x, job->status.y, job->status.z};
}

const Site* MissionState::at_terminal(glm::vec3 point) const {
    if (view)
        return nullptr;
    for (const Site& site : sites)
        if (within(site.terminal, point, 3.0F))
            return &site;
    return nullptr;
}

float MissionState::fade(double now) const {
    if (!fade_start)
        return 0.0F;
    // Subtracting as doubles first keeps the short interval exact enough even when the clock is
    // large. At 0.575 s the last line gives 1 - 0.325 / 0.65 = 0.5.
    const auto t = static_cast<float>(now - *fade_start);
    if (!(t >= 0.0F) || t >= 0.9F)  // a NaN clock shows no fade
        return 0.0F;
    if (t < 0.25F)
        return 1.0F;
    return 1.0F - (t - 0.25F) / 0.65F;
}

std::optional<std::string_view> MissionState::notice(double now) const {
    if (reply_notice && reply_notice->until > now)
        return std::string_view(reply_notice->text);
    return std::nullopt;
}

std::optional<mission_state::Nearest> MissionState::nearest(glm::vec3 point) const {
    std::optional<mission_state::Nearest> best;
    for (const Site& site : sites) {
        const float distance = std::hypot(site.door.x - point.x, site.door.z - point.z);
        // A NaN distance (a NaN point) sorts after every number; ties keep the earlier site.
        const bool closer = !best || distance < best->distance ||
                            (std::isnan(best->distance) && !std::isnan(distance));
        if (closer)
            best = mission_state::Nearest{&site, distance};
    }
    return best;
}

std::optional<mission_state::JobTask> MissionState::job_task(double now) const {
    if (!job || !job->status.has_task)
        return std::nullopt;
    // A task whose time has run out is still returned, with 0 seconds, until an update removes it.
    const std::uint32_t elapsed = elapsed_seconds(job->at, now);
    const std::uint32_t left =
        job->status.seconds_left > elapsed ? job->status.seconds_left - elapsed : 0;
    return mission_state::JobTask{&job->status, left};
}

// With overlapping offers the earlier one in the feed wins.
const Offer* MissionState::offer_at(glm::vec3 point) const {
    for (const Offer& offer : offers)
        if (within(offer.position, point, 4.6F))
            return &offer;
    return nullptr;
}

}  // namespace kovali
