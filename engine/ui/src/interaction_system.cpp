/*
 * Turns the state of the pointer into scrolling, hover, press, focus and click results for UI
 * nodes. Each call compares the button with the last call's state, finds the visible nodes under
 * the pointer from the top down to the first that blocks, and derives everything else from that
 * list. UiPointerState keeps the nodes pressed between calls, so a click can be matched to the
 * press that began it. It relies on boxes and stack indices already stored in ComputedNode.
 */
#include <engine/ui/interaction_system.hpp>

#include <algorithm>

#include <glm/common.hpp>

#include <engine/ecs/message.hpp>
#include <engine/ui/draw_list.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/ui_press.hpp>

namespace engine::ui {
namespace {

struct Candidate {
    ecs::Entity entity;
    std::uint32_t stack;
};

bool listed(const std::vector<ecs::Entity>& list, ecs::Entity e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

// Moves the first node under the pointer that can scroll the wheel's way. The layout of this
// frame places the content by the new offset and keeps it within the overflow.
void scroll_under(ecs::World& world, const std::vector<Candidate>& candidates, glm::vec2 wheel) {
    const float scale = world.contains_resource<UiScale>() ? world.resource<UiScale>().value : 1.0f;
    for (const Candidate& c : candidates) {
        // Nodes with OwnWheel are passed over, and so is a node already at its limit: its offset
        // would not change, so the wheel goes on to the next candidate below.
        const ScrollPosition* scroll = world.get<ScrollPosition>(c.entity);
        if (scroll == nullptr || world.get<OwnWheel>(c.entity) != nullptr) {
            continue;
        }
        const glm::vec2 next = wheel_scrolled(*scroll, wheel, wheel_step, scale);
        if (next != scroll->offset) {
            world.get_mut<ScrollPosition>(c.entity)->offset = next;
            return;
        }
    }
}

}  // namespace

// A positive wheel value moves back towards the start. With offset 30, wheel 1, step 20 and scale
// 2 the result is 30 - 40 = -10, which is clamped to 0.
glm::vec2 wheel_scrolled(const ScrollPosition& scroll, glm::vec2 wheel, float step, float scale) {
    return glm::clamp(scroll.offset - wheel * step * scale, glm::vec2(0.0f), scroll.max_offset);
}

void update_interactions(ecs::World& world) {
    const UiPointer pointer =
        world.contains_resource<UiPointer>() ? world.resource<UiPointer>() : UiPointer{};
    // The wheel is cleared as soon as it is copied, so one movement scrolls once and not again on
    // the next call.
    if (pointer.wheel != glm::vec2(0.0f)) {
        world.resource_mut<UiPointer>().wheel = glm::vec2(0.0f);
    }
    UiPointerState& state = world.init_resource<UiPointerState>();
    // Both edges need the previous state, so was_pressed may only be updated after them.
    const bool just_pressed = pointer.pressed && !state.was_pressed;
    const bool just_released = !pointer.pressed && state.was_pressed;
    state.was_pressed = pointer.pressed;

    // Nodes under the pointer, topmost first, down to the first one that blocks. Every visible
    // node takes part in blocking; only nodes with an Interaction or Focusable are reported.
    std::vector<ecs::Entity> hovered;
    bool blocked = false;
    if (pointer.position) {
        std::vector<Candidate> candidates;
        if (const auto* nodes = world.find_storage<ComputedNode>()) {
            for (ecs::Entity e : nodes->entities()) {
                const ComputedNode& c = *world.get<ComputedNode>(e);
                // A turned node (or one inside a turned node) is hit in its turned box.
                if (c.visible && c.contains(unturn(turns_of(world, e), *pointer.position))) {
                    candidates.push_back({e, c.stack_index});
                }
            }
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.stack > b.stack; });
        // The wheel looks at the whole candidate list before blocking is worked out, so
        // FocusPolicy has no effect on scrolling.
        if (pointer.wheel != glm::vec2(0.0f)) {
            scroll_under(world, candidates, pointer.wheel);
        }
        for (const Candidate& c : candidates) {
            const bool interactive =
                world.has<Interaction>(c.entity) || world.has<Focusable>(c.entity);
            if (interactive) {
                hovered.push_back(c.entity);
            }
            // Without a FocusPolicy of its own an interactive node blocks and a plain one lets the
            // pointer through. A blocking node is still reported itself, since it is added before
            // the loop stops.
            const FocusPolicy* policy = world.get<FocusPolicy>(c.entity);
            const FocusPolicy effective =
                policy != nullptr ? *policy
                                  : (interactive ? FocusPolicy::block : FocusPolicy::pass);
            if (effective == FocusPolicy::block) {
                blocked = true;
                break;
            }
        }
    }

    // True only in the call in which the button goes down, and also when a plain node blocks the
    // pointer.
    const bool taken = just_pressed && (blocked || !hovered.empty());
    if (UiPress& press = world.init_resource<UiPress>(); press.taken != taken) {
        press.taken = taken;
    }

    UiFocus& focus = world.init_resource<UiFocus>();
    // A press always starts afresh, so pressing on empty space clears the focus. The list runs
    // from the top down, so the first Focusable found is the topmost.
    if (just_pressed) {
        state.pressed.clear();
        focus.focused.reset();
        for (ecs::Entity e : hovered) {
            if (world.has<Interaction>(e)) {
                state.pressed.push_back(e);
            }
            if (!focus.focused && world.has<Focusable>(e)) {
                focus.focused = e;
            }
        }
    }
    // Runs on every call, so a focused node loses the focus when it is hidden or no longer has a
    // box.
    if (focus.focused) {
        const ComputedNode* c = world.get<ComputedNode>(*focus.focused);
        if (c == nullptr || !c->visible) {
            focus.focused.reset();
        }
    }
    if (just_released) {
        auto* clicked = world.find_resource<ecs::Messages<ButtonClicked>>();
        // A click needs both the press and the release over the same node; releasing elsewhere
        // just forgets the press.
        for (ecs::Entity e : state.pressed) {
            if (clicked != nullptr && world.contains(e) && listed(hovered, e)) {
                clicked->write(ButtonClicked{e});
            }
        }
        state.pressed.clear();
    }

    if (auto* interactions = world.find_storage<Interaction>()) {
        std::vector<ecs::Entity> entities(interactions->entities().begin(),
                                          interactions->entities().end());
        for (ecs::Entity e : entities) {
            Interaction next = Interaction::none;
            // A node that took the press stays pressed while the button is held, even if the
            // pointer leaves it.
            if (pointer.pressed && listed(state.pressed, e)) {
                next = Interaction::pressed;
            } else if (listed(hovered, e)) {
                next = Interaction::hovered;
            }
            if (*world.get<Interaction>(e) != next) {
                *world.get_mut<Interaction>(e) = next;
            }
        }
    }
}

}  // namespace engine::ui
