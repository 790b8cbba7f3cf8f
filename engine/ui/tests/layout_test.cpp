/*
 * Builds small node trees in a fresh ECS world, runs ui::layout_ui over them and checks the
 * ComputedNode values it leaves on the entities. Box geometry is table driven: a LayoutCase fills
 * a Tree with nodes and queued expectations, then the parameterised test lays out the world once
 * and compares. Clipping and stacking have separate tests, since they read clip, contains and
 * stack_index, which the table does not look at. Nodes, parents and resources have to be in place
 * before layout_ui runs, because the results are read straight after that single pass.
 */
#include <engine/ui/layout.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <engine/ui/node.hpp>

namespace {

using namespace engine;
using ui::Node;
using ui::Val;

// One queued check: the box and visibility that an entity should have once layout has run.
// Visibility defaults to true, so only cases about hidden or removed nodes need to pass it.
struct Expect {
    ecs::Entity entity;
    glm::vec4 rect;  // x, y, w, h
    bool visible = true;
};

// What a case's build function works on. It borrows the test's world and collects expectations
// instead of checking them at once, because no computed boxes exist until the build function has
// returned and layout_ui has run.
struct Tree {
    ecs::World& world;
    std::vector<Expect> expects;

    // Spawns a node and, when a parent is given, attaches it as that parent's next child. The
    // order of calls is therefore the sibling order that the expected positions rely on. Without a
    // parent the node is a root.
    ecs::Entity node(Node n, std::optional<ecs::Entity> parent = {}) {
        ecs::Entity e = world.spawn(n);
        if (parent) {
            // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
            // cannot be used in a function that returns an entity.
            EXPECT_TRUE(world.set_parent(e, *parent));
        }
        return e;
    }
    // The rectangle is in output pixels after scaling, with x and y measured from the viewport's
    // corner and not from the parent.
    void expect(ecs::Entity e, float x, float y, float w, float h, bool visible = true) {
        expects.push_back({e, {x, y, w, h}, visible});
    }
};

// Sets only the preferred size. Flex factors, limits and offsets keep their defaults, so a sized
// child can still shrink below w in a row that is too narrow.
Node sized(float w, float h) {
    Node n;
    n.width = Val::Px(w);
    n.height = Val::Px(h);
    return n;
}

// A fixed-size flex parent whose children start at the cross axis origin. With flex_start a child
// of automatic cross size keeps its content size; stretching would hide that, as in the percentage
// and aspect ratio cases below, which expect heights of 20 and 80 in taller parents.
Node container(ui::FlexDirection dir, float w, float h) {
    Node n = sized(w, h);
    n.flex_direction = dir;
    n.align_items = ui::AlignItems::flex_start;
    return n;
}

// One row of the table. The name also becomes the gtest parameter suffix, so it must be unique and
// made of letters, digits or underscores. The scale is handed to the world as UiScale before
// layout.
struct LayoutCase {
    std::string name;
    std::function<void(Tree&)> build;
    float scale = 1.0f;
};

// Lets gtest print a failing case by name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const LayoutCase& c) {
    return os << c.name;
}

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

// Runs one case: the viewport and scale go in first, build spawns the nodes, layout runs once, and
// then the queued expectations are compared. The 800 x 600 viewport matters to the cases that pin
// a root to its sides.
TEST_P(LayoutTable, NodesLandWhereExpected) {
    ecs::World world;
    world.insert_resource(ui::UiViewport{{800.0f, 600.0f}});
    world.insert_resource(ui::UiScale{GetParam().scale});
    Tree tree{world, {}};
    GetParam().build(tree);
    ui::layout_ui(world);
    for (const Expect& e : tree.expects) {
        const ui::ComputedNode* c = world.get<ui::ComputedNode>(e.entity);
        // Stops before the dereferences below. It also demands a ComputedNode on nodes with
        // display none, whose expected box is all zeros.
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(c->position.x, e.rect.x, 0.01f) << "entity " << e.entity.index;
        EXPECT_NEAR(c->position.y, e.rect.y, 0.01f) << "entity " << e.entity.index;
        // The vec4 holds x, y, w, h, so its z member is the width and its w member is the height.
        // The tolerance absorbs float rounding in shared-out space.
        EXPECT_NEAR(c->size.x, e.rect.z, 0.01f) << "entity " << e.entity.index;
        EXPECT_NEAR(c->size.y, e.rect.w, 0.01f) << "entity " << e.entity.index;
        EXPECT_EQ(c->visible, e.visible) << "entity " << e.entity.index;
    }
}

using ui::FlexDirection;

INSTANTIATE_TEST_SUITE_P(
    Flexbox, LayoutTable,
    testing::Values(LayoutCase{"RowGrowSharesFreeSpaceByWeight",
                               [](Tree& t) {
                                   // The bases use 200 of 400, leaving 200 to share 1:3. The first
                                   // child gains 50 and becomes 150 wide, the second gains 150 and
                                   // becomes 250.
                                   auto root = t.node(container(FlexDirection::row, 400, 100));
                                   Node a = sized(100, 50);
                                   a.flex_grow = 1;
                                   Node b = sized(100, 50);
                                   b.flex_grow = 3;
                                   t.expect(t.node(a, root), 0, 0, 150, 50);
                                   t.expect(t.node(b, root), 150, 0, 250, 50);
                               }},
                    LayoutCase{"RowShrinkIsWeightedByBasis",
                               [](Tree& t) {
                                   // The bases add up to 400 in a row of 300. The missing 100 is
                                   // split by basis, 100:300, so the children lose 25 and 75. An
                                   // equal split would give 50 and 250 instead.
                                   auto root = t.node(container(FlexDirection::row, 300, 100));
                                   t.expect(t.node(sized(100, 10), root), 0, 0, 75, 10);
                                   t.expect(t.node(sized(300, 10), root), 75, 0, 225, 10);
                               }},
                    LayoutCase{"ShrinkZeroKeepsItsSize",
                               [](Tree& t) {
                                   // Both children want 200 in a row of 300. The first refuses to
                                   // shrink, so the second bears the whole shortfall of 100.
                                   auto root = t.node(container(FlexDirection::row, 300, 100));
                                   Node fixed = sized(200, 10);
                                   fixed.flex_shrink = 0;
                                   t.expect(t.node(fixed, root), 0, 0, 200, 10);
                                   t.expect(t.node(sized(200, 10), root), 200, 0, 100, 10);
                               }},
                    LayoutCase{"ColumnGrowWithGapAndPadding",
                               [](Tree& t) {
                                   // Padding is taken out of the fixed size, leaving 180 x 280
                                   // inside. The second child starts at 10 + 40 + 20 = 70 and
                                   // grows to 280 - 40 - 20 = 220. Neither child has a width, so
                                   // stretch gives them 180.
                                   Node c = container(FlexDirection::column, 200, 300);
                                   c.padding = ui::UiRect::all(Val::Px(10));
                                   c.row_gap = Val::Px(20);
                                   c.align_items = ui::AlignItems::stretch;
                                   auto root = t.node(c);
                                   Node a;
                                   a.height = Val::Px(40);
                                   Node b;
                                   b.flex_grow = 1;
                                   t.expect(t.node(a, root), 10, 10, 180, 40);
                                   t.expect(t.node(b, root), 10, 70, 180, 220);
                               }},
                    LayoutCase{"WrapStartsNewLinesWithGaps",
                               [](Tree& t) {
                                   // Two children and a gap take 210 of 250; a third would need
                                   // 320, so it opens a new line. That line starts below the
                                   // tallest box of the first one: 40 + 5 = 45.
                                   Node c = container(FlexDirection::row, 250, 300);
                                   c.flex_wrap = ui::FlexWrap::wrap;
                                   c.column_gap = Val::Px(10);
                                   c.row_gap = Val::Px(5);
                                   // Packs the lines at the top. Handing the spare height of the
                                   // 300 px container to the lines would move the second one away
                                   // from 45.
                                   c.align_content = ui::AlignContent::flex_start;
                                   auto root = t.node(c);
                                   t.expect(t.node(sized(100, 40), root), 0, 0, 100, 40);
                                   t.expect(t.node(sized(100, 30), root), 110, 0, 100, 30);
                                   t.expect(t.node(sized(100, 20), root), 0, 45, 100, 20);
                               }},
                    LayoutCase{"JustifyAndAlignCenter",
                               [](Tree& t) {
                                   // Half of the free space goes before the child on each axis:
                                   // (300 - 100) / 2 = 100 and (100 - 20) / 2 = 40.
                                   Node c = container(FlexDirection::row, 300, 100);
                                   c.justify_content = ui::JustifyContent::center;
                                   c.align_items = ui::AlignItems::center;
                                   auto root = t.node(c);
                                   t.expect(t.node(sized(100, 20), root), 100, 40, 100, 20);
                               }},
                    LayoutCase{"SpaceBetweenAndRowReverse",
                               [](Tree& t) {
                                   // Reversing the row puts the first child at the right end, x =
                                   // 300 - 50 = 250, and space_between pushes the second to the
                                   // opposite edge.
                                   Node c = container(FlexDirection::row_reverse, 300, 100);
                                   c.justify_content = ui::JustifyContent::space_between;
                                   auto root = t.node(c);
                                   t.expect(t.node(sized(50, 10), root), 250, 0, 50, 10);
                                   t.expect(t.node(sized(50, 10), root), 0, 0, 50, 10);
                               }},
                    LayoutCase{"PercentInsideAutoParentIsAuto",
                               [](Tree& t) {
                                   // The middle node is 120 wide from its fixed child and 10 + 10
                                   // = 20 high from the two stacked children. Half of 120 gives
                                   // the percentage child its 60.
                                   auto root = t.node(container(FlexDirection::row, 400, 200));
                                   Node autob;
                                   autob.flex_direction = FlexDirection::column;
                                   autob.align_items = ui::AlignItems::flex_start;
                                   auto mid = t.node(autob, root);
                                   Node pct;
                                   pct.width = Val::Percent(50);
                                   pct.height = Val::Px(10);
                                   Node fixed = sized(120, 10);
                                   // The middle node's width comes from content; the percentage
                                   // child resolves against that final width.
                                   auto p = t.node(pct, mid);
                                   t.node(fixed, mid);
                                   t.expect(mid, 0, 0, 120, 20);
                                   t.expect(p, 0, 0, 60, 10);
                               }},
                    LayoutCase{"PercentOfDefiniteParent",
                               [](Tree& t) {
                                   // Here the parent's size is known up front, so the percentages
                                   // resolve directly: 25% of 400 and 50% of 200 are both 100.
                                   auto root = t.node(container(FlexDirection::row, 400, 200));
                                   Node pct;
                                   pct.width = Val::Percent(25);
                                   pct.height = Val::Percent(50);
                                   t.expect(t.node(pct, root), 0, 0, 100, 100);
                               }},
                    LayoutCase{"AbsoluteChildrenUseOffsetsInPaddingBox",
                               [](Tree& t) {
                                   // Offsets count from the inside of the border and ignore
                                   // padding, so the reference box runs from 5 to 295 across and
                                   // from 5 to 195 down. The corner box lands at 295 - 10 - 50 =
                                   // 235 and 195 - 10 - 50 = 135.
                                   Node c = container(FlexDirection::row, 300, 200);
                                   c.border = ui::UiRect::all(Val::Px(5));
                                   c.padding = ui::UiRect::all(Val::Px(20));
                                   auto root = t.node(c);
                                   Node a = sized(50, 50);
                                   a.position_type = ui::PositionType::absolute;
                                   a.right = Val::Px(10);
                                   a.bottom = Val::Px(10);
                                   // With left and right both set and no width, the width is
                                   // derived from the offsets: 290, the full reference box. The
                                   // in-flow child further down starts at 25 because it does
                                   // respect the padding, 5 + 20.
                                   Node stretch;
                                   stretch.position_type = ui::PositionType::absolute;
                                   stretch.left = Val::Px(0);
                                   stretch.right = Val::Px(0);
                                   stretch.top = Val::Px(0);
                                   stretch.height = Val::Px(8);
                                   t.expect(t.node(a, root), 235, 135, 50, 50);
                                   t.expect(t.node(stretch, root), 5, 5, 290, 8);
                                   // Absolute nodes take no space in the flow.
                                   t.expect(t.node(sized(10, 10), root), 25, 25, 10, 10);
                               }},
                    LayoutCase{"AbsoluteRootPinnedToBothSidesStretches",
                               [](Tree& t) {
                                   // In the 800 x 600 viewport, centring its content.
                                   Node band;
                                   band.position_type = ui::PositionType::absolute;
                                   band.left = Val::Px(0);
                                   band.right = Val::Px(0);
                                   band.top = Val::Px(22);
                                   band.justify_content = ui::JustifyContent::center;
                                   // The band has no height of its own and takes 30 from its
                                   // child. The child is centred at (800 - 100) / 2 = 350.
                                   auto root = t.node(band);
                                   t.expect(t.node(sized(100, 30), root), 350, 22, 100, 30);
                                   t.expect(root, 0, 22, 800, 30);
                                   // Percent and pixel offsets can be mixed. Left is 10% of 800 =
                                   // 80, the width is 800 - 80 - 150 = 570 and the height is 600 -
                                   // 0 - 100 = 500.
                                   Node pinned;
                                   pinned.position_type = ui::PositionType::absolute;
                                   pinned.left = Val::Percent(10);
                                   pinned.right = Val::Px(150);
                                   pinned.top = Val::Px(0);
                                   pinned.bottom = Val::Px(100);
                                   t.expect(t.node(pinned), 80, 0, 570, 500);
                               }},
                    LayoutCase{"DisplayNoneTakesNoSpaceHiddenKeepsIt",
                               [](Tree& t) {
                                   // The removed node collapses to an empty box and the next
                                   // sibling starts at 0. The hidden one still occupies its 60 px,
                                   // which pushes the last child to x = 60. Both report visible as
                                   // false.
                                   auto root = t.node(container(FlexDirection::row, 300, 100));
                                   Node gone = sized(50, 10);
                                   gone.display = ui::Display::none;
                                   t.expect(t.node(gone, root), 0, 0, 0, 0, false);
                                   auto hidden = t.node(sized(60, 10), root);
                                   t.world.insert(hidden, ui::UiVisibility{ui::Visibility::hidden});
                                   t.expect(hidden, 0, 0, 60, 10, false);
                                   t.expect(t.node(sized(70, 10), root), 60, 0, 70, 10);
                               }},
                    LayoutCase{"MinAndMaxClampGrowAndShrink",
                               [](Tree& t) {
                                   // Equal growth would give 200 each, but the first child stops
                                   // at its maximum of 100. The space it cannot take goes to its
                                   // sibling, which reaches 300.
                                   auto root = t.node(container(FlexDirection::row, 400, 100));
                                   Node capped = sized(0, 10);
                                   capped.flex_grow = 1;
                                   capped.max_width = Val::Px(100);
                                   Node rest = sized(0, 10);
                                   rest.flex_grow = 1;
                                   t.expect(t.node(capped, root), 0, 0, 100, 10);
                                   t.expect(t.node(rest, root), 100, 0, 300, 10);
                                   // The same in reverse, in a second root that also starts at the
                                   // origin. Even shrinking would leave 50 each; the first child
                                   // holds at its minimum of 80, so the other drops to 20.
                                   auto narrow = t.node(container(FlexDirection::row, 100, 50));
                                   Node floor = sized(200, 10);
                                   floor.min_width = Val::Px(80);
                                   t.expect(t.node(floor, narrow), 0, 0, 80, 10);
                                   t.expect(t.node(sized(200, 10), narrow), 80, 0, 20, 10);
                               }},
                    LayoutCase{"AutoSizeWrapsChildrenWithMarginsAndBorder",
                               [](Tree& t) {
                                   // The root wraps its content: 30 + 5 + 5 + 2 + 2 = 44 wide and
                                   // 20 + 3 + 3 + 2 + 2 = 30 high. The child sits inside border
                                   // and margin, at 2 + 5 and 2 + 3.
                                   Node c;
                                   c.border = ui::UiRect::all(Val::Px(2));
                                   c.align_items = ui::AlignItems::flex_start;
                                   auto root = t.node(c);
                                   Node m = sized(30, 20);
                                   m.margin = ui::UiRect::px(5, 5, 3, 3);
                                   t.expect(t.node(m, root), 7, 5, 30, 20);
                                   t.expect(root, 0, 0, 44, 30);
                               }},
                    LayoutCase{"AspectRatioFillsTheAutoSide",
                               [](Tree& t) {
                                   // The ratio is width over height, so a width of 160 gives a
                                   // height of 80.
                                   auto root = t.node(container(FlexDirection::row, 400, 400));
                                   Node n;
                                   n.width = Val::Px(160);
                                   n.aspect_ratio = 2.0f;
                                   t.expect(t.node(n, root), 0, 0, 160, 80);
                               }},
                    LayoutCase{"ScaleMultipliesPixels",
                               [](Tree& t) {
                                   // The scale of 2 applies to sizes and offsets alike: left 10
                                   // becomes 20, and 100 x 50 becomes 200 x 100.
                                   Node n = sized(100, 50);
                                   n.left = Val::Px(10);
                                   t.expect(t.node(n), 20, 0, 200, 100);
                               },
                               2.0f}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Checks that a clip set on the root reaches a grandchild through a parent that does not clip, and
// that hit testing with contains honours it.
TEST(LayoutClip, OverflowClipLimitsDescendants) {
    ecs::World world;
    Node c = sized(100, 100);
    c.overflow_x = ui::Overflow::clip;
    c.overflow_y = ui::Overflow::clip;
    c.border = ui::UiRect::all(Val::Px(4));
    ecs::Entity root = world.spawn(c);
    ecs::Entity child = world.spawn(sized(300, 300));
    ASSERT_TRUE(world.set_parent(child, root));
    ecs::Entity grandchild = world.spawn(sized(10, 10));
    ASSERT_TRUE(world.set_parent(grandchild, child));
    ui::layout_ui(world);
    ASSERT_TRUE(world.get<ui::ComputedNode>(grandchild)->clip.has_value());
    // The clip is stored as two corners, not as a position and size: the 100 px box less its 4 px
    // border spans 4 to 96 on both axes.
    EXPECT_EQ(*world.get<ui::ComputedNode>(grandchild)->clip, glm::vec4(4, 4, 96, 96));
    // A node's own overflow limits its descendants, not itself, so the root has no clip.
    EXPECT_FALSE(world.get<ui::ComputedNode>(root)->clip.has_value());
    // x = 120 lies beyond the clip edge at 96, so the child must not claim the point.
    EXPECT_FALSE(world.get<ui::ComputedNode>(child)->contains({120, 50}));
    EXPECT_TRUE(world.get<ui::ComputedNode>(child)->contains({50, 50}));
}

// stack_index grows from back to front. The siblings are spawned out of z order, so spawn order
// alone would fail these checks.
TEST(StackOrder, ZIndexSortsSiblingsAndGlobalZIndexLiftsSubtrees) {
    ecs::World world;
    ecs::Entity root = world.spawn(sized(100, 100));
    ecs::Entity top = world.spawn(sized(10, 10), ui::ZIndex{5});
    ecs::Entity low = world.spawn(sized(10, 10), ui::ZIndex{-1});
    ecs::Entity lifted = world.spawn(sized(10, 10), ui::GlobalZIndex{10});
    ecs::Entity plain = world.spawn(sized(10, 10));
    for (ecs::Entity e : {top, low, lifted, plain}) {
        ASSERT_TRUE(world.set_parent(e, root));
    }
    ecs::Entity other_root = world.spawn(sized(10, 10));
    ui::layout_ui(world);
    auto order = [&](ecs::Entity e) { return world.get<ui::ComputedNode>(e)->stack_index; };
    // A negative ZIndex sorts among siblings only; the child still stacks above its parent. A node
    // without a ZIndex falls between -1 and 5.
    EXPECT_LT(order(root), order(low));
    EXPECT_LT(order(low), order(plain));
    EXPECT_LT(order(plain), order(top));
    // Even the highest ordinary ZIndex stays within its root's subtree, below the later root. Only
    // GlobalZIndex takes a node out of that order and over the other root.
    EXPECT_LT(order(top), order(other_root));
    EXPECT_GT(order(lifted), order(other_root));
}

}  // namespace
