// Feeds arbitrary text to the game view, show view and mission view readers, to the probe game's
// restore, to every built-in show game's restore and to every mission's restore, then draws and
// saves whatever was restored: none of it
// may crash or reach undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/mission/brief.hpp"
#include "kovali/gameplay/mission/registry.hpp"
#include "kovali/gameplay/mission/view.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "kovali/gameplay/show/view.hpp"
#include "support/probe_game.hpp"

namespace {

using namespace kovali_gameplay;

void draw(const show::Replica& replica) {
    for (std::uint64_t t :
         {replica.view().t, replica.view().t + 450, std::uint64_t{0}, ~std::uint64_t{0}}) {
        const Scene scene = replica.scene(t, 7u);
        (void)scene;
        (void)replica.mode().d_banner(t);
    }
    (void)replica.mode().save().dump();
}

// A built-in game drawn at moments across its whole show, the end of the clock included.
void draw_show(const show::Replica& replica) {
    for (std::uint64_t t : {std::uint64_t{0}, std::uint64_t{5000}, std::uint64_t{40300},
                            std::uint64_t{64000}, std::uint64_t{90100}, ~std::uint64_t{0}}) {
        const Scene scene = replica.scene(t, 7u);
        (void)scene;
        (void)replica.mode().d_banner(t);
    }
    (void)replica.mode().save().dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto& registry = testing::probe_registry();

    if (auto game = read_game_view(text); game && game->show) {
        if (auto replica = show::Replica::create(Kind::MeteorStorm, *game->show, registry)) {
            draw(*replica);
        }
    }
    // The state's kept tree restores exactly what a second parse of its text would.
    if (auto game = read_game_view(text); game && game->show && game->show->state.parsed()) {
        const auto kept = registry.restore(Kind::MeteorStorm, game->show->state.parsed());
        const auto again =
            registry.restore(Kind::MeteorStorm, std::string_view(game->show->state.text));
        if ((kept == nullptr) != (again == nullptr) ||
            (kept && kept->save().dump() != again->save().dump())) {
            std::fprintf(stderr, "the kept state tree and its text restore differently\n");
            std::abort();
        }
    }
    if (auto view = read_show_view(text)) {
        if (auto written = write_show_view(*view))
            (void)written->dump();
        if (auto replica = show::Replica::create(Kind::MeteorStorm, *view, registry)) {
            draw(*replica);
        }
    }
    if (auto view = read_mission_view(text)) {
        if (auto written = write_mission_view(*view))
            (void)written->dump();
        if (auto replica = view->replica())
            draw(*replica);
    }
    // The text as a saved state on its own, for every kind (only the probe's row has a game)
    // and for every mission.
    if (auto mode = registry.restore(Kind::MeteorStorm, text)) {
        ShowView view;
        view.state.text = std::string(text);
        draw(show::Replica(std::move(view), std::move(mode)));
    }
    for (std::uint8_t v = 0; v < 82; ++v)
        (void)registry.restore(*Kind::from_value(v), text);
    // The same text as the saved state of each built-in game, drawn over its whole show.
    for (std::uint8_t v = Kind::MeteorStorm; v <= Kind::Rally; ++v) {
        const Kind kind = *Kind::from_value(v);
        if (auto mode = show::games::registry().restore(kind, text)) {
            ShowView view;
            view.state.text = std::string(text);
            draw_show(show::Replica(std::move(view), std::move(mode)));
        }
    }
    for (const mission::Brief& brief : mission::briefs()) {
        ShowView view;
        view.state.text = std::string(text);
        if (auto replica = show::Replica::mission(brief.id, std::move(view)))
            draw(*replica);
    }
    return 0;
}
