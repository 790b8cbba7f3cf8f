/*
 * Connects the SDL backend to the app. Building the plugin registers the messages and rules,
 * starts the backend and opens the primary window. After that a fixed chain runs at the start of
 * each frame: open new windows, pump events, close requested windows, then decide whether to exit.
 * Component changes go to SDL at the end of the frame. The systems share the backend as a world
 * resource, and those that need it do nothing when it failed to start.
 */
#include <engine/window/window_plugin.hpp>

#include <fmt/format.h>

#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/input/input_events.hpp>
#include <engine/log/log.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window_events.hpp>

#include "window_backend.hpp"

namespace engine::window {
namespace {

// A copy of the plugin's settings taken in build, so changing the plugin object later has no
// effect on the systems.
struct WindowRules {
    ExitCondition exit_condition;
    bool close_when_requested;
    bool take_focus;
};

// Which windows have been open, for the exit conditions. Noted where windows open, too: a
// window closed within its first frame was still open once.
struct WindowsSeen {
    bool primary = false;
    bool any = false;
};

void note_open_windows(ecs::World& world) {
    WindowsSeen& seen = world.resource_mut<WindowsSeen>();
    for (ecs::Entity entity : ecs::Query<ecs::Entity, ecs::With<Window>>(world)) {
        seen.any = true;
        // Flags are only ever raised here; exit_when_closed is what lowers them.
        seen.primary = seen.primary || world.has<PrimaryWindow>(entity);
    }
}

// Asks the app to end with exit code 1. The AppExit messages must be registered before the first
// call.
void fail(ecs::World& world, const std::string& error) {
    log::error("engine::window", "{}", error);
    world.resource_mut<ecs::Messages<app::AppExit>>().write(app::AppExit::error(1));
}

// Opens a window for every window entity that has none yet.
void open_new_windows(ecs::World& world) {
    auto* backend = world.get_resource_mut<WindowBackend>();
    if (backend == nullptr) {
        return;
    }
    const WindowRules& rules = world.resource<WindowRules>();
    // Opening can insert components or despawn the entity, so the entities are collected before
    // the world is changed.
    std::vector<ecs::Entity> fresh;
    for (ecs::Entity entity : ecs::Query<ecs::Entity, ecs::With<Window>>(world)) {
        if (!backend->is_open(entity)) {
            fresh.push_back(entity);
        }
    }
    for (ecs::Entity entity : fresh) {
        if (!world.has<CursorOptions>(entity)) {
            world.insert(entity, CursorOptions{});
        }
        auto opened = backend->open(entity, *world.get<Window>(entity),
                                    *world.get<CursorOptions>(entity), rules.take_focus);
        if (!opened) {
            fail(world, opened.error());
            // Without the despawn the entity would still lack a window next frame and opening it
            // would be tried again. Since this comes before note_open_windows, a primary window
            // that failed at its first opening is not noted as seen, and no successful exit
            // follows the error.
            world.despawn(entity);
        }
    }
    note_open_windows(world);
}

void pump_events(ecs::World& world) {
    if (auto* backend = world.get_resource_mut<WindowBackend>()) {
        backend->pump(world);
    }
}

void close_requested_windows(ecs::World& world, ecs::MessageCursor& cursor) {
    ecs::MessageReader<WindowCloseRequested> requests(
        world.find_resource<ecs::Messages<WindowCloseRequested>>(), &cursor);
    // The requests are copied out first, because despawning needs the world while the reader is
    // still looking at its messages. They are read even when closing is switched off.
    std::vector<ecs::Entity> closing;
    for (const WindowCloseRequested& request : requests.read()) {
        closing.push_back(request.window);
    }
    if (!world.resource<WindowRules>().close_when_requested) {
        return;
    }
    for (ecs::Entity entity : closing) {
        world.despawn(entity);
        if (auto* backend = world.get_resource_mut<WindowBackend>()) {
            // Closes the SDL window now instead of leaving it to the apply step in Last. An entity
            // without a window is ignored there.
            backend->close(entity);
        }
    }
}

// Exits on the change from open to closed, not on the mere absence of windows, so an app that
// never had one keeps running. If seen.primary is true and no primary window is left, the exit is
// written and the flag drops to false, so the next frame does not write it again.
void exit_when_closed(ecs::World& world) {
    WindowsSeen& seen = world.resource_mut<WindowsSeen>();
    bool primary = false;
    bool any = false;
    for (ecs::Entity entity : ecs::Query<ecs::Entity, ecs::With<Window>>(world)) {
        any = true;
        primary = primary || world.has<PrimaryWindow>(entity);
    }
    bool exit = false;
    switch (world.resource<WindowRules>().exit_condition) {
        case ExitCondition::OnPrimaryClosed:
            exit = seen.primary && !primary;
            break;
        case ExitCondition::OnAllClosed:
            exit = seen.any && !any;
            break;
        case ExitCondition::DontExit:
            break;
    }
    seen.primary = primary;
    seen.any = any;
    if (exit) {
        world.resource_mut<ecs::Messages<app::AppExit>>().write(app::AppExit::success());
    }
}

void apply_window_changes(ecs::World& world) {
    if (auto* backend = world.get_resource_mut<WindowBackend>()) {
        backend->apply(world);
    }
}

}  // namespace

SDL_Window* sdl_window(const ecs::World& world, ecs::Entity window) {
    const auto* backend = world.get_resource<WindowBackend>();
    return backend == nullptr ? nullptr : backend->find(window);
}

// With several primary windows the first one the query yields is used; with none, the result is
// null.
SDL_Window* primary_sdl_window(ecs::World& world) {
    for (ecs::Entity entity : ecs::Query<ecs::Entity, ecs::With<PrimaryWindow>>(world)) {
        return sdl_window(world, entity);
    }
    return nullptr;
}

void WindowPlugin::build(app::App& app) {
    // These have to come before the rest of build: a failing start already writes AppExit, and
    // open_new_windows reads WindowRules and WindowsSeen.
    app.add_message<WindowCloseRequested>()
        .add_message<WindowFocused>()
        .add_message<WindowResized>()
        .add_message<app::AppExit>()
        .add_message<input::KeyboardInput>()
        .add_message<input::KeyboardFocusLost>()
        .add_message<input::MouseButtonInput>()
        .add_message<input::MouseMotion>()
        .add_message<input::MouseWheel>()
        .insert_resource(WindowRules{exit_condition, close_when_requested, take_focus})
        .init_resource<WindowsSeen>();
    ecs::World& world = app.world();
    if (auto backend = WindowBackend::start()) {
        world.insert_resource(std::move(*backend));
    } else {
        // Build continues after a failed start, and the systems are still added.
        fail(world, backend.error());
    }
    if (primary_window) {
        world.spawn(Window(*primary_window), PrimaryWindow{}, CursorOptions{});
    }
    // The primary window opens now, so that plugins added later find it.
    open_new_windows(world);

    // The order matters. New windows are mapped before their events are pumped, requests are acted
    // on in the frame they arrive, and the exit check already sees the despawned entities.
    app.add_systems(
        app::First,
        ecs::chain(ecs::system("window::open_new_windows", open_new_windows),
                   ecs::system("window::pump_events", pump_events),
                   ecs::system("window::close_requested_windows",
                               [](ecs::World& w, ecs::Local<ecs::MessageCursor> cursor) {
                                   close_requested_windows(w, *cursor);
                               }),
                   ecs::system("window::exit_when_closed", exit_when_closed))
            .in_set<WindowEventSet>());
    app.add_systems(app::Last, ecs::system("window::apply_window_changes", apply_window_changes));
}

}  // namespace engine::window
