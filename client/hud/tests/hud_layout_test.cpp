// The HUD's node tree after the start-up frame: the pictures, the regions, the phone's tiles, the
// keys-and-help page, the faces and the neon style.
#include "kovali/hud/hud_layout.hpp"

#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ui/text.hpp>

#include "kovali/hud/hud_help.hpp"
#include "kovali/hud/hud_style.hpp"
#include "support/hud_app.hpp"

namespace {

using hud_test::Action;
using hud_test::HudApp;
using hud_test::Part;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
namespace game_hud = kovali::game_hud;

// The colours the arrow may consist of. The last value stands for anything else, so that an
// unexpected colour can be reported instead of being taken for a known one.
enum class Pixel { clear, white, rim, other };

// Reads one pixel from a row-major picture with four bytes per pixel. With a side of 22, row 1 and
// column 10 start at byte (1 * 22 + 10) * 4 = 128. Row and column must lie inside the picture,
// because the index is not checked.
Pixel arrow_pixel(const std::vector<std::uint8_t>& rgba, int row, int column) {
    const std::size_t at = (static_cast<std::size_t>(row) * game_hud::arrow_size + column) * 4;
    const std::array<std::uint8_t, 4> p{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    // All four bytes must match, alpha included. A half-transparent white at an edge would
    // therefore count as other and fail the test.
    if (p == std::array<std::uint8_t, 4>{0, 0, 0, 0})
        return Pixel::clear;
    if (p == std::array<std::uint8_t, 4>{255, 255, 255, 255})
        return Pixel::white;
    if (p == std::array<std::uint8_t, 4>{8, 20, 34, 230})
        return Pixel::rim;
    return Pixel::other;
}

TEST(HudLayout, ArrowPictureIsAWhiteHeadWithADarkRim) {
    const std::vector<std::uint8_t> rgba = game_hud::arrow_picture();
    // Has to stop the test on a mismatch, since the loops below read up to the last byte, 1935.
    ASSERT_EQ(rgba.size(), 22U * 22U * 4U);
    // Columns 10 and 11 from the tip down.
    for (int column : {10, 11}) {
        for (int row = 0; row < 22; ++row) {
            // Going down the middle: rows 0 and 1 are rim, 2 to 14 white, 15 and 16 rim again, and
            // 17 to 21 clear. The clear end is the notch in the tail of the arrow head.
            const Pixel expected = row <= 1    ? Pixel::rim
                                   : row <= 14 ? Pixel::white
                                   : row <= 16 ? Pixel::rim
                                               : Pixel::clear;
            EXPECT_EQ(arrow_pixel(rgba, row, column), expected)
                << "row " << row << " column " << column;
        }
    }
    // The outline reaches both edges in the last row, while the two upper corners stay clear;
    // together with the middle columns this fixes the direction the arrow points in.
    for (int column : {0, 1, 20, 21})
        EXPECT_EQ(arrow_pixel(rgba, 21, column), Pixel::rim) << "bottom corner " << column;
    EXPECT_EQ(arrow_pixel(rgba, 0, 0), Pixel::clear);
    EXPECT_EQ(arrow_pixel(rgba, 0, 21), Pixel::clear);
    // Symmetric about the centre line, and nothing but the three colours.
    for (int row = 0; row < 22; ++row)
        for (int column = 0; column < 22; ++column) {
            EXPECT_NE(arrow_pixel(rgba, row, column), Pixel::other);
            // Column c is compared with 21 - c, for example 3 with 18. With an even width there is
            // no single middle column; 10 and 11 mirror each other.
            EXPECT_EQ(arrow_pixel(rgba, row, column), arrow_pixel(rgba, row, 21 - column));
        }
}

// The totals are written out as literals, so adding or removing a key means changing them here and
// in the test that counts the key texts on the built page.
TEST(HudLayout, HelpPageListsEveryKey) {
    std::size_t rows = 0;
    std::size_t sections_with_v = 0;
    for (const game_hud::KeySection& section : game_hud::key_sections()) {
        rows += section.rows.size();
        // Adds 0 or 1 per section, so a section that lists V twice counts once. The separate check
        // on the section with index 4 covers the one that has two such rows.
        sections_with_v +=
            std::ranges::any_of(section.rows, [](const auto& row) { return row.key == "V"; });
    }
    EXPECT_EQ(game_hud::key_sections().size(), 8U);
    EXPECT_EQ(rows, 52U);
    EXPECT_EQ(sections_with_v, 4U);
    EXPECT_EQ(std::ranges::count_if(game_hud::key_sections()[4].rows,
                                    [](const auto& row) { return row.key == "V"; }),
              2);
    // Every section sits in exactly one column.
    std::multiset<int> placed;
    // A multiset keeps repeats. A section placed in two columns would show up as a second equal
    // index and a forgotten one as a gap, and either breaks the comparison.
    for (std::span<const int> column : game_hud::help_columns())
        placed.insert(column.begin(), column.end());
    EXPECT_EQ(placed, (std::multiset<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(game_hud::how_to_play().size(), 4U);
}

// GoogleTest creates a new fixture object for each test, so every test has its own app, already
// started, and may change its world freely.
class HudTree : public testing::Test {
  protected:
    void SetUp() override { hud_.start(); }

    // Returns a copy, and an empty list for an entity without a Children component, so that
    // callers can loop without a check of their own.
    std::vector<ecs::Entity> children(ecs::Entity e) {
        const auto* list = hud_.world().get<ecs::Children>(e);
        return list == nullptr ? std::vector<ecs::Entity>{}
                               : std::vector<ecs::Entity>(list->begin(), list->end());
    }
    // Every text below `e`, depth first.
    void texts(ecs::Entity e, std::vector<const ui::TextSpan*>& out) {
        // Takes the first span only; at() throws if a text has none. An entity's own text comes
        // before those of its children, which is what gives the fixed positions the tests index
        // by. The pointers lead into the components and hold only as long as the tree is not
        // changed.
        if (const auto* text = hud_.world().get<ui::Text>(e))
            out.push_back(&text->spans.at(0));
        for (ecs::Entity child : children(e))
            texts(child, out);
    }
    // Checks that exactly one entity carries the marker. It uses EXPECT because the ASSERT macros
    // need a function that returns void.
    template <class Marker>
    ecs::Entity only() {
        auto query = ecs::Query<ecs::Entity, ecs::With<Marker>>(hud_.world());
        EXPECT_EQ(query.count(), 1U);
        return *query.begin();
    }
    HudApp hud_;
};

TEST_F(HudTree, TwelveRegionsOnlyTheConnectingCardVisible) {
    // Before the world is ready, after the first frame of the chain; the card shows the
    // connection status.
    hud_.world().resource_mut<kovali::WorldState>().status = "Connecting...";
    hud_.frame();
    std::map<Part, int> roots;
    // Maybe also yields parts without a visibility component, as a null pointer. A plain reference
    // would leave them out of the query and the check below would never notice them.
    for (auto [part, visibility] :
         ecs::Query<const Part&, ecs::Maybe<const ui::UiVisibility&>>(hud_.world())) {
        ++roots[part];
        // Counted as a region, but its visibility is not checked here.
        if (part == Part::LeaveMission)
            continue;
        ASSERT_NE(visibility, nullptr);
        EXPECT_EQ(visibility->value,
                  part == Part::Connecting ? ui::Visibility::visible : ui::Visibility::hidden)
            << static_cast<int>(part);
    }
    // Counts distinct parts, not entities; the corner button occurs twice and still adds one key.
    // This comes before the lookups below because operator[] inserts a zero for a part that is not
    // in the map.
    EXPECT_EQ(roots.size(), 12U);
    EXPECT_EQ(roots[Part::CornerButton], 2);
    for (Part part : {Part::Minimap, Part::Phone, Part::Connecting, Part::Fade})
        EXPECT_EQ(roots[part], 1);

    std::vector<const ui::TextSpan*> connecting;
    for (auto [entity, part] : ecs::Query<ecs::Entity, const Part&>(hud_.world()))
        if (part == Part::Connecting)
            texts(entity, connecting);
    // Exactly one text also shows that the card holds nothing besides the status.
    ASSERT_EQ(connecting.size(), 1U);
    EXPECT_EQ(connecting[0]->text, "Connecting...");
}

TEST_F(HudTree, MinimapPictureAndMarks) {
    const auto& map = hud_.world().resource<game_hud::MapImage>();
    const ui::UiPicture* picture = hud_.world().resource<ui::UiImages>().get(map.id);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size, glm::uvec2(176, 176));
    // Zero in every byte, alpha included, means the picture starts out fully transparent.
    EXPECT_TRUE(std::ranges::all_of(picture->rgba, [](std::uint8_t b) { return b == 0; }));
    // 28 dots and 4 site marks exist from the start, hidden.
    std::set<std::size_t> dots;
    for (auto [dot, visibility] :
         ecs::Query<const game_hud::Dot&, const ui::UiVisibility&>(hud_.world())) {
        dots.insert(dot.index);
        EXPECT_EQ(visibility.value, ui::Visibility::hidden);
    }
    // 28 distinct indices with 27 as the largest leave no room for a gap, so they are exactly 0 to
    // 27.
    EXPECT_EQ(dots.size(), 28U);
    EXPECT_EQ(*dots.rbegin(), 27U);
    EXPECT_EQ(ecs::Query<const game_hud::SiteMark&>(hud_.world()).count(), 4U);
    const ecs::Entity arrow = only<game_hud::Arrow>();
    const auto* image = hud_.world().get<ui::ImageNode>(arrow);
    ASSERT_NE(image, nullptr);
    // The source is a variant, and std::get throws if it holds something other than a picture id.
    const auto* arrow_picture =
        hud_.world().resource<ui::UiImages>().get(std::get<ui::UiImageId>(image->source));
    ASSERT_NE(arrow_picture, nullptr);
    EXPECT_EQ(arrow_picture->rgba, game_hud::arrow_picture());
    // Centres the arrow on the map: (176 - 22) / 2 = 77.
    EXPECT_EQ(hud_.world().get<ui::Node>(arrow)->left, ui::Val::Px(77.0F));
}

TEST_F(HudTree, PhoneTilesInTableOrder) {
    const ecs::Entity page = only<game_hud::TilePage>();
    const std::vector<ecs::Entity> tiles = children(page);
    // Must hold before the loop, which uses one index for the tiles, the table and the labels.
    ASSERT_EQ(tiles.size(), game_hud::phone_tiles.size());
    // Written out here rather than read from the table, so a changed label or order in the table
    // fails the test. The key and the description are compared with the table itself.
    const std::vector<std::string> labels = {"MAP",  "AIR TAXI", "CITY GAMES", "HOMES", "RADIO",
                                             "YUVO", "HELP",     "HIDE HUD",   "JOBS"};
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_TRUE(hud_.world().has<ui::Button>(tiles[i]));
        EXPECT_EQ(*hud_.world().get<Action>(tiles[i]), game_hud::phone_tiles[i].action);
        std::vector<const ui::TextSpan*> spans;
        texts(tiles[i], spans);
        ASSERT_EQ(spans.size(), 3U);  // label, key cap, description
        EXPECT_EQ(spans[0]->text, labels[i]);
        EXPECT_EQ(spans[1]->text, game_hud::phone_tiles[i].key);
        EXPECT_EQ(spans[1]->font.font, ui::bold_font_id());
        EXPECT_EQ(spans[2]->text, game_hud::phone_tiles[i].description);
    }
    // The actions the buttons carry: the nine tiles, the two corner buttons, LEAVE MISSION and
    // the help page's close button.
    std::multiset<Action> actions;
    // A multiset is needed because ToggleHelp occurs twice. The sum is 9 + 2 + 1 + 1 = 13, and the
    // status line has no button.
    for (const Action& action : ecs::Query<const Action&>(hud_.world()))
        actions.insert(action);
    EXPECT_EQ(actions.size(), 13U);
    EXPECT_EQ(actions.count(Action::ToggleHelp), 2U);
    EXPECT_EQ(actions.count(Action::ToggleStatusLine), 0U);
}

// The page is built in full at start-up and merely has its display set to none, so all its texts
// can be found although none is shown.
TEST_F(HudTree, HelpPageHiddenWithItsTexts) {
    const ecs::Entity page = only<game_hud::ControlsPage>();
    EXPECT_EQ(hud_.world().get<ui::Node>(page)->display, ui::Display::none);
    EXPECT_EQ(hud_.world().get<ui::ZIndex>(page)->value, 70);
    std::vector<const ui::TextSpan*> spans;
    texts(page, spans);
    int keys = 0;
    int titles = 0;
    for (const ui::TextSpan* span : spans) {
        // Colour and face together identify a key cap, so gold text in another face is not
        // counted. The results have to match the 52 rows and 8 sections of the key tables.
        if (span->color == game_hud::palette::gold && span->font.font == ui::bold_font_id())
            ++keys;
        if (span->color == game_hud::palette::cyan)
            ++titles;
    }
    EXPECT_EQ(keys, 52);
    EXPECT_EQ(titles, 8);
    ASSERT_GE(spans.size(), 2U);
    EXPECT_EQ(spans[0]->text, "KEYS AND HOW TO PLAY");
    EXPECT_EQ(spans[1]->text, "?  or  Esc  closes");
}

TEST_F(HudTree, FacesAreInstalled) {
    const auto& fonts = hud_.world().resource<ui::Fonts>();
    EXPECT_TRUE(fonts.contains(ui::default_font_id()));
    EXPECT_TRUE(fonts.contains(ui::bold_font_id()));
}

// Uses two clearly different colours, so that a swap of the gradient stops or a glow in the second
// colour would be noticed. The angle is 135 degrees, written in radians.
TEST(HudStyle, NeonFrameAndHeading) {
    const ui::Color first = ui::Color::srgb(0.2F, 0.4F, 0.6F, 0.8F);
    const ui::Color second = ui::Color::srgb(0.9F, 0.1F, 0.5F, 1.0F);
    const game_hud::Neon style = game_hud::neon(first, second, 0.3F);
    ASSERT_EQ(style.border.gradients.size(), 1U);
    const ui::LinearGradient& gradient = style.border.gradients[0];
    EXPECT_FLOAT_EQ(gradient.angle, 3.0F * std::numbers::pi_v<float> / 4.0F);
    ASSERT_EQ(gradient.stops.size(), 2U);
    EXPECT_EQ(gradient.stops[0].color, first);
    EXPECT_EQ(gradient.stops[0].position, ui::Val::Percent(0.0F));
    EXPECT_EQ(gradient.stops[1].color, second);
    EXPECT_EQ(gradient.stops[1].position, ui::Val::Percent(100.0F));
    ASSERT_EQ(style.shadow.shadows.size(), 1U);
    const ui::ShadowStyle& glow = style.shadow.shadows[0];
    // The third argument of neon, 0.3, is expected as the alpha of the glow in place of the 0.8
    // the first colour came with.
    EXPECT_EQ(glow.color, first.with_alpha(0.3F));
    EXPECT_EQ(glow.spread, ui::Val::Px(1.0F));
    EXPECT_EQ(glow.blur_radius, ui::Val::Px(14.0F));
    EXPECT_EQ(glow.x_offset, ui::Val::Px(0.0F));

    const ui::Text bold = game_hud::heading("TALK", 12.0F, game_hud::palette::pink);
    ASSERT_EQ(bold.spans.size(), 1U);
    EXPECT_EQ(bold.spans[0].text, "TALK");
    EXPECT_EQ(bold.spans[0].font, ui::TextFont::face(ui::bold_font_id(), 12.0F));
    EXPECT_EQ(bold.spans[0].color, game_hud::palette::pink);
}

// A value inserted before the plugin is kept.
TEST(GameHudPlugin, KeepsAnEarlierHudState) {
    // The order matters: the state goes in first, and a plugin that put in its own default would
    // lose the true checked at the end.
    engine::app::App app;
    app.insert_resource(kovali::HudState{.status_line = true});
    app.add_plugins(game_hud::GameHudPlugin{});
    EXPECT_TRUE(app.world().resource<kovali::HudState>().status_line);
}

}  // namespace
