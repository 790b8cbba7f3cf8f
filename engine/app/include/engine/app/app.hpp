#pragma once
// The application: one world, the schedules of a frame and the plugins that fill them.
//
// A frame (update) first ages every message queue, then runs First, PreUpdate, Update,
// PostUpdate and Last; the very first frame runs Startup before First. run() repeats frames
// until a system writes an AppExit message and returns it (the first error if any).

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <engine/app/app_exit.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/ecs.hpp>

namespace engine::app {

struct ScheduleLabel {
    std::string_view name;
    friend bool operator==(ScheduleLabel, ScheduleLabel) = default;
};

inline constexpr ScheduleLabel Startup{"Startup"};
inline constexpr ScheduleLabel First{"First"};
inline constexpr ScheduleLabel PreUpdate{"PreUpdate"};
inline constexpr ScheduleLabel Update{"Update"};
inline constexpr ScheduleLabel PostUpdate{"PostUpdate"};
inline constexpr ScheduleLabel Last{"Last"};

class App {
  public:
    App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    ecs::World& world() { return world_; }
    const ecs::World& world() const { return world_; }

    // Plugins, plugin groups (PluginGroup or PluginGroupBuilder), in order. Each plugin type is
    // added once; adding it again is an error reported by update() and run().
    template <class... P>
    App& add_plugins(P&&... plugins) {
        (add_one(std::forward<P>(plugins)), ...);
        return *this;
    }
    template <class P>
    bool is_plugin_added() const {
        return plugins_.contains(ecs::type_id<P>());
    }
    // The plugins built so far, in the order they were added; a plugin added by another's build
    // stands right after it.
    const std::vector<ecs::TypeId>& added_plugins() const { return plugin_order_; }

    // Systems, given as callables or SystemConfigs (system, chain, group, with sets and order).
    template <class S>
    App& add_systems(ScheduleLabel label, S&& systems) {
        schedule(label).add(ecs::detail::into_configs(std::forward<S>(systems)));
        return *this;
    }
    App& configure_sets(ScheduleLabel label, ecs::SetConfigs sets) {
        schedule(label).configure(std::move(sets));
        return *this;
    }

    template <class T>
    App& insert_resource(T value) {
        world_.insert_resource<T>(std::move(value));
        return *this;
    }
    // Inserts T's default value only when no T exists yet.
    template <class T>
    App& init_resource() {
        world_.init_resource<T>();
        return *this;
    }
    // Registers the message queue of T (once; again is harmless).
    template <class T>
    App& add_message() {
        if (messages_.insert(ecs::type_id<T>()).second) {
            world_.init_resource<ecs::Messages<T>>();
            message_updates_.push_back(
                [](ecs::World& w) { w.resource_mut<ecs::Messages<T>>().update(); });
        }
        return *this;
    }
    template <class F>
    App& add_observer(F observer) {
        ecs::add_observer(world_, std::move(observer));
        return *this;
    }

    // The schedule of a label, created (outside the frame order) when new.
    ecs::Schedule& schedule(ScheduleLabel label);
    // Runs `added` every frame right after `existing`.
    App& add_schedule_after(ScheduleLabel existing, ScheduleLabel added);
    // Sorts every schedule; an error names the schedule, the cycle or the unknown set.
    std::expected<void, std::string> build();

    // One frame.
    std::expected<void, std::string> update();
    // Frames until exit; a build error is printed and ends the run with error code 1.
    AppExit run();
    // Replaces the frame loop of run(), for example by one that waits for window events.
    App& set_runner(std::function<AppExit(App&)> runner);
    // The exit asked for by the frames so far: the first error, else success; none if no one
    // asked.
    std::optional<AppExit> should_exit();

  private:
    template <class P>
    void add_one(P&& plugin) {
        using T = std::remove_cvref_t<P>;
        if constexpr (std::is_base_of_v<PluginGroupBuilder, T>) {
            static_assert(!std::is_lvalue_reference_v<P>, "pass a plugin group builder by value");
            add_group(std::move(plugin));
        } else if constexpr (std::is_base_of_v<PluginGroup, T>) {
            add_group(T(std::forward<P>(plugin)).build());
        } else {
            static_assert(std::is_base_of_v<Plugin, T>, "add_plugins takes plugins and groups");
            T copy(std::forward<P>(plugin));
            add_plugin(ecs::type_id<T>(), ecs::type_name<T>(), copy);
        }
    }
    void add_group(PluginGroupBuilder group);
    void add_plugin(ecs::TypeId type, std::string_view name, Plugin& plugin);

    ecs::World world_;
    std::vector<ecs::Schedule> schedules_;
    std::vector<std::string_view> frame_order_;
    bool started_ = false;
    std::unordered_set<ecs::TypeId> messages_;
    std::vector<void (*)(ecs::World&)> message_updates_;
    std::unordered_set<ecs::TypeId> plugins_;
    std::vector<ecs::TypeId> plugin_order_;
    std::vector<std::string> errors_;
    ecs::MessageCursor exit_cursor_;
    std::optional<AppExit> exit_;
    std::function<AppExit(App&)> runner_;
};

}  // namespace engine::app
