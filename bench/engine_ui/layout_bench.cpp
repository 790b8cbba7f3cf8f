// Layout of 2,000 nodes: 40 panels of 49 children (wrapped rows of boxes and texts), also with
// the panels scrolled and 200 texts among the children.
#include <benchmark/benchmark.h>

#include <engine/ecs/world.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/glyph_atlas.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

#include "text_ui.hpp"

namespace {

using namespace engine;
using ui::Val;

// Texts on every `text_every`-th child (0: none); scrolled panels are 100 px high and moved by
// 30 px.
void spawn_tree(ecs::World& world, int text_every, bool scrolled = false) {
    ui::Node root_style;
    root_style.width = Val::Percent(100);
    root_style.height = Val::Percent(100);
    // Six 300 px panels fit across the 1920 px viewport and a seventh would not, so the 40 panels
    // wrap into seven rows.
    root_style.flex_wrap = ui::FlexWrap::wrap;
    ecs::Entity root = world.spawn(root_style);
    for (int p = 0; p < 40; ++p) {
        ui::Node panel_style;
        panel_style.width = Val::Px(300);
        panel_style.padding = ui::UiRect::all(Val::Px(4));
        panel_style.flex_wrap = ui::FlexWrap::wrap;
        panel_style.column_gap = Val::Px(2);
        panel_style.row_gap = Val::Px(2);
        if (scrolled) {
            panel_style.height = Val::Px(100);
            panel_style.overflow_y = ui::Overflow::scroll;
        }
        ecs::Entity panel = world.spawn(panel_style);
        if (scrolled) {
            world.insert(panel, ui::ScrollPosition{{0.0f, 30.0f}});
        }
        (void)world.set_parent(panel, root);
        // 49 children and their panel make 50 nodes, times 40 panels gives the 2,000; the root
        // comes on top.
        for (int c = 0; c < 49; ++c) {
            ui::Node child;
            // Nine children at their 30 px minimum and eight 2 px gaps take 286 px; a tenth would
            // need 318 px, more than the panel has, and wraps. Growing then shares out what is
            // left of each line, so the layout has to resolve flexible widths too.
            child.flex_grow = 1.0f;
            child.min_width = Val::Px(30);
            child.height = Val::Px(12);
            ecs::Entity e = world.spawn(child);
            // Testing for 0 first keeps the remainder from dividing by zero. Child 0 always
            // matches, so a step of 7 gives 7 texts per panel (280 in all) and a step of 10 gives
            // 5 (200 in all). The text goes on the child itself, which leaves the node count
            // unchanged.
            if (text_every > 0 && c % text_every == 0) {
                world.insert(e, ui::Text::of("cell " + std::to_string(c), ui::TextFont::sized(12)));
            }
            (void)world.set_parent(e, panel);
        }
    }
}

void BM_Layout2000Boxes(benchmark::State& state) {
    ecs::World world;
    // The viewport is enough here: without texts the tree needs no fonts or glyph atlas.
    world.insert_resource(ui::UiViewport{{1920.0f, 1080.0f}});
    spawn_tree(world, 0);
    // Nothing in the tree changes between iterations, so this times repeated layout of the same
    // nodes, the first pass included.
    for (auto _ : state) {
        ui::layout_ui(world);
    }
    state.counters["nodes"] = static_cast<double>(world.entity_count());
}
BENCHMARK(BM_Layout2000Boxes)->Unit(benchmark::kMicrosecond);

void BM_Layout2000NodesWithTexts(benchmark::State& state) {
    ecs::World world;
    // Brings the same 1920 x 1080 viewport as the boxes' case, so the panels wrap against the same
    // width.
    ui_bench::insert_text_ui(world);
    spawn_tree(world, 7);
    for (auto _ : state) {
        ui::layout_ui(world);
    }
    state.counters["nodes"] = static_cast<double>(world.entity_count());
}
BENCHMARK(BM_Layout2000NodesWithTexts)->Unit(benchmark::kMicrosecond);

void BM_Layout2000NodesScrolledWith200Texts(benchmark::State& state) {
    ecs::World world;
    ui_bench::insert_text_ui(world);
    spawn_tree(world, 10, true);
    for (auto _ : state) {
        ui::layout_ui(world);
    }
    state.counters["nodes"] = static_cast<double>(world.entity_count());
    // Counted from the storage rather than worked out, so a change to the spacing of the texts
    // shows up in the results. The storage exists because the tree has spawned texts by now.
    state.counters["texts"] =
        static_cast<double>(world.find_storage<ui::Text>()->entities().size());
}
BENCHMARK(BM_Layout2000NodesScrolledWith200Texts)->Unit(benchmark::kMicrosecond);

}  // namespace
