/*
 * Runs one player's jobs from a fixed table of offers. Commands change the state at once, while
 * step ends a task by expiry or by arrival, so it has to be called regularly with the same
 * millisecond clock. The two share task_ends_, set only while a task is in hand, and next_target_,
 * which moves on when a task is done, dropped or runs out but stays put when the player quits.
 */
#include "job_board.hpp"

#include <array>
#include <cmath>

namespace devserver {
namespace {

constexpr std::array<JobBoard::Job, 3> kJobs{{
    {"courier", "Street Courier", "Carry parcels from door to door along the street.",
     "40 credits a task", "Take the parcel to the gold marker",
     "The courier drone waits above the drop-off.", 40},
    {"lamp_check", "Lamp Check", "Walk the street and check the lamps one by one.",
     "30 credits a task", "Check the lamp at the gold marker",
     "Stand under the marker to log the lamp.", 30},
    // The one job that lets its holder rob the downed.
    {"criminal", "Street Criminal", "Case the street and rob those knocked down on it.",
     "20 credits a task, and what you rob", "Case the spot at the gold marker",
     "Stand under the marker, and keep away from the police drone.", 20},
}};

}  // namespace

JobBoard::JobBoard(std::vector<Vec3> targets) : targets_(std::move(targets)) {}

// Ends the task in hand and counts it as failed. Callers must not use job_ afterwards without a
// check, since the third strike clears it.
void JobBoard::strike() {
    task_ends_.reset();
    if (++strikes_ >= kMaxStrikes)
        job_ = nullptr;  // fired; the strikes stay with the player
}

std::string JobBoard::command(std::string_view payload, std::uint64_t now) {
    if (payload.starts_with("take ")) {
        if (job_)
            return "JOB_HAVE_ONE";
        // A quit at 50000 refuses new jobs up to 169999 and allows them from 170000. Being fired
        // for a task dropped or run out leaves quit_at_ alone, so it starts no wait.
        if (quit_at_ && now - *quit_at_ < kQuitWaitMs)
            return "JOB_WAIT";
        const std::string_view id = payload.substr(5);
        for (const Job& job : kJobs) {
            // Refusing every job when there are no targets also protects the modulo by
            // targets_.size() elsewhere: a task needs a held job, and a held job needs a target.
            if (job.id == id && !targets_.empty()) {
                job_ = &job;
                ever_held_ = true;
                strikes_ = 0;
                tasks_done_ = 0;
                return "JOB_TAKEN";
            }
        }
        return "JOB_NO_WORK";
    }
    if (payload == "start") {
        if (!job_)
            return "JOB_NONE";
        if (task_ends_)
            return "JOB_BUSY";
        task_ends_ = now + kTaskMs;
        return "JOB_STARTED";
    }
    if (payload == "drop") {
        if (!job_)
            return "JOB_NONE";
        if (!task_ends_)
            return "JOB_NO_TASK";
        next_target_ = (next_target_ + 1) % targets_.size();
        strike();
        return {};
    }
    if (payload == "quit") {
        if (!job_)
            return "JOB_NONE";
        // Leaving in the middle of a task costs a strike. It shows in status only until the next
        // job is taken, which starts again from zero.
        if (task_ends_)
            strike();
        job_ = nullptr;
        task_ends_.reset();
        quit_at_ = now;
        return "JOB_QUIT";
    }
    return {};
}

std::uint32_t JobBoard::step(std::uint64_t now, Vec3 feet) {
    if (!job_ || !task_ends_)
        return 0;
    // Time is checked before place, so arriving on the step that reaches the deadline is too late:
    // a task started at 10000 fails on a step at 130000.
    if (now >= *task_ends_) {
        next_target_ = (next_target_ + 1) % targets_.size();
        strike();
        return 0;
    }
    const Vec3 target = targets_[next_target_];
    // Height is tested apart from ground distance, so standing right above or below the marker by
    // 3 m or more does not finish the task.
    if (std::hypot(feet.x - target.x, feet.z - target.z) > kTaskReach ||
        std::abs(feet.y - target.y) >= 3.0f)
        return 0;
    task_ends_.reset();
    ++tasks_done_;
    next_target_ = (next_target_ + 1) % targets_.size();
    return job_->credits;
}

std::vector<protocol::JobOffer> JobBoard::offers() const {
    std::vector<protocol::JobOffer> offers;
    if (targets_.empty())
        return offers;
    for (const Job& job : kJobs)
        offers.push_back({std::string(job.id), std::string(job.title), std::string(job.summary),
                          std::string(job.pay)});
    return offers;
}

std::optional<Vec3> JobBoard::target() const {
    if (!job_ || !task_ends_)
        return std::nullopt;
    return targets_[next_target_];
}

std::optional<protocol::JobStatus> JobBoard::status(std::uint64_t now) const {
    if (!ever_held_)
        return std::nullopt;
    protocol::JobStatus status;
    status.strikes = strikes_;
    status.max_strikes = kMaxStrikes;
    if (!job_)
        return status;
    status.job = std::string(job_->id);
    status.title = std::string(job_->title);
    status.tasks_done = tasks_done_;
    status.pay = job_->credits;
    if (const auto point = target()) {
        status.has_task = true;
        status.objective = std::string(job_->objective);
        status.hint = std::string(job_->hint);
        status.has_target = true;
        status.x = point->x;
        status.y = point->y;
        status.z = point->z;
        const std::uint64_t left = *task_ends_ > now ? *task_ends_ - now : 0;
        // Rounds up, so 1 ms left still shows as 1 second, 1001 ms shows as 2, and 0 appears only
        // when the time is up.
        status.seconds_left = static_cast<std::uint32_t>((left + 999) / 1000);
    }
    return status;
}

}  // namespace devserver
