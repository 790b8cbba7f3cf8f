// Checks of a show game against saved states a hostile or broken peer could send: edits that a
// restore must refuse, and out-of-range values that a restored game must still draw safely.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/scene.hpp"

namespace kovali_gameplay::testing {

// One edit of a saved text: the first `from` becomes `to`.
struct Hostile {
    const char* what;
    const char* from;
    const char* to;
};

// `saved` must restore, and each edit made to it alone must make the restore refuse it.
inline void expect_edits_refused(Kind kind, const std::string& saved,
                                 std::initializer_list<Hostile> edits) {
    ASSERT_NE(show::games::registry().restore(kind, std::string_view(saved)), nullptr) << saved;
    for (const Hostile& h : edits) {
        std::string text = saved;
        const auto at = text.find(h.from);
        if (at == std::string::npos) {
            ADD_FAILURE() << h.what << ": no " << h.from << " in " << saved;
            continue;
        }
        text.replace(at, std::string_view(h.from).size(), h.to);
        EXPECT_EQ(show::games::registry().restore(kind, std::string_view(text)), nullptr) << h.what;
    }
}

// The restored game draws at least `props` props with fills within 0..1 at each time, and words a
// banner and a guide for `pawn` standing alone, without fault.
inline void expect_drawn_safely(const show::Mode& mode, std::initializer_list<std::uint64_t> times,
                                std::size_t props, const Pawn& pawn) {
    for (const std::uint64_t t : times) {
        SCOPED_TRACE(t);
        Scene scene;
        mode.d_scene(t, std::nullopt, scene);
        EXPECT_GE(scene.props.size(), props);
        for (const Prop& p : scene.props)
            EXPECT_TRUE(p.fill >= 0.0f && p.fill <= 1.0f) << p.id;
        (void)mode.d_banner(t);
        (void)mode.d_hint(t, pawn, {&pawn, 1});
    }
}

}  // namespace kovali_gameplay::testing
