#pragma once
// The devserver's job board for one player: a few job offers, the held job and its task in hand.
// A task sends the player to a point of the city; it is done when the player reaches it and
// failed when its time runs out or it is given up, which counts as a strike. Three strikes and
// the job is gone. The board answers the JOB payloads "take ID", "start", "drop" and "quit" with
// the mission feed's reply codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/vec3.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace devserver {

using kovali_gameplay::Vec3;

inline constexpr std::uint32_t kMaxStrikes = 3;
inline constexpr std::uint64_t kTaskMs = 120'000;
inline constexpr std::uint64_t kQuitWaitMs = 120'000;
inline constexpr float kTaskReach = 3.0f;  // metres, on the ground

class JobBoard {
  public:
    // Tasks lead to these points in turn; none gives a board without work.
    explicit JobBoard(std::vector<Vec3> targets);

    // The reply code for one JOB payload at `now` (ms); empty for a payload that is no verb.
    std::string command(std::string_view payload, std::uint64_t now);
    // Checks the task in hand against the player's feet at `now`: the credits a task done
    // earned (0 when none was done this step).
    std::uint32_t step(std::uint64_t now, Vec3 feet);

    std::vector<protocol::JobOffer> offers() const;
    // The held job, or after one the strikes it left; none before any job was taken.
    std::optional<protocol::JobStatus> status(std::uint64_t now) const;
    bool held() const { return job_ != nullptr; }
    // The task's target while a task is in hand.
    std::optional<Vec3> target() const;

    struct Job {
        std::string_view id;
        std::string_view title;
        std::string_view summary;
        std::string_view pay;
        std::string_view objective;
        std::string_view hint;
        std::uint32_t credits;
    };

  private:
    void strike();

    std::vector<Vec3> targets_;
    const Job* job_ = nullptr;
    bool ever_held_ = false;
    std::uint32_t strikes_ = 0;
    std::uint32_t tasks_done_ = 0;
    std::size_t next_target_ = 0;
    std::optional<std::uint64_t> task_ends_;  // while a task is in hand
    std::optional<std::uint64_t> quit_at_;
};

}  // namespace devserver
