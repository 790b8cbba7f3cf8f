// Rewriting 100 text nodes per frame (a HUD of readouts): new strings, then layout.
#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include <vector>

#include <engine/ecs/world.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/glyph_atlas.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

#include "text_ui.hpp"

namespace {

using namespace engine;

void BM_Rewrite100Texts(benchmark::State& state) {
    ecs::World world;
    ui_bench::insert_text_ui(world);
    ui::Node column;
    column.flex_direction = ui::FlexDirection::column;
    ecs::Entity root = world.spawn(column);
    std::vector<ecs::Entity> texts;
    for (int i = 0; i < 100; ++i) {
        // The text starts empty but must already hold a span, because the loop below writes to the
        // first one by index.
        ecs::Entity e = world.spawn(ui::Node{}, ui::Text::of("", ui::TextFont::sized(16)));
        (void)world.set_parent(e, root);
        texts.push_back(e);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The second number differs between texts and grows by 7 each frame: frame 1 shows 7
            // to 106, frame 2 shows 14 to 113. So no text repeats its last string, even when the
            // speed wraps from 199 to 0.
            world.get_mut<ui::Text>(texts[i])->spans[0].text = fmt::format(
                "SPEED {} km/h  CASH ${}", frame % 200, frame * 7 + static_cast<int>(i));
        }
        // The formatting above is inside the timed loop, so the result is rewriting plus layout.
        ui::layout_ui(world);
    }
}
BENCHMARK(BM_Rewrite100Texts)->Unit(benchmark::kMicrosecond);

}  // namespace
