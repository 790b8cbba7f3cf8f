/*
 * Runs a delivery to one door. The start picks the door and the courier, the tick finishes a live
 * pawn that reaches the door on foot, and the scene marks both until the delivered flag is set.
 * The door is optional throughout, and without one no delivery can complete.
 */
#include "kovali/gameplay/mission/hot_delivery.hpp"

#include <cmath>

#include "kovali/gameplay/mission/kit.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission::hot_delivery {
namespace {

// Used both for the arrival test and for the drawn ring, so the marking shows the real reach.
constexpr float kDoorRadius = 3.5f;
constexpr float kDoorHeight = 3.0f;

}  // namespace

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{1500.0f, -1000.0f, false, true, true, false, false};
}

Vec3 State::spawn(std::uint64_t) const {
    return {};
}

// Takes the first point of the route and the first live pawn. With an empty route or nobody live,
// the field keeps its earlier value. The courier only decides who carries the gem: the tick lets
// any live pawn deliver.
void State::start(World& world) {
    if (!world.route.empty())
        door = world.route.front();
    const auto live = world.live();
    if (!live.empty())
        courier = live.front();
}

void State::tick(World& world) {
    for (const std::uint32_t id : world.live()) {
        const Pawn* pawn = world.pawn(id);
        world.goal(id, door);
        world.progress(id, delivered ? 1 : 0, 1);
        world.hint(id, pawn->riding ? "Park near the door and get out to hand it over."
                                    : "Any way you like: run, roofs, or a car.");
        world.set_score(id, 40);
        // Height is checked separately, so standing on a roof 3 or more above the door does not
        // count.
        if (door && !pawn->riding && ground_distance(pawn->pos, *door) < kDoorRadius &&
            std::fabs(pawn->pos.y - door->y) < kDoorHeight) {
            delivered = true;
            world.fx(FxKind::spark, *door + Vec3{0.0f, 1.2f, 0.0f}, 3.0f, kOrderColor);
            const std::uint64_t left = saturating_sub(world.duration, world.t);
            // Replaces the 40 set above. With no penalty the result runs from 250 to 500, for
            // example 375 with half the time left.
            world.set_score(id, kit::finish_score(left, world.duration, 0));
            world.finish(id);
        }
    }
}

void State::scene(std::uint64_t, std::optional<std::uint32_t>, Scene& props) const {
    if (delivered)
        return;
    if (door) {
        Prop& ring = props.add(0x10000, shape::ring, *door + Vec3{0.0f, 0.05f, 0.0f},
                               {kDoorRadius, 0.05f, kDoorRadius});
        ring.color = kOrderColor;
        ring.emissive = 2.2f;
        // Centred 25 above the door with a half height of 25, so it rises from the door to 50
        // above it.
        Prop& column =
            props.add(0x10001, shape::column, *door + Vec3{0.0f, 25.0f, 0.0f}, {1.4f, 25.0f, 1.4f});
        column.color = kOrderColor;
        column.alpha = 0.35f;
    }
    if (courier) {
        Prop& gem = props.add(0x20000, shape::gem, {}, {0.45f, 0.45f, 0.45f});
        // The gem is tied to the courier by id, and its own position stays zero.
        gem.anchor = courier;
        gem.color = kOrderColor;
        gem.emissive = 2.5f;
    }
}

show::Guide State::hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
    return {door, false};
}

std::string State::banner(std::uint64_t) const {
    return "HOT DELIVERY · TAKE IT TO THE MARKED DOOR";
}

}  // namespace kovali_gameplay::mission::hot_delivery
