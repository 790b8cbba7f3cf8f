/*
 * Simulates a client walking into a wall under an authoritative server and checks that the pose
 * shown to the player stays on the near side. Each frame runs the server up to the current time,
 * gives the arrived snapshots to the Predictor, records and sends the input, and then asks for the
 * shown pose. Inputs and snapshots wait in queues until their arrival time, which models the
 * network. The server stops at the wall by clamping x, while the client learns of it through a ray
 * query.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client_core/prediction.hpp"

namespace {

using prediction::MotionParams;
using prediction::Predictor;
using prediction::RayQuery;
using prediction::Sample;

constexpr float wall_x = 5.0f;
constexpr float server_radius = 0.3f;
constexpr double input_latency = 0.04;
constexpr double snapshot_latency = 0.05;
const MotionParams rules{.walk_speed = 4.0f,
                         .run_speed = 6.0f,
                         .accel = 20.0f,
                         .traction = 20.0f,
                         .free = true,
                         .grounded = true};

struct Input {
    double arrives;
    std::uint32_t stamp;
    glm::vec2 move;
};

struct Snapshot {
    double arrives;
    std::uint64_t tick;
    glm::vec3 position;
    // The stamp of the input in force and the number of ticks it has run. acked_at() turns them
    // into the point in the client's own input history that this position already includes.
    std::uint32_t ack_ms;
    std::uint32_t ack_ticks;
};

// The authority: applies the newest input that has arrived once per 1/60 s tick, with the same
// movement rules, and never lets the player through the wall.
class Server {
  public:
    void receive(const Input& input) { inbox_.push_back(input); }

    void tick(double now, std::deque<Snapshot>& outbox, double extra_latency) {
        // All inputs that have arrived are taken and the last one wins. The tick count restarts
        // when the stamp changes, so inputs sharing a stamp count as one.
        while (!inbox_.empty() && inbox_.front().arrives <= now) {
            if (inbox_.front().stamp != applied_.stamp) {
                ack_ticks_ = 0;
            }
            applied_ = inbox_.front();
            inbox_.pop_front();
        }
        const float q = glm::dot(applied_.move, applied_.move);
        // Normalising gives the same speed in every direction: (1, 0.6) has q = 1.36 and becomes
        // about (0.86, 0.51) times 4. The threshold also keeps a zero input from dividing by zero.
        const glm::vec2 target =
            q > 0.001f ? applied_.move / std::sqrt(q) * rules.walk_speed : glm::vec2(0.0f);
        const float step = (q > 0.001f ? rules.accel : rules.traction) / 60.0f;
        const glm::vec2 change = target - velocity_;
        // Each axis changes by at most 20 / 60, about 0.33 m/s, per tick, so a straight start
        // takes about 12 ticks to reach 4 m/s.
        velocity_ +=
            glm::vec2(std::clamp(change.x, -step, step), std::clamp(change.y, -step, step));
        position_.x += velocity_.x / 60.0f;
        position_.z += velocity_.y / 60.0f;
        // The centre stops one radius short, at 4.7. Only the x velocity is cleared, so a diagonal
        // walk goes on sliding along z.
        if (position_.x > wall_x - server_radius) {
            position_.x = wall_x - server_radius;
            velocity_.x = 0.0f;
        }
        ++tick_;
        // Raised after the move, so the first snapshot tick under a new input reports at least 1,
        // counting the movement already in the position.
        ++ack_ticks_;
        // Every third tick gives 20 snapshots per second. A stamp of 0 is the state before any
        // input has arrived, so no ticks are acknowledged then.
        if (tick_ % 3 == 0) {
            outbox.push_back(Snapshot{.arrives = now + snapshot_latency + extra_latency,
                                      .tick = tick_,
                                      .position = position_,
                                      .ack_ms = applied_.stamp,
                                      .ack_ticks = applied_.stamp == 0 ? 0 : ack_ticks_});
        }
    }

  private:
    std::deque<Input> inbox_;
    Input applied_{};
    glm::vec2 velocity_{0.0f};
    glm::vec3 position_{0.0f, 1.0f, 0.0f};
    std::uint64_t tick_ = 90'000;  // server time runs on its own base
    std::uint32_t ack_ticks_ = 0;
};

// Distance along the ray to the plane x = 5: from x = 4 with direction (1, 0, 0) it is 1. Rays
// parallel to the wall or leading away are turned down first, which also avoids dividing by zero,
// and an origin past the wall gives a negative distance and no hit.
RayQuery wall() {
    return [](glm::vec3 origin, glm::vec3 dir, float max) -> std::optional<float> {
        if (dir.x <= 0.0f) {
            return std::nullopt;
        }
        const float distance = (wall_x - origin.x) / dir.x;
        if (distance < 0.0f || distance > max) {
            return std::nullopt;
        }
        return distance;
    };
}

struct WalkRow {
    const char* name;
    glm::vec2 move;
    unsigned seed;
};

void PrintTo(const WalkRow& row, std::ostream* os) {
    *os << row.name;
}

class PredictionWallWalk : public testing::TestWithParam<WalkRow> {};

// Two seconds of walking into a wall the client only knows through its rays, with jittered
// frames and snapshot arrivals: neither the server nor the shown pose ever passes the wall.
TEST_P(PredictionWallWalk, ShownPoseNeverCrossesTheWall) {
    const WalkRow& row = GetParam();
    std::mt19937 random(row.seed);
    std::uniform_real_distribution<double> frame_jitter(-0.004, 0.004);
    std::uniform_real_distribution<double> arrival_jitter(0.0, 0.03);

    Server server;
    Predictor predictor;
    std::deque<Snapshot> in_flight;
    const RayQuery ray = wall();
    const double start = 3.0;  // the real clock has been running a while
    double server_clock = start;
    double now = start;
    double previous = start;
    float max_blend = 0.0f;
    float max_lead = 0.0f;
    float last_x = 0.0f;
    float server_x = 0.0f;

    while (now < start + 2.0) {
        // The server keeps a fixed step while frames vary by up to 4 ms, so a frame can cover no
        // tick or more than one.
        while (server_clock <= now) {
            server.tick(server_clock, in_flight, arrival_jitter(random));
            server_clock += 1.0 / 60.0;
        }
        // Snapshots are handled in order; a late one holds back the next.
        while (!in_flight.empty() && in_flight.front().arrives <= now) {
            const Snapshot s = in_flight.front();
            in_flight.pop_front();
            ASSERT_LT(s.position.x, wall_x);
            server_x = s.position.x;
            const std::optional<double> acked = Predictor::acked_at(now, s.ack_ms, s.ack_ticks);
            // The two times run on different bases: at counts from 3 s, while server_time starts
            // near 90000 / 60 = 1500 s.
            predictor.observe(Sample{.rotation = glm::quat(1, 0, 0, 0),
                                     .at = now,
                                     .server_time = static_cast<double>(s.tick) / 60.0,
                                     .position = s.position},
                              acked, rules);
        }

        // The predictor records the input at the same now that stamps the copy sent to the server,
        // so a returned stamp can be matched to this history.
        predictor.intend(now, row.move.x, row.move.y, false, false);
        server.receive(Input{
            .arrives = now + input_latency, .stamp = prediction::stamp(now), .move = row.move});

        const auto dt = static_cast<float>(now - previous);
        const std::optional<prediction::Shown> shown = predictor.shown(now, now, dt, ray);
        if (shown) {
            ASSERT_LT(shown->position.x, wall_x) << "at " << now - start << " s";
            max_lead = std::max(max_lead, shown->lead.x);
            last_x = shown->position.x;
        }
        max_blend = std::max(max_blend, predictor.blend);
        previous = now;
        now += 1.0 / 60.0 + frame_jitter(random);
    }
    // The walk did reach the wall, and prediction was in play on the way.
    EXPECT_FLOAT_EQ(server_x, wall_x - server_radius);
    EXPECT_GT(last_x, wall_x - 0.5f);
    EXPECT_EQ(max_blend, 1.0f);
    EXPECT_GT(max_lead, 0.3f);
    EXPECT_GT(predictor.block, 0.5f);
}

// The first two rows walk the same path and differ only in the random frame and arrival times.
INSTANTIATE_TEST_SUITE_P(Rows, PredictionWallWalk,
                         testing::Values(WalkRow{"straight", {1.0f, 0.0f}, 1},
                                         WalkRow{"straight_other_timing", {1.0f, 0.0f}, 2},
                                         WalkRow{"diagonal", {1.0f, 0.6f}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
