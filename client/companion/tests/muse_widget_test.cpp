// The companion's widget as a person sees it, frame by frame without a window: the collapsed
// and the open panel, the title's status, the memory pages, F9 hiding it all and the portrait
// camera with it, and a portrait that cannot be drawn.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/render/visibility.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/companion/muse_widget.hpp"
#include "kovali/world/avatar.hpp"

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
namespace render = engine::render;
using kovali::Muse;
using kovali::NpcUi;

// Runs just the widget's set-up and drawing systems, without the companion's plugin, so what a
// test writes into the two resources between frames stays as written until the next frame draws
// it. Call frame() once before any lookup, because the widget's entities are spawned in that first
// update.
class Widget {
  public:
    Widget() {
        app_.insert_resource(Muse{});
        app_.insert_resource(NpcUi{});
        app_.add_systems(engine::app::Startup, ecs::system<&kovali::muse::setup>());
        app_.add_systems(engine::app::Update, ecs::system<&kovali::muse::render>());
    }
    // One update. A failed ASSERT leaves this method but lets the calling test run on.
    void frame() { ASSERT_TRUE(app_.update()); }
    Muse& muse() { return app_.world().resource_mut<Muse>(); }
    NpcUi& npc() { return app_.world().resource_mut<NpcUi>(); }
    ecs::World& world() { return app_.world(); }

    // Finds the single entity with this marker. None or several is recorded as a failure without
    // stopping the test; the caller then gets the placeholder or the last one found.
    template <class Marker>
    ecs::Entity only() {
        ecs::Entity found = ecs::Entity::placeholder();
        int count = 0;
        for (ecs::Entity e : ecs::Query<ecs::Entity, ecs::With<Marker>>(world())) {
            found = e;
            ++count;
        }
        EXPECT_EQ(count, 1);
        return found;
    }
    // Reads the first span only. A missing Text and one without spans both read as empty, so a
    // check for an empty string can't tell them apart.
    template <class Marker>
    std::string text() {
        const auto* t = world().get<ui::Text>(only<Marker>());
        return t != nullptr && !t->spans.empty() ? t->spans.front().text : "";
    }
    // The entity's own setting, not what it inherits from a parent. The marked entity must carry
    // the component, as the result is dereferenced unchecked.
    template <class Marker>
    ui::Visibility visibility() {
        return world().get<ui::UiVisibility>(only<Marker>())->value;
    }
    template <class Marker>
    const ui::Node& node() {
        return *world().get<ui::Node>(only<Marker>());
    }
    bool camera_active() {
        return world().get<render::Camera>(only<kovali::PortraitCamera>())->active;
    }

  private:
    engine::app::App app_;
};

// Number and text both come from n, so the expected panel text shows directly which notes were
// picked: note(5) is drawn as "5. note 5".
kovali::muse::Note note(int n) {
    return {std::to_string(n), "note " + std::to_string(n)};
}

TEST(CompanionWidget, SetUpOnceWithItsPortraitWorldBelowTheCity) {
    Widget w;
    w.frame();
    // The camera's entity is kept, because the portrait image further down has to point at exactly
    // this one.
    const ecs::Entity camera = w.only<kovali::PortraitCamera>();
    const auto& c = *w.world().get<render::Camera>(camera);
    EXPECT_EQ(c.order, -10);
    EXPECT_FLOAT_EQ(c.fov_y, 0.55F);
    EXPECT_FLOAT_EQ(c.near_plane, 0.05F);
    EXPECT_FLOAT_EQ(c.far_plane, 5.0F);
    EXPECT_EQ(c.clear, render::ClearColorConfig::Custom);
    EXPECT_EQ(c.clear_color, glm::vec4(0.025F, 0.045F, 0.08F, 1.0F));
    // Mask 2 is the second layer alone. The Face carries the same mask below, which is what brings
    // the avatar into this camera's view.
    EXPECT_EQ(w.world().get<render::RenderLayers>(camera)->mask, 2U);
    const auto* texture = w.world().get<render::CameraTexture>(camera);
    ASSERT_NE(texture, nullptr);
    // 320 is 1.25 times 256, the same proportion in which the portrait image is laid out, so the
    // picture isn't stretched.
    EXPECT_EQ(texture->width, 256U);
    EXPECT_EQ(texture->height, 320U);
    // Without a library the camera stands at the standard eye height, looking along -Z.
    const auto& place = *w.world().get<engine::transform::Transform>(camera);
    EXPECT_EQ(place.translation, glm::vec3(0.0F, -98.36F, 0.5F));

    const ecs::Entity face = w.only<kovali::Face>();
    // The default profile wears face 1, and the index and the avatar's variant have to agree.
    EXPECT_EQ(w.world().get<kovali::Face>(face)->index, 1U);
    EXPECT_EQ(w.world().get<kovali::avatar::Avatar>(face)->variant, 1U);
    EXPECT_EQ(w.world().get<render::RenderLayers>(face)->mask, 2U);
    // The avatar's origin is 100 units down and the camera 1.64 above it, well within the far
    // plane of 5.
    EXPECT_FLOAT_EQ(w.world().get<engine::transform::Transform>(face)->translation.y, -100.0F);

    // The portrait image shows the camera's texture and opens the chat; seven buttons below.
    const ecs::Entity image = w.only<kovali::muse::PortraitImage>();
    EXPECT_EQ(w.world().get<render::CameraImage>(image)->camera, camera);
    EXPECT_EQ(*w.world().get<kovali::muse::Control>(image), kovali::muse::Control::Chat);
    const auto* buttons = w.world().get<ecs::Children>(w.only<kovali::muse::ButtonRow>());
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->get().size(), 7U);
    // Indices count from 0, so this is the last of the seven buttons.
    EXPECT_EQ(*w.world().get<kovali::muse::Control>(buttons->get()[6]),
              kovali::muse::Control::Mute);
    EXPECT_EQ(w.world().get<ui::BorderColor>(w.only<kovali::muse::Shell>())->color,
              ui::Color::srgb(0.58F, 0.42F, 1.0F));
}

TEST(CompanionWidget, DrawsItsStatesFromTheCompanion) {
    // One state of the companion and what one frame should make of it. The changes are applied to
    // a widget that is already set up, and memory_has need only occur somewhere in the panel's
    // text.
    struct Case {
        const char* name;
        std::function<void(Muse&, NpcUi&)> given;
        std::string title;
        float shell_width;
        float image_width;
        bool buttons_laid_out;
        std::string memory_has;  // empty: the memory panel is hidden
    };
    // Used whole, with the heading in front, so no note can have slipped in between the heading
    // and the empty list's message.
    const std::string no_notes = "Rozo's memories\n\nNo saved notes yet\n\nVisited: \n\n";
    // Collapsed, the title is the upper-cased name with a short suffix; open, a second line adds
    // the personality and a status. That status comes from the conversation if it is with the
    // companion and not empty, otherwise from the companion itself. The widths go together: 120
    // and 96 collapsed, 250 and 224 open.
    const Case cases[] = {
        {"collapsed with the default profile", [](Muse&, NpcUi&) {}, "ROZO / B", 120, 96, false,
         ""},
        {"open once a profile arrived",
         [](Muse& m, NpcUi&) {
             m.open = true;
             m.status = "Ready";
         },
         "ROZO / YOUR YUVO\nconversational | Ready", 250, 224, true, ""},
        {"the conversation's status first",
         [](Muse& m, NpcUi& n) {
             m.open = true;
             m.status = "Ready";
             n.conversation.target = kovali::companion_target;
             n.conversation.status = "Thinking...";
         },
         "ROZO / YOUR YUVO\nconversational | Thinking...", 250, 224, true, ""},
        {"an empty conversation status falls back",
         [](Muse& m, NpcUi& n) {
             m.open = true;
             m.status = "Ready";
             n.conversation.target = kovali::companion_target;
         },
         "ROZO / YOUR YUVO\nconversational | Ready", 250, 224, true, ""},
        {"a resident's status is not the companion's",
         [](Muse& m, NpcUi& n) {
             m.open = true;
             m.status = "Ready";
             // Target 7 is someone else, so the conversation's "Thinking..." must not show up in
             // the companion's title.
             n.conversation.target = 7;
             n.conversation.status = "Thinking...";
         },
         "ROZO / YOUR YUVO\nconversational | Ready", 250, 224, true, ""},
        {"page 1 of 6 notes",
         [](Muse& m, NpcUi&) {
             for (int n = 1; n <= 6; ++n)
                 m.profile.notes.push_back(note(n));
             m.profile.visited = {"docks", "hill"};
             m.memories = true;
             // Pages hold four notes and count from 0, so page 1 starts at index 4 and shows notes
             // 5 and 6 under their running numbers.
             m.notes_page = 1;
         },
         "ROZO / B", 120, 96, false,
         "Rozo's memories\n\n5. note 5\n\n6. note 6\n\nVisited: docks, hill\n\n"},
        {"page 0 of 6 notes",
         [](Muse& m, NpcUi&) {
             for (int n = 1; n <= 6; ++n)
                 m.profile.notes.push_back(note(n));
             // The expected text runs from note 4 straight to the visited places, which proves
             // that note 5 is not on this page.
             m.memories = true;
         },
         "ROZO / B", 120, 96, false,
         "\n\n1. note 1\n\n2. note 2\n\n3. note 3\n\n4. note 4\n\nVisited"},
        {"a page past the notes",
         [](Muse& m, NpcUi&) {
             m.profile.notes = {note(1)};
             m.memories = true;
             // Page 1 would start at index 4 with just one note saved. The panel then reads as if
             // there were none, instead of reading past the end.
             m.notes_page = 1;
         },
         "ROZO / B", 120, 96, false, no_notes},
        {"an upper-cased name grows", [](Muse& m, NpcUi&) { m.profile.name = "Straße"; },
         "STRASSE / B", 120, 96, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new widget for each case, so no open panel or saved note carries over to the next.
        Widget w;
        w.frame();
        c.given(w.muse(), w.npc());
        w.frame();
        EXPECT_EQ(w.text<kovali::muse::Label>(), c.title);
        EXPECT_EQ(w.node<kovali::muse::Shell>().width, ui::Val::Px(c.shell_width));
        EXPECT_EQ(w.node<kovali::muse::PortraitImage>().width, ui::Val::Px(c.image_width));
        // The height follows the width at 1.25: 120 for 96 and 280 for 224.
        EXPECT_EQ(w.node<kovali::muse::PortraitImage>().height, ui::Val::Px(c.image_width * 1.25F));
        // Display none takes the row out of the layout, so the collapsed shell keeps no empty
        // space for its buttons.
        EXPECT_EQ(w.node<kovali::muse::ButtonRow>().display,
                  c.buttons_laid_out ? ui::Display::flex : ui::Display::none);
        EXPECT_EQ(w.visibility<kovali::muse::Shell>(), ui::Visibility::visible);
        EXPECT_TRUE(w.camera_active());
        if (c.memory_has.empty()) {
            EXPECT_EQ(w.visibility<kovali::muse::MemoryPanel>(), ui::Visibility::hidden);
        } else {
            EXPECT_EQ(w.visibility<kovali::muse::MemoryPanel>(), ui::Visibility::visible);
            EXPECT_NE(w.text<kovali::muse::MemoryPanel>().find(c.memory_has), std::string::npos)
                << w.text<kovali::muse::MemoryPanel>();
        }
    }
}

TEST(CompanionWidget, MemoryPanelEndsWithTheChatCommands) {
    Widget w;
    w.frame();
    // Compared in full, because the commands and their line breaks are part of what the player
    // reads. The panel is still hidden here: its text is written whether or not it is shown.
    EXPECT_EQ(w.text<kovali::muse::MemoryPanel>(),
              "Rozo's memories\n\nNo saved notes yet\n\nVisited: \n\n"
              "In chat: /remember text \u00b7 /forget N\n"
              "/edit N corrected text \u00b7 Notes > changes page\n"
              "/name name \u00b7 /face 0|1 \u00b7 /voice ryan|vivian\n"
              "/clear confirm clears memories and history\nEsc closes");
}

// F9: the shell, the memory panel and the portrait's rendering all go; the texts still follow.
TEST(CompanionWidget, HiddenWidgetDrawsNothingAndItsCameraRests) {
    Widget w;
    w.frame();
    w.muse().memories = true;
    // Hiding has to win over the memory panel that was opened just before.
    w.muse().hidden = true;
    w.muse().profile.name = "Vee";
    w.frame();
    EXPECT_EQ(w.visibility<kovali::muse::Shell>(), ui::Visibility::hidden);
    EXPECT_EQ(w.visibility<kovali::muse::MemoryPanel>(), ui::Visibility::hidden);
    EXPECT_FALSE(w.camera_active());
    // The new name reached the title while the widget was hidden, so it comes back up to date.
    EXPECT_EQ(w.text<kovali::muse::Label>(), "VEE / B");
    // Hiding doesn't clear the memories flag, so the panel returns together with the shell.
    w.muse().hidden = false;
    w.frame();
    EXPECT_EQ(w.visibility<kovali::muse::Shell>(), ui::Visibility::visible);
    EXPECT_EQ(w.visibility<kovali::muse::MemoryPanel>(), ui::Visibility::visible);
    EXPECT_TRUE(w.camera_active());
}

// A portrait texture the GPU could not make: the widget goes on without the portrait, said once.
TEST(CompanionWidget, APortraitThatCannotBeDrawnIsLeftOutAndSaidOnce) {
    Widget w;
    w.frame();
    // Put on by hand in place of the renderer, which isn't running in this test.
    w.world().insert(w.only<kovali::PortraitCamera>(),
                     render::CameraTextureFailed{"too large", 256, 320});
    testing::internal::CaptureStderr();
    // Two frames with the failure still on the camera, yet the message may appear once.
    w.frame();
    w.frame();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Companion portrait unavailable: too large\n");
    // Only the image leaves the layout; the shell around it stays on screen.
    EXPECT_EQ(w.node<kovali::muse::PortraitImage>().display, ui::Display::none);
    EXPECT_EQ(w.visibility<kovali::muse::Shell>(), ui::Visibility::visible);
}

}  // namespace
