/*
 * Drives an App from plugin registration to exit. Adding plugins fills the schedules at once, but
 * mistakes made there are only collected in errors_ and surface when build() runs. update() calls
 * build() until the first frame has started, then ages the messages and runs the schedules in
 * frame_order_. run() repeats update() and asks should_exit() after each complete frame.
 */
#include <engine/app/app.hpp>

#include <algorithm>
#include <cstdio>

#include <fmt/core.h>

#include <engine/log/log.hpp>

namespace engine::app {

App::App() {
    for (ScheduleLabel label : {First, PreUpdate, Update, PostUpdate, Last}) {
        schedule(label);
        frame_order_.push_back(label.name);
    }
    // Startup stays out of frame_order_, so update() runs it separately and nothing can be placed
    // after it.
    schedule(Startup);
    add_message<AppExit>();
}

ecs::Schedule& App::schedule(ScheduleLabel label) {
    for (ecs::Schedule& s : schedules_) {
        if (s.name() == label.name) {
            return s;
        }
    }
    // Growing the vector may move the schedules, so a reference returned earlier must not be kept
    // across the creation of a new label.
    return schedules_.emplace_back(std::string(label.name));
}

App& App::add_schedule_after(ScheduleLabel existing, ScheduleLabel added) {
    schedule(added);
    auto it = std::find(frame_order_.begin(), frame_order_.end(), existing.name);
    if (it == frame_order_.end()) {
        errors_.push_back(fmt::format("schedule {} is not part of the frame", existing.name));
    } else {
        // The view is stored, not a copy, so the label's text must outlive the app. Adding A and
        // then B after Update gives Update, B, A.
        frame_order_.insert(it + 1, added.name);
    }
    return *this;
}

void App::add_group(PluginGroupBuilder group) {
    for (PluginGroupBuilder::Entry& entry : group.entries_) {
        if (entry.enabled) {
            add_plugin(entry.type, entry.name, *entry.plugin);
        }
    }
}

void App::add_plugin(ecs::TypeId type, std::string_view name, Plugin& plugin) {
    // The type is recorded before build() runs, so a plugin that adds its own type again gets an
    // error instead of endless recursion.
    if (!plugins_.insert(type).second) {
        errors_.push_back(fmt::format("plugin {} was added twice", name));
        return;
    }
    plugin_order_.push_back(type);
    plugin.build(*this);
}

std::expected<void, std::string> App::build() {
    // errors_ is never emptied, so after one such mistake each later build() fails with the same
    // first message.
    if (!errors_.empty()) {
        return std::unexpected(errors_.front());
    }
    for (ecs::Schedule& s : schedules_) {
        if (auto built = s.build(); !built) {
            return built;
        }
    }
    return {};
}

std::expected<void, std::string> App::update() {
    if (!started_) {
        if (auto built = build(); !built) {
            return built;
        }
    }
    for (auto update_messages : message_updates_) {
        update_messages(world_);
    }
    if (!started_) {
        // Set before Startup runs, so a failing Startup is not repeated by the next update().
        started_ = true;
        if (auto ran = schedule(Startup).run(world_); !ran) {
            return ran;
        }
    }
    for (std::string_view name : frame_order_) {
        if (auto ran = schedule(ScheduleLabel{name}).run(world_); !ran) {
            return ran;
        }
    }
    if (world_.check_change_ticks()) {
        for (ecs::Schedule& s : schedules_) {
            s.check_change_ticks(world_.change_tick());
        }
    }
    return {};
}

std::optional<AppExit> App::should_exit() {
    ecs::MessageReader<AppExit> reader(world_.find_resource<ecs::Messages<AppExit>>(),
                                       &exit_cursor_);
    for (const AppExit& exit : reader.read()) {
        // The first error wins over any success: success then error 5 gives 5, error 5 then error
        // 9 stays 5. The cursor is a member, so reading resumes where the previous call stopped.
        if (!exit_ || (exit_->is_success() && exit.is_error())) {
            exit_ = exit;
        }
    }
    return exit_;
}

App& App::set_runner(std::function<AppExit(App&)> runner) {
    runner_ = std::move(runner);
    return *this;
}

AppExit App::run() {
    if (runner_) {
        return runner_(*this);
    }
    while (true) {
        if (auto frame = update(); !frame) {
            log::error("engine::app", "{}", frame.error());
            return AppExit::error(1);
        }
        if (std::optional<AppExit> exit = should_exit()) {
            return *exit;
        }
    }
}

}  // namespace engine::app
