// The homes panel against the 16.7 ms frame: reading and checking the largest reply document
// the mirror accepts (131,072 bytes), and one frame of the panel's controls and display holding a
// full view, with and without a page turn that rewrites every row.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>
#include <engine/window/window.hpp>

#include "kovali/gameplay/homes.hpp"
#include "kovali/homes/homes_panel.hpp"
#include "kovali/homes/homes_state.hpp"

namespace {

namespace ecs = engine::ecs;
// The number also appears spelled out in the owner "player-42" and in the action ids
// "home-42-1-N"; those strings do not follow a change made here.
constexpr std::uint32_t local_id = 42;

// Doubled braces are fmt's escape for literal ones. The index is padded to three digits, so prefix
// "sale" with index 5 gives "sale-005" (the id OpenPanel selects), price 1005 and revision 6. Only
// the owned parcel with index 0 is primary, which agrees with the "deed-000" named as
// primaryParcelId.
std::string parcel_json(std::string_view prefix, int index, bool owned, std::size_t label) {
    const std::string id = fmt::format("{}-{:03}", prefix, index);
    return fmt::format(
        R"({{"parcelId":"{}","label":"{}","price":{},"doorPosition":[12.5,0.25,-30.75],)"
        R"("centerPosition":[12.5,0,-34.75],"owner":{},"revision":{},"isPrimary":{}}})",
        id, std::string(label, 'L'), 1000 + index, owned ? "\"player-42\"" : "null", index + 1,
        owned && index == 0 ? "true" : "false");
}

// 128 homes for sale and 128 deeds, their labels grown until the text is as long as accepted.
std::string largest_view() {
    // Labels are tried from the longest down, so the first text that fits has the longest label
    // that can. One character less per label takes 256 off the text, one for each of the 256
    // parcels.
    for (std::size_t label = 128; label > 0; --label) {
        std::string text =
            R"({"worldId":"demo","balance":1000000,"walletRevision":9,"available":[)";
        for (int i = 0; i < 128; ++i)
            text += (i ? "," : "") + parcel_json("sale", i, false, label);
        text += R"(],"owned":[)";
        for (int i = 0; i < 128; ++i)
            text += (i ? "," : "") + parcel_json("deed", i, true, label);
        text += R"(],"primaryParcelId":"deed-000","receipt":null,"notice":")";
        // Room for the closing quote and brace added at the return. The check below counts them
        // too, which keeps the unsigned subtraction for the notice from wrapping.
        const std::size_t tail = 2;
        if (text.size() + tail > kovali::kMaxHomeReplyBytes)
            continue;
        // The notice takes what room is left, up to 1,024 characters: 300 bytes left give 300
        // characters, 5,000 left give 1,024.
        text += std::string(
            std::min<std::size_t>(1024, kovali::kMaxHomeReplyBytes - text.size() - tail), 'n');
        return text + "\"}";
    }
    std::abort();
}

void BM_ReadLargestView(benchmark::State& state) {
    const std::string text = largest_view();
    // A text that is too long or cannot be read ends the run here, so the loop does not time a
    // rejection.
    if (text.size() > kovali::kMaxHomeReplyBytes || !kovali_gameplay::homes::read_view(text))
        std::abort();
    std::uint64_t seq = 0;
    for (auto _ : state) {
        // A fresh state for each pass keeps the view taken by one pass from affecting the next.
        kovali::HomesState homes;
        homes.player_id = local_id;
        const std::string id = fmt::format("home-42-1-{}", ++seq);
        // The reply below carries this same id and player, so it answers the action begun here.
        homes.begin({id, kovali::HomeActionKind::list, std::nullopt, 0}, 0.0);
        const bool taken = homes.feedback(local_id, id, true, "", "", text, 0.5);
        benchmark::DoNotOptimize(taken);
        if (!taken)
            std::abort();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadLargestView)->Unit(benchmark::kMicrosecond);

// The panel open over the largest view, frames stepped by hand.
struct OpenPanel {
    engine::app::App app;

    OpenPanel() {
        app.insert_resource(engine::input::ButtonInput<engine::input::KeyCode>{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(city_stream::CityStream{});
        app.insert_resource(kovali::HomesWallClock{[] { return std::uint64_t{1}; }});
        kovali::WorldState world;
        world.local_player = local_id;
        world.world_ready = true;
        kovali::HomesState homes;
        homes.player_id = local_id;
        auto view = kovali_gameplay::homes::read_view(largest_view());
        if (!view)
            std::abort();
        // The view is put straight into the state, with no action begun or answered.
        homes.view = std::move(*view);
        app.insert_resource(std::move(world));
        app.insert_resource(std::move(homes));
        app.insert_resource(kovali::ArcadeState{});
        app.world().spawn(engine::window::Window{});
        app.add_plugins(kovali::HomesPlugin{});
        // HomesUi is not inserted above; it is there only once the plugin has been added, so these
        // two lines must stay below add_plugins.
        app.world().resource_mut<kovali::HomesUi>().open = true;
        app.world().resource_mut<kovali::HomesUi>().selection = "sale-005";
        // One untimed frame, so that first-frame work stays out of the measured loop.
        if (!app.update())
            std::abort();
    }
};

void BM_PanelFrame(benchmark::State& state) {
    OpenPanel panel;
    const bool turn_pages = state.range(0) != 0;
    std::size_t page = 0;
    for (auto _ : state) {
        if (turn_pages) {
            auto& ui = panel.app.world().resource_mut<kovali::HomesUi>();
            // Steps through 1, 2 and so on to 31, then 0, so each frame shows a different page
            // number from the one before in both lists.
            page = (page + 1) % 32;
            ui.available_page = page;
            ui.deed_page = page;
        }
        if (!panel.app.update())
            std::abort();
    }
}
BENCHMARK(BM_PanelFrame)->ArgName("page_turn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
