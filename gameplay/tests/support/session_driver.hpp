// A small driver for scripted classic rounds: one session at the origin, ticks to absolute
// times with chosen reported positions, and readable event checks.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay::testing {

using Positions = std::vector<std::pair<std::uint32_t, Vec3>>;

class Round {
  public:
    explicit Round(Kind kind, std::uint64_t seed = 7, Vec3 origin = {})
        : session(kind, "test", origin, seed) {}

    // Enrols the ids in this order.
    Round& with(std::initializer_list<std::uint32_t> ids) {
        for (std::uint32_t id : ids)
            session.enrol(id);
        return *this;
    }

    // Ticks to the absolute time `at` with these reports.
    std::vector<Event> at(std::uint64_t at, const Positions& reports) {
        return session.tick(at - session.elapsed, reports);
    }

    std::expected<std::vector<Event>, std::string_view> press(
        std::uint32_t id, std::initializer_list<std::uint32_t> symbols) {
        const std::vector<std::uint32_t> list(symbols);
        return session.action(id, list);
    }

    // The reported position standing on target i (1 m up).
    Vec3 on(std::size_t i) const {
        const Target t = session.targets().at(i);
        return {t.x, 1.0f, t.z};
    }

    const Progress& progress(std::uint32_t id) const { return session.contestants.at(id).progress; }

    Session session;
};

inline Event finished(std::uint32_t id, std::int64_t score) {
    return Finished{id, score};
}
inline Event eliminated(std::uint32_t id, std::string_view reason) {
    return Eliminated{id, reason};
}

}  // namespace kovali_gameplay::testing
