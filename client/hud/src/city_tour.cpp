// The unattended city tour of `--smoke-city`.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "kovali/city/city_stream.hpp"
#include "kovali/hud/city_map.hpp"
#include "kovali/kernel/screenshot_file.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/network/command.hpp"
#include "kovali/world/world.hpp"

namespace kovali::city_navigation {

namespace ecs = engine::ecs;

namespace {

glm::vec3 position_of(const Destination& d) {
    return {d.position.x, d.position.y, d.position.z};
}

// The destination nearest to `point`; the earliest on a tie.
const Destination* nearest(const std::vector<Destination>& destinations, glm::vec3 point) {
    // Stays null only for an empty list. The first destination is taken whatever its distance,
    // since the test below lets it in without a comparison. The result points into `destinations`,
    // so it must not outlive that vector.
    const Destination* best = nullptr;
    float best_distance = std::numeric_limits<float>::infinity();
    for (const Destination& d : destinations) {
        const float distance = glm::length(position_of(d) - point);
        if (best == nullptr || distance < best_distance) {
            best = &d;
            best_distance = distance;
        }
    }
    return best;
}

// The shortest digits that read back as `v`, written out without an exponent and with a digit
// after the point.
std::string coordinate(float v) {
    // Infinity and NaN are written without an exponent, so the parsing below would find no 'e' to
    // split at. They are formatted directly.
    if (!std::isfinite(v))
        return fmt::format("{}", v);
    std::array<char, 64> buffer{};
    // Scientific form gives one shape to take apart, whatever the size of the value: 1234.5
    // becomes "1.2345e+03".
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                            std::chars_format::scientific);
    if (error != std::errc{})
        return fmt::format("{}", v);
    std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    std::string sign;
    if (text.starts_with('-')) {
        sign = "-";
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    int exponent = 0;
    // `from_chars` does not accept a leading plus, so it is stepped over. A minus is left in place
    // and read as part of the number.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    std::string digits;
    for (const char c : text.substr(0, e))
        if (c != '.')
            digits += c;
    // The value is 0.DIGITS times ten to the power `point`.
    const int point = exponent + 1;
    // The point lands before, after or inside the digits. For 1234.5 the digits are "12345" and
    // `point` is 4, so the last return gives "1234.5".
    const auto count = static_cast<int>(digits.size());
    // 0.05 arrives as "5e-02": `point` is -1, so one zero goes between "0." and the digit.
    if (point <= 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    // 1200 arrives as "1.2e+03": digits "12" and `point` 4, so two zeros are appended, then ".0".
    // Zero itself has one digit and `point` 1 and gives "0.0".
    if (point >= count)
        return sign + digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
}

void print_out(const TourLines* lines, const std::string& line) {
    // A callback gets the line without a newline; only the stdout path adds one. The flush there
    // makes the line visible at once to a process reading the output through a pipe.
    if (lines != nullptr && lines->out) {
        lines->out(line);
        return;
    }
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void print_err(const TourLines* lines, const std::string& line) {
    if (lines != nullptr && lines->err) {
        lines->err(line);
        return;
    }
    std::fputs((line + "\n").c_str(), stderr);
}

// Ends the tour for good: `smoke_tour` returns early once `failed` is set, and nothing here clears
// it.
void fail(CityTour& tour, const TourLines* lines, const std::string& line) {
    tour.failed = true;
    print_err(lines, line);
}

// The stops of a regional world: per region the destination nearest its middle, or none.
std::deque<Destination> regional_stops(
    const world_contract::presentation::CityPresentation& presentation,
    const world_contract::regions::WorldAtlas& atlas) {
    // Stops keep the order of `atlas.regions`. A region without a destination adds nothing, which
    // leaves the queue short, and `smoke_tour` detects that by its size.
    std::deque<Destination> stops;
    for (const world_contract::regions::WorldRegion& region : atlas.regions) {
        const glm::vec3 middle{(region.bounds_min.x + region.bounds_max.x) / 2.0F, 0.0F,
                               (region.bounds_min.z + region.bounds_max.z) / 2.0F};
        const Destination* best = nullptr;
        float best_distance = std::numeric_limits<float>::infinity();
        for (const Destination& d : presentation.destinations) {
            // Membership is decided by the atlas lookup rather than by the bounds used for the
            // middle. A destination that lies in no region is passed over.
            const world_contract::regions::WorldRegion* in =
                atlas.region_at({d.position.x, d.position.z});
            if (in == nullptr || in->id != region.id)
                continue;
            const glm::vec3 offset = position_of(d) - middle;
            // The squared length ranks distances just as the length does, without a square root.
            // The middle lies at height 0, so a destination's own height counts towards its
            // distance.
            const float distance = glm::dot(offset, offset);
            if (best == nullptr || distance < best_distance) {
                best = &d;
                best_distance = distance;
            }
        }
        if (best != nullptr)
            stops.push_back(*best);
    }
    return stops;
}

// Saves the stop screenshots the renderer has delivered.
void save_shots(CityTour& tour, engine::render::Screenshots* screenshots, const TourLines* lines) {
    if (screenshots == nullptr)
        return;
    // Returning false keeps a shot whose image has not arrived, to be asked for again on a later
    // call. Both a saved image and a failed one are erased, so an error is printed once. A failed
    // screenshot does not fail the tour.
    std::erase_if(tour.shots, [&](const auto& shot) {
        auto image = screenshots->take(shot.first);
        if (!image)
            return false;
        if (!*image) {
            print_err(lines, fmt::format("City tour screenshot failed: {}", image->error()));
            return true;
        }
        const auto& picture = **image;
        if (auto saved =
                smoke::save_screenshot(shot.second, picture.width, picture.height, picture.rgba);
            !saved)
            print_err(lines, fmt::format("City tour screenshot failed: {}", saved.error()));
        return true;
    });
}

}  // namespace

// Takes destinations in list order, not by distance, and stops at `max_far_stops`. One at exactly
// `far_distance` from `start` does not count as far.
std::deque<Destination> whole_city_stops(
    const world_contract::presentation::CityPresentation& presentation, glm::vec3 start) {
    std::deque<Destination> stops;
    for (const Destination& d : presentation.destinations) {
        if (stops.size() == max_far_stops)
            break;
        if (glm::length(position_of(d) - start) > far_distance)
            stops.push_back(d);
    }
    return stops;
}

// Works byte by byte and keeps the length: "old town/2" becomes "old_town_2". A non-ASCII
// character in UTF-8 turns into one underscore per byte. Path separators are replaced too, so an
// id cannot add a directory to the file name.
std::string slug(std::string_view id) {
    std::string out(id);
    for (char& c : out) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!keep)
            c = '_';
    }
    return out;
}

// Puts the stop's slug between stem and extension, in the same directory: "out/tour.jpg" with the
// id "old town" gives "out/tour-old_town.jpg".
std::filesystem::path stop_screenshot(const std::filesystem::path& shot, std::string_view id) {
    std::string stem = shot.stem().string();
    if (stem.empty())
        stem = "city-tour";
    std::string extension = shot.extension().string();
    // `extension()` includes the dot, so a size of 1 means a name ending in a bare dot. That case
    // and a missing extension both fall back to png.
    extension = extension.size() > 1 ? extension.substr(1) : "png";
    return shot.parent_path() / fmt::format("{}-{}.{}", stem, slug(id), extension);
}

std::string vec3_text(glm::vec3 v) {
    return fmt::format("Vec3({}, {}, {})", coordinate(v.x), coordinate(v.y), coordinate(v.z));
}

// The stream has settled when nothing is loading, what was planned is ready and no proxy is
// pending. An empty plan passes as well, with 0 ready of 0 planned, so `smoke_tour` checks for
// that separately before planning.
bool scene_ready(const city_stream::CityStream& city, const world_chunks::WorldChunks* chunks,
                 glm::vec3 player) {
    const city_stream::CityStreamStats& s = city.stats;
    return s.loads == 0 && s.ready == s.planned && s.pending_proxies == 0 &&
           (chunks == nullptr || chunks->local_scene_ready(city, player));
}

// Advances the tour a step per call: wait for the world, plan the queue once, then alternate
// between sending a travel request and waiting to arrive. The state between calls lives in
// `CityTour`; `complete` and `failed` are its two end states.
void smoke_tour(ecs::Res<Settings> settings, ecs::Res<WorldState> world,
                std::optional<ecs::Res<city_stream::CityStream>> city,
                ecs::Res<engine::time::RealTime> clock,
                std::optional<ecs::Res<network::Bridge>> bridge,
                std::optional<ecs::Res<TourLines>> lines_res,
                std::optional<ecs::ResMut<engine::render::Screenshots>> screenshots,
                PlayerPlaces players, std::optional<ecs::Res<world_chunks::WorldChunks>> chunks,
                ecs::ResMut<CityTour> tour_res) {
    if (!settings->config.smoke_city)
        return;
    const TourLines* lines = lines_res ? &(**lines_res) : nullptr;
    // Comes before the early return below, so that images delivered after the last stop, or after
    // a failure, are still saved.
    if (!tour_res.read().shots.empty())
        save_shots(*tour_res, screenshots ? &**screenshots : nullptr, lines);
    const CityTour& seen = tour_res.read();
    if (seen.complete || seen.failed || !world->world_ready || !world->assets_ready || !city ||
        !world->local_player)
        return;
    std::optional<glm::vec3> here;
    for (auto [player, transform] : players)
        if (player.id == *world->local_player) {
            here = transform.translation;
            break;
        }
    if (!here)
        return;
    const glm::vec3 p = *here;
    const city_stream::CityStream& stream = (**city);
    const bool ready = scene_ready(stream, chunks ? &**chunks : nullptr, p);

    // Checked before planning and before the arrival test, so a failed asset ends the tour at
    // whichever stage it shows up.
    if (!stream.failed_assets.empty()) {
        fail(*tour_res, lines,
             fmt::format("CITY_TOUR_FAILED detail_assets={}", stream.failed_assets.size()));
        return;
    }

    if (!seen.planned) {
        if (!ready || stream.stats.planned == 0)
            return;
        if (!stream.presentation) {
            fail(*tour_res, lines, "CITY_TOUR_FAILED no presentation");
            return;
        }
        const auto& presentation = *stream.presentation;
        std::deque<Destination> queue = stream.atlas ? regional_stops(presentation, *stream.atlas)
                                                     : whole_city_stops(presentation, p);
        // The destination nearest the starting point goes last, so the tour ends about where it
        // began. It may repeat a stop already in the queue.
        if (const Destination* home = nearest(presentation.destinations, p))
            queue.push_back(*home);
        // One stop per region plus the way home: with 4 regions the queue must hold 5. If one
        // region had no destination it would hold 4 and the tour fails.
        if (stream.atlas && queue.size() != stream.atlas->regions.size() + 1) {
            fail(*tour_res, lines, "CITY_TOUR_FAILED missing regional destination");
            return;
        }
        // Asks for at least two stops besides home. An atlas with a single region passes the test
        // above with 2 entries and fails here.
        if (queue.size() < 3) {
            fail(*tour_res, lines, "CITY_TOUR_FAILED too few distant destinations");
            return;
        }
        CityTour& tour = *tour_res;
        tour.queue = std::move(queue);
        tour.planned = true;
    }

    const double t = clock->elapsed_secs_f64();
    if (seen.current) {
        const Destination& stop = *seen.current;
        // Being near the stop is not enough. Right after the request the stream's figures may
        // still describe the old surroundings as ready, so a plan newer than the request is
        // required, along with a minimum time since it was sent.
        const bool reached = ready && glm::length(p - position_of(stop)) < arrival_radius &&
                             stream.stats.plans > seen.plans_at_send &&
                             t - seen.sent_at > min_stay_s;
        if (reached) {
            CityTour& tour = *tour_res;
            // Remains "legacy" without an atlas, and also when the player stands in no region. The
            // region comes from the player's position, not from the stop's.
            std::string region = "legacy";
            if (stream.atlas)
                if (const auto* in = stream.atlas->region_at({p.x, p.z})) {
                    region = in->id;
                    tour.verified_regions.insert(in->id);
                }
            const city_stream::CityStreamStats& s = stream.stats;
            // The floor of one millisecond avoids dividing by zero and caps the printed rate at
            // 1000. The rate is that of this single frame, not an average over the visit.
            const double frame = std::max(clock->delta_secs_f64(), 0.001);
            print_out(lines, fmt::format("CITY_VISIT destination={} region={} metadata_ready={} "
                                         "position={} buildings={} props={} roads={} proxies={} "
                                         "building_proxies={} lights={} load_slots={} ready={}/{} "
                                         "visit_seconds={:.2f} fps={:.1f}",
                                         stop.id, region, stream.atlas ? "true" : "false",
                                         vec3_text(p), s.buildings, s.props, s.roads, s.proxies,
                                         s.building_proxies, s.lights, s.loads, s.ready, s.planned,
                                         t - tour.sent_at, 1.0 / frame));
            // Only asks for the image here. The handle is kept with its target path until
            // `save_shots` can collect the picture.
            if (settings->config.screenshot && screenshots)
                tour.shots.emplace_back((*screenshots)->request(),
                                        stop_screenshot(*settings->config.screenshot, stop.id));
            tour.visits += 1;
            // `stop` refers into `current`, so the reset has to follow its last use.
            tour.current.reset();
            tour.next_at = t + pause_s;
        } else if (t - seen.sent_at > request_timeout_s) {
            fail(*tour_res, lines, fmt::format("CITY_TOUR_FAILED destination={} timeout", stop.id));
        }
        return;
    }
    if (t < seen.next_at)
        return;
    // Reached only with no stop under way, so an empty queue means that the last visit has been
    // counted.
    if (seen.queue.empty()) {
        CityTour& tour = *tour_res;
        tour.complete = true;
        print_out(lines, fmt::format("CITY_TOUR_COMPLETE visits={} verified_regions={}",
                                     tour.visits, tour.verified_regions.size()));
        return;
    }
    CityTour& tour = *tour_res;
    // Copied out first, because `pop_front` destroys the element.
    Destination stop = tour.queue.front();
    tour.queue.pop_front();
    if (!bridge) {
        tour.failed = true;
        return;
    }
    (**bridge).publish(protocol::ClientInput{});
    // A refused command ends the tour; the stop is already off the queue and is not retried.
    if (!(**bridge).send(network::Command{network::Command::Travel{stop.id}})) {
        tour.failed = true;
        return;
    }
    print_out(lines, fmt::format("CITY_TRAVEL_REQUEST destination={}", stop.id));
    // The move comes after the last use of `stop.id`. The time and plan count stored next are the
    // baseline for the arrival test and the timeout, so `visit_seconds` includes the journey.
    tour.current = std::move(stop);
    tour.sent_at = t;
    tour.plans_at_send = stream.stats.plans;
}

}  // namespace kovali::city_navigation
