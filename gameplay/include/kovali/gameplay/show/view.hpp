// The show view: a running show or mission at one moment, as the server sends it inside a game
// view or a mission view, with the game's saved state kept exactly as written.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay {

struct ShowView {
    std::uint64_t t = 0;
    bool live = false;
    Vec3 origin;
    float ground = 0.0f;
    // The game's saved state exactly as written (member order, repeated keys and number
    // literals untouched), read only by the game registry.
    json::RawJson state;
    std::vector<Pawn> pawns;
    std::vector<Fx> fx;
    std::string banner;

    friend bool operator==(const ShowView&, const ShowView&) = default;
};

// Reads a whole show view text (the reader of game and mission views embeds the same record).
std::expected<ShowView, json::Error> read_show_view(std::string_view text);

// The view's JSON form, as the server writes it, or why it cannot be written (a non-finite
// float).
std::expected<nlohmann::json, std::string> write_show_view(const ShowView& view);

}  // namespace kovali_gameplay

// Effect kinds are their lower-case names, or an object with the name as its only key and null.
template <>
struct kovali::json::Binder<kovali_gameplay::FxKind> {
    static Status read(Value v, kovali_gameplay::FxKind& out);
};

namespace kovali_gameplay::json {

template <>
struct Writer<FxKind> {
    static nlohmann::json write(FxKind kind);
};

// Only these twelve pawn fields travel in a view; the others read as zero, false or empty.
template <>
struct Record<Pawn> {
    static constexpr std::string_view name = "Pawn";
    static constexpr auto fields = std::make_tuple(
        field("id", &Pawn::id), field("frozen_until", &Pawn::frozen_until),
        field("goal", &Pawn::goal), field("out", &Pawn::out), field("team", &Pawn::team),
        field("score", &Pawn::score), field("step", &Pawn::step), field("target", &Pawn::target),
        field("place", &Pawn::place), field("hint", &Pawn::hint), field("hp", &Pawn::hp, defaulted),
        field("hp_max", &Pawn::hp_max, defaulted));
};

template <>
struct Record<Fx> {
    static constexpr std::string_view name = "Fx";
    static constexpr auto fields =
        std::make_tuple(field("t", &Fx::t), field("kind", &Fx::kind), field("pos", &Fx::pos),
                        field("size", &Fx::size), field("color", &Fx::color));
};

template <>
struct Record<ShowView> {
    static constexpr std::string_view name = "ShowView";
    static constexpr auto fields =
        std::make_tuple(field("t", &ShowView::t), field("live", &ShowView::live),
                        field("origin", &ShowView::origin), field("ground", &ShowView::ground),
                        field("state", &ShowView::state), field("pawns", &ShowView::pawns),
                        field("fx", &ShowView::fx), field("banner", &ShowView::banner));
};

}  // namespace kovali_gameplay::json
