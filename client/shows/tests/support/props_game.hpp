#pragma once
// A show game for the stage tests whose saved state is the list of props it draws, so that a
// test writes exactly the props a case needs and the stage rebuilds them from a view.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/view.hpp"
#include "support/show_fixtures.hpp"

namespace show_test {

struct Row {
    std::uint32_t id = 0;
    std::uint8_t shape = 0;
    kovali_gameplay::Vec3 at{};
    kovali_gameplay::Vec3 half{1, 1, 1};
    kovali_gameplay::Vec3 to{};  // a beam's far end
    std::uint32_t color = 0x19d3ff;
    float emissive = 1.0F;
    float alpha = 1.0F;
    float fill = 0.0F;
    bool solid = false;
    std::optional<std::uint32_t> anchor{};
};

struct PropsGame {
    std::vector<Row> rows;

    static PropsGame make(std::uint64_t) { return {}; }
    // A room: no deck and no rim of the framework's own.
    kovali_gameplay::Stage stage() const {
        return kovali_gameplay::Stage{10.0F, -10.0F, false, false, false, false, true};
    }
    void tick(kovali_gameplay::World&) {}
    void scene(std::uint64_t, std::optional<std::uint32_t>, kovali_gameplay::Scene& scene) const {
        for (const Row& r : rows) {
            kovali_gameplay::Prop& p = scene.add(r.id, r.shape, r.at, r.half);
            p.to = r.shape == kovali_gameplay::shape::beam ? r.to : r.at;
            p.color = r.color;
            p.emissive = r.emissive;
            p.alpha = r.alpha;
            p.set_fill(r.fill);
            p.solid = r.solid;
            p.anchor = r.anchor;
        }
    }
    kovali_gameplay::show::Guide hint(std::uint64_t, const kovali_gameplay::Pawn&,
                                      std::span<const kovali_gameplay::Pawn>) const {
        return {};
    }
    std::string banner(std::uint64_t) const { return {}; }
};

}  // namespace show_test

template <>
struct kovali_gameplay::json::Record<show_test::Row> {
    using Row = show_test::Row;
    static constexpr std::string_view name = "Row";
    static constexpr auto fields = std::make_tuple(
        field("id", &Row::id), field("shape", &Row::shape), field("at", &Row::at),
        field("half", &Row::half), field("to", &Row::to), field("color", &Row::color),
        field("emissive", &Row::emissive), field("alpha", &Row::alpha), field("fill", &Row::fill),
        field("solid", &Row::solid), field("anchor", &Row::anchor));
};

template <>
struct kovali_gameplay::json::Record<show_test::PropsGame> {
    static constexpr std::string_view name = "PropsGame";
    static constexpr auto fields = std::make_tuple(field("rows", &show_test::PropsGame::rows));
};

namespace show_test {

// The props game takes the second show row.
inline const kovali_gameplay::Kind props_kind = *kovali_gameplay::Kind::from_value(33);
inline const std::string props_id{props_kind.spec().id};

inline kovali::StageRules props_rules() {
    kovali::StageRules rules = probe_rules();
    rules.games = rules.games.with(props_kind, kovali_gameplay::show::games::entry<PropsGame>());
    return rules;
}

// A live view at `t` of a game that draws these rows.
inline kovali_gameplay::ShowView props_view(std::vector<Row> rows, std::uint64_t t = 1000,
                                            kovali_gameplay::Vec3 origin = {0, 0, 0}) {
    kovali_gameplay::ShowView view;
    view.t = t;
    view.live = true;
    view.origin = origin;
    view.state.text =
        kovali_gameplay::show::Boxed<PropsGame>(PropsGame{std::move(rows)}).save().dump();
    return view;
}

}  // namespace show_test
