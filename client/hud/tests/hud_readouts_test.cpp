// The HUD's readouts, prompt chips, reticle and glow on the headless HUD: which text each slot
// gets from the mirrors, which chips a small street scene gives, when the reticle may show, and
// that a settled frame rewrites nothing.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <engine/ecs/query.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/companion/npc.hpp"
#include "kovali/controls/camera.hpp"
#include "kovali/controls/mouse_look.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/games/arcade.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_reticle.hpp"
#include "kovali/hud/hud_style.hpp"
#include "kovali/hud/labels.hpp"
#include "kovali/missions/city_hack_visuals.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/shows/street_fight_visuals.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/show_stage.hpp"
#include "support/hud_app.hpp"

namespace {

using hud_test::HudApp;
using kovali::game_hud::Part;
using kovali::game_hud::Slot;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::transform::Transform;

// The id that makes a player or driver the local one. It differs from the ids in fixture(), so car
// 41 with driver 7 counts as someone else's.
constexpr std::uint32_t me = 1;

// Door and terminal are separate points because the HUD treats them differently: near the terminal
// it offers the mission, near the door it tells the player where to go. The shop name is the same
// for each site and reaches the tracker label in capitals.
kovali::mission_state::Site site(std::string title, glm::vec3 door, glm::vec3 terminal) {
    kovali::mission_state::Site s;
    s.title = std::move(title);
    s.shop = "Harbour Tools";
    s.door = door;
    s.terminal = terminal;
    return s;
}

// The HUD with the world entered, the local player at the origin and every panel resource.
class Street : public HudApp {
  public:
    // Sets up a state in which nothing blocks the prompts or the reticle, so a test can add a
    // single obstacle. The panel resources are inserted first, then the local player, then start()
    // runs. entered_at is written after start() and before the first frame.
    Street() {
        world().insert_resource(kovali::KeyboardOwner{});
        world().insert_resource(kovali::Navigation{});
        world().insert_resource(kovali::GamesUi{});
        world().insert_resource(kovali::HomesUi{});
        world().insert_resource(kovali::RadioUiState{});
        world().insert_resource(kovali::Vehicles{});
        world().insert_resource(kovali::Aim{});
        // This stores just the id; the entity is found through the players map, which player()
        // fills.
        mirror().local_player = me;
        set_ready(true);
        local = player(me, "Me", {0, 0, 0});
        start();
        // Past the first minute unless a test brings it back.
        hud().entered_at = -1000.0;
    }

    // Looks the resource up on each call; tests write through the returned reference to change
    // what the HUD reads.
    kovali::WorldState& mirror() { return world().resource_mut<kovali::WorldState>(); }

    // Spawns a player and enters it in the mirror's map under its id. Both are needed: the entity
    // carries the position, the map leads from an id to the entity. A test that removes a player
    // has to undo both.
    ecs::Entity player(std::uint32_t id, std::string name, glm::vec3 at) {
        kovali::Player p;
        p.id = id;
        p.name = std::move(name);
        const ecs::Entity e = world().spawn(std::move(p), Transform::from_translation(at));
        mirror().players[id] = e;
        return e;
    }
    // A driver id of 0 means the car is empty and may be offered to the player.
    ecs::Entity car(std::uint32_t id, std::uint32_t driver, glm::vec3 at) {
        kovali::Car c;
        c.id = id;
        c.state.driver_id = driver;
        return world().spawn(std::move(c), Transform::from_translation(at));
    }
    // Changes the translation alone. The entity must already have a Transform, as those from
    // player() and car() do.
    void move(ecs::Entity e, glm::vec3 at) { world().get_mut<Transform>(e)->translation = at; }

    // Two other players, two cars (one with a driver), an air view, two mission sites and a
    // shop offer, all out of reach of the origin.
    void fixture() {
        // Ana and Rosa differ in nothing but id, name and place, so Rosa's large id is what makes
        // the HUD treat her as a resident and not as possible crew.
        ana = player(12, "Ana Lopez", {30, 0, 30});
        rosa = player(2'950'000, "Rosa", {-30, 0, 30});
        empty_car = car(40, 0, {30, 0, -30});
        // Just 2 m from the origin, yet it gives no chip because it has a driver. The first case
        // of the chip table, which expects no chips, covers this.
        car(41, 7, {0, 0, 2});
        // The air view and the two offers start out empty; a case fills in the one it needs
        // through resource_mut, which requires them to be present.
        world().insert_resource(kovali::AirView{});
        world().insert_resource(kovali::HackOffer{});
        world().insert_resource(kovali::FightOffer{});
        kovali::MissionState& mission = this->mission();
        // The terminals lie 4 m beyond their doors, so a player can stand nearer to one than to
        // the other.
        mission.sites = {site("Dock", {100, 0, 0}, {104, 0, 0}),
                         site("Vault", {-200, 0, 0}, {-204, 0, 0})};
        kovali::mission_state::Offer boost;
        boost.title = "Boost";
        boost.description = "Run faster";
        boost.price = 250;
        boost.position = {50, 0, 0};
        mission.offers = {boost};
    }

    // Returns the first span of the slot's text. A slot without spans gives an empty string, the
    // same as a blank readout, while a slot without a node fails the test and lets it run on.
    std::string text(Slot slot) {
        for (auto [tag, text] : ecs::Query<const Slot&, const ui::Text&>(world()))
            if (tag == slot)
                return text.spans.empty() ? std::string() : text.spans[0].text;
        ADD_FAILURE() << "no node for slot " << static_cast<int>(slot);
        return {};
    }

    ecs::Entity local;
    // This and the two entities below are set by fixture() and must not be used before it.
    ecs::Entity ana;
    ecs::Entity rosa;
    ecs::Entity empty_car;
};

// Compares a chip as the player reads it. The key is a plain string so that a hidden key cap can
// be told from a chip with a key.
struct Chip {
    std::string key;  // "-" when the key cap is hidden
    std::string label;
    friend bool operator==(const Chip&, const Chip&) = default;
};

std::ostream& operator<<(std::ostream& os, const Chip& c) {
    return os << '[' << c.key << "|" << c.label << ']';
}

// The chips on show, left to right, as their nodes hold them.
std::vector<Chip> chips(ecs::World& world) {
    // Collects from four queries into three entries by the chip's index, because the order in
    // which a query visits entities says nothing about left and right. Chips that are not on
    // display are dropped at the end, so the result is the visible row with no gaps.
    std::vector<Chip> shown(3);
    std::vector<bool> flex(3, false);
    for (auto [node, chip] :
         ecs::Query<const ui::Node&, const kovali::game_hud::PromptChip&>(world))
        flex[chip.index] = node.display == ui::Display::flex;
    // The key cap is shown or hidden apart from its chip: a line such as the resetting site is
    // visible but has nothing to press.
    std::vector<bool> capped(3, false);
    for (auto [node, cap] : ecs::Query<const ui::Node&, const kovali::game_hud::PromptKey&>(world))
        capped[cap.index] = node.display == ui::Display::flex;
    for (auto [text, key] :
         ecs::Query<const ui::Text&, const kovali::game_hud::PromptKeyText&>(world))
        shown[key.index].key = text.spans.at(0).text;
    for (auto [text, label] :
         ecs::Query<const ui::Text&, const kovali::game_hud::PromptLabel&>(world))
        shown[label.index].label = text.spans.at(0).text;
    std::vector<Chip> out;
    for (std::size_t i = 0; i < 3; ++i) {
        // The key text can still hold a letter while its cap is hidden, so the cap's display
        // decides and the text is replaced.
        if (!capped[i])
            shown[i].key = "-";
        if (flex[i])
            out.push_back(shown[i]);
    }
    return out;
}

// Each case changes one small scene and looks at the row after a single frame. Together they fix
// which chip wins a place and which states clear the whole row.
TEST(HudPromptChips, FollowTheStreetAroundThePlayer) {
    struct Case {
        std::string name;
        // Runs after fixture() and before the frame, so it may move the fixture's entities and
        // overwrite its resources.
        std::function<void(Street&)> change;
        std::vector<Chip> chips;
    };
    // The clock reads 0 in a case's one frame, so entered_at = -59.9 means the player came in 59.9
    // s ago. The two starting hints still show then and are gone at exactly 60 s.
    const std::vector<Case> cases = {
        {"nothing in reach", [](Street&) {}, {}},
        {"a car without driver at exactly 5 m",
         [](Street& s) {
             // The reach is a strict less-than: 5 m is outside and 4.99 m inside.
             s.move(s.empty_car, {5, 0, 0});
         },
         {}},
        {"a car without driver just inside 5 m",
         [](Street& s) {
             s.move(s.empty_car, {0, 0, 4.99F});
         },
         {{"V", "Get in the car"}}},
        {"driving",
         [](Street& s) {
             // Ana in reach and a hack offer would each add a chip on foot; while driving, the one
             // for leaving the car is the whole row.
             s.world().resource_mut<kovali::Vehicles>().driving = 41;
             s.move(s.ana, {3, 0, 0});
             s.world().resource_mut<kovali::HackOffer>().text = "Hack the car to stop it";
         },
         {{"V", "Leave the car"}}},
        {"boarding replaces the car's V",
         [](Street& s) {
             s.move(s.empty_car, {0, 0, 3});
             // The taxi is 4 m away and the car 3 m, so the taxi takes V by rank and not by being
             // nearer.
             s.world().resource_mut<kovali::AirView>().ready = kovali::ReadyTaxi{9, {0, 0, 4}};
         },
         {{"V", "Board the air taxi"}}},
        {"aboard without skip",
         [](Street& s) {
             s.move(s.empty_car, {0, 0, 3});
             s.move(s.ana, {3, 0, 0});
             // A ride pose means the player is aboard, which removes the car and talk chips even
             // though both are in reach.
             s.world().resource_mut<kovali::AirView>().ride = kovali::RidePose{};
         },
         {}},
        {"aboard a ride that can be skipped",
         [](Street& s) {
             s.world().resource_mut<kovali::AirView>().ride = kovali::RidePose{};
             protocol::AirRide ride;
             ride.can_skip = true;
             // The skip comes from the mission state's ride, not from the AirView, so both have to
             // be set for the chip to appear.
             s.mission().air = ride;
         },
         {{"V", "Skip to the landing"}}},
        {"a resetting site",
         [](Street& s) {
             // The player stands 1 m from the terminal, where a ready site would offer V. While
             // the countdown runs, the same place gives a line without a key.
             s.mission().sites[0].ready_in_s = 12;
             s.move(s.local, {104, 0, 1});
         },
         {{"-", "Dock is resetting: 12 s"}}},
        {"a ready site",
         [](Street& s) {
             s.move(s.local, {104, 0, 1});
         },
         {{"V", "Start mission: Dock"}}},
        {"at a site's door",
         [](Street& s) {
             // 8 m from the door and about 8.9 m from the terminal: near enough for directions,
             // too far to start the mission.
             s.move(s.local, {100, 0, 8});
         },
         {{"-", "Dock: go to the glowing post at the back of the shop"}}},
        {"the shop line",
         [](Street& s) {
             // The offer is 4 m along and 1 m down, about 4.1 m away. Title, price and description
             // all come from the offer.
             s.move(s.local, {50, 1, 4});
         },
         {{"V", "Buy Boost for 250 credits: Run faster"}}},
        {"crew along by the short name",
         [](Street& s) {
             // The talk chip uses the full name and the crew chip the first word of it.
             s.move(s.ana, {3, 0, 0});
         },
         {{"Enter", "Talk to Ana Lopez"}, {"Y", "Ask Ana along"}}},
        {"crew head off by the short name",
         [](Street& s) {
             s.move(s.ana, {3, 0, 0});
             // The crew list holds player ids, and 12 is Ana's; being in it turns the question
             // from joining to leaving.
             s.mission().crew = {12};
         },
         {{"Enter", "Talk to Ana Lopez"}, {"Y", "Ask Ana to head off"}}},
        {"a resident is never crew",
         [](Street& s) {
             s.move(s.rosa, {0, 1, 2});
         },
         {{"Enter", "Talk to Rosa"}}},
        {"the nearer of two players",
         [](Street& s) {
             // Rosa was registered after Ana and is also in reach, so the result has to come from
             // distance, 1 m against 2 m.
             s.move(s.rosa, {0, 0, 2});
             s.move(s.ana, {0, 0, 1});
         },
         {{"Enter", "Talk to Ana Lopez"}, {"Y", "Ask Ana along"}}},
        {"hack replaces the third chip",
         [](Street& s) {
             // Car, talk and crew would already fill the three places. The hack offer takes the
             // last one, so the crew question gives way.
             s.move(s.empty_car, {0, 0, 3});
             s.move(s.ana, {3, 0, 0});
             s.world().resource_mut<kovali::HackOffer>().text = "Hack the courier drone";
         },
         {{"V", "Get in the car"},
          {"Enter", "Talk to Ana Lopez"},
          {"X", "Hack the courier drone"}}},
        {"rob and grapple",
         [](Street& s) {
             // The offer's name is not empty, which is what makes it count; the chip shortens it
             // to the first word.
             s.world().resource_mut<kovali::FightOffer>().name = "Bo Diaz";
             s.world().resource_mut<kovali::Aim>().grapple_ready = true;
         },
         {{"V", "Rob Bo"}, {"G", "Grapple"}}},
        {"a freed pointer",
         [](Street& s) {
             // Mouse look has to be enabled and released for this hint: the player uses it but has
             // let go of the pointer.
             s.world().insert_resource(kovali::MouseLook{.enabled = true, .released = true});
         },
         {{"Click", "Back to mouse look"}}},
        {"the first minute at 59.9 s",
         [](Street& s) { s.hud().entered_at = -59.9; },
         {{"?", "Keys and how to play"}, {"I", "Phone: map, games, air taxi"}}},
        {"the first minute is over at 60 s", [](Street& s) { s.hud().entered_at = -60.0; }, {}},
        {"a joined city game",
         [](Street& s) {
             s.move(s.ana, {3, 0, 0});
             s.arcade().joined = true;
         },
         {}},
        {"the phone hides every chip",
         [](Street& s) {
             // Sets a car, a player and the first-minute hints at once, so an empty row shows that
             // the phone overrides chips from different sources.
             s.move(s.empty_car, {0, 0, 3});
             s.move(s.ana, {3, 0, 0});
             s.hud().phone_open = true;
             s.hud().entered_at = -1.0;
         },
         {}},
        {"the radio panel hides every chip",
         [](Street& s) {
             s.move(s.ana, {3, 0, 0});
             s.world().resource_mut<kovali::RadioUiState>().open = true;
         },
         {}},
        {"a conversation hides every chip",
         [](Street& s) {
             s.move(s.empty_car, {0, 0, 3});
             // This is Rosa's id, and she stays out of reach: the open conversation itself clears
             // the row, not the distance to the speaker.
             s.world().resource_mut<kovali::KeyboardOwner>().conversation = 2'950'000;
             s.world().resource_mut<kovali::FightOffer>().name = "Bo";
             s.world().resource_mut<kovali::Aim>().grapple_ready = true;
         },
         {}},
        {"the chat line hides every chip",
         [](Street& s) {
             s.move(s.empty_car, {0, 0, 3});
             s.world().resource_mut<kovali::KeyboardOwner>().chat_typing = true;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Street street;
        street.fixture();
        c.change(street);
        street.frame();
        EXPECT_EQ(chips(street.world()), c.chips);
    }
}

TEST(HudPromptChips, TheWorldEnteredTimeFollowsTheReadyFlag) {
    Street street;
    // Undoes the value from the constructor so that the frame has to set the time itself.
    street.hud().entered_at.reset();
    street.frame();
    // The first frame runs at time 0, and that counts as a set time, different from an empty one.
    EXPECT_EQ(street.hud().entered_at, 0.0);
    EXPECT_EQ(chips(street.world()), (std::vector<Chip>{{"?", "Keys and how to play"},
                                                        {"I", "Phone: map, games, air taxi"}}));
    street.set_ready(false);
    street.frame();
    // Leaving the ready state clears the time as well as the chips, so no old entry time remains.
    EXPECT_FALSE(street.hud().entered_at);
    EXPECT_TRUE(chips(street.world()).empty());
}

// Runs two frames on one street: first driving through the city, then in a mission space after a
// failed mission. The second half changes the same mirrors, so it also shows that old readouts are
// replaced or blanked.
TEST(HudReadouts, EachSlotFollowsTheMirrors) {
    Street street;
    street.fixture();
    kovali::WorldState& mirror = street.mirror();
    mirror.status = "Connected as Me";
    mirror.asset_error = "avatar 7 failed";
    kovali::EnvironmentState environment;
    // A negative hour wraps round the day: -0.25 becomes 23.75, shown as 23:45.
    environment.hour = -0.25F;
    environment.rain = 0.4F;
    environment.weather = true;
    // Takes the wording from the same function as the HUD, so the check is that the words reach
    // the slot after the clock, not what they are.
    const std::string weather(hud_model::weather_words(environment.label()));
    street.world().insert_resource(environment);
    // The remaining time is in seconds and is shown in minutes: 75 becomes 1:15.
    kovali::mission_state::Boost boost{"Speed", 75};
    street.mission().boosts = {boost};
    kovali::Car driven;
    driven.id = 42;
    driven.state.driver_id = me;
    // Reversing gives a negative speed; the readout uses its size, 5 x 3.6 = 18 km/h.
    driven.state.speed_mps = -5.0F;
    driven.spec.name = "Vanta";
    street.world().spawn(std::move(driven), Transform::from_xyz(0, 0, 0));
    // Must match the id of the car just spawned, since the speed and the name are taken from that
    // car.
    street.world().resource_mut<kovali::Vehicles>().driving = 42;
    // The door is then sqrt(100² + 60²), about 116.6 m away, and the tracker rounds to the nearest
    // 5 m, giving 115.
    street.move(street.local, {0, 0, 60});
    street.frame();
    EXPECT_EQ(street.text(Slot::Place), "City");
    EXPECT_EQ(street.text(Slot::ClockWeather), "23:45  " + weather);
    EXPECT_EQ(street.text(Slot::Clock), "23:45");
    EXPECT_EQ(street.text(Slot::VisaLine), "");
    EXPECT_EQ(street.text(Slot::Boosts), "Speed 1:15");
    EXPECT_EQ(street.text(Slot::Speed), "18 km/h");
    EXPECT_EQ(street.text(Slot::CarName), "Vanta");
    EXPECT_EQ(street.text(Slot::CityPlace), "Kovali city / City");
    EXPECT_EQ(street.text(Slot::PhoneHint), "Click a tile or press its key. I or Esc closes.");
    EXPECT_EQ(street.text(Slot::StatusLine), "Connected as Me");
    EXPECT_EQ(street.text(Slot::Notice), "avatar 7 failed");
    // The Dock's door lies 117 m from the player.
    EXPECT_EQ(street.text(Slot::TrackerLabel), "MISSION AT HARBOUR TOOLS");
    EXPECT_EQ(street.text(Slot::TrackerLine), "Dock");
    EXPECT_EQ(street.text(Slot::TrackerDetail),
              "115 m / Walk in, then V at the glowing post at the back");
    EXPECT_EQ(street.text(Slot::ResultLabel), "");

    // The travel status ranks above the asset error; a mission stage names no district.
    street.world().resource_mut<kovali::Navigation>().status = "Travelling to Docks";
    // The car is still in the world with its speed and name, but both readouts must go blank once
    // the player no longer drives it.
    street.world().resource_mut<kovali::Vehicles>().driving.reset();
    kovali::MissionView view;
    view.title = "Heist";
    // The countdown is the duration less the stage clock set below: 90,500 - 30,000 = 60,500 ms.
    // It is rounded up to 61 s and so reads 1:01.
    view.duration_ms = 90'500;
    // The tracker shows the middle dot as a slash.
    view.show.banner = "Reach the vault · quietly";
    street.mission().view = view;
    street.mission().phase = 3;
    street.mission().title = "Heist";
    // The result line turns this code into a sentence for the player.
    street.mission().reason = "FELL";
    // One millisecond over 4 s must read as 5 s, as the wait is rounded up to whole seconds.
    street.mission().returns_in_ms = 4'001;
    kovali::ShowStage stage;
    stage.clock = 30'000.0;
    street.world().insert_resource(std::move(stage));
    street.frame();
    EXPECT_EQ(street.text(Slot::Place), "Mission space");
    EXPECT_EQ(street.text(Slot::CityPlace), "Kovali city / City");
    EXPECT_EQ(street.text(Slot::Notice), "Travelling to Docks");
    EXPECT_EQ(street.text(Slot::Speed), "");
    EXPECT_EQ(street.text(Slot::CarName), "");
    EXPECT_EQ(street.text(Slot::TrackerLabel), "MISSION  1:01");
    EXPECT_EQ(street.text(Slot::TrackerDetail), "Reach the vault / quietly");
    EXPECT_EQ(street.text(Slot::ResultLabel), "MISSION FAILED");
    EXPECT_EQ(street.text(Slot::ResultName), "Heist");
    EXPECT_EQ(street.text(Slot::ResultLine), "You fell.");
    EXPECT_EQ(street.text(Slot::ResultDetail), "Back to the shop in 5 s");
}

TEST(HudReadouts, WithoutALocalPlayerDistancesAreFromTheOrigin) {
    Street street;
    street.fixture();
    street.world().despawn(street.local);
    // The map entry goes together with the entity, or the id would still lead to a player that no
    // longer exists.
    street.mirror().players.erase(me);
    // 149 m is inside the range of the tracker and is shown as 150 m, since the label rounds to
    // the nearest 5. At 150 m, below, the site is out of range and the tracker falls back to City
    // Games.
    street.mission().sites = {site("Dock", {0, 0, 149}, {0, 0, 153})};
    street.frame();
    EXPECT_EQ(street.text(Slot::TrackerLabel), "MISSION AT HARBOUR TOOLS");
    EXPECT_EQ(street.text(Slot::TrackerDetail),
              "150 m / Walk in, then V at the glowing post at the back");
    street.mission().sites = {site("Dock", {0, 0, 150}, {0, 0, 153})};
    street.frame();
    EXPECT_EQ(street.text(Slot::TrackerLabel), "CITY GAMES");
    EXPECT_EQ(street.text(Slot::TrackerLine), "Next event soon");
    EXPECT_EQ(street.text(Slot::TrackerDetail), "P opens City Games");
}

// Texts changed since the tick.
std::size_t texts_changed(ecs::World& world, ecs::Tick since) {
    // Counts entities whose text was marked as changed between the given tick and now. Take the
    // tick directly before the frame under study, or earlier writes are counted too.
    return ecs::Query<ecs::Entity, ecs::Changed<ui::Text>>(world, since, world.change_tick())
        .count();
}

// Fills the chips, the boosts and the tracker first, so that a readout written anew in each frame
// would be noticed.
TEST(HudReadouts, ASettledFrameRewritesNoText) {
    Street street;
    street.fixture();
    street.move(street.ana, {3, 0, 0});
    street.move(street.empty_car, {0, 0, 3});
    street.mission().boosts = {{"Speed", 75}};
    street.hud().entered_at = -10.0;
    street.frame();
    // The second frame lets whatever depends on the results of the first one settle before the
    // count begins.
    street.frame();
    // Guards against a hollow pass: with no chips on show, zero changes would prove little.
    ASSERT_FALSE(chips(street.world()).empty());
    const ecs::Tick before = street.world().change_tick();
    street.frame();
    EXPECT_EQ(texts_changed(street.world(), before), 0U);
    // A change shows at once.
    street.move(street.ana, {30, 0, 0});
    // Taken after Ana is moved out of reach, so the changes counted come from the frame that
    // reacts to it.
    const ecs::Tick settled = street.world().change_tick();
    street.frame();
    EXPECT_GT(texts_changed(street.world(), settled), 0U);
}

// The parts of the reticle that the HUD changes, gathered so that a test can check the hidden and
// the visible look in the same way.
struct ReticleLook {
    ui::Visibility visibility;
    ui::Color border;
    ui::Color fill;
};

// Finds the reticle by its Part tag. If there is none it fails the test and returns a default
// look, so the caller still runs.
ReticleLook reticle_of(ecs::World& world) {
    for (auto [part, visibility, border, fill] :
         ecs::Query<const Part&, const ui::UiVisibility&, const ui::BorderColor&,
                    const ui::BackgroundColor&>(world))
        if (part == Part::Reticle)
            return {visibility.value, border.color, fill.color};
    ADD_FAILURE() << "no reticle";
    return {};
}

TEST(HudReticle, ShowsOnlyWhileThePlayerCanAimOnFoot) {
    struct Case {
        std::string name;
        // Adds the single obstacle of the case to a street where the reticle would otherwise show.
        std::function<void(Street&)> forbid;
    };
    const std::vector<Case> cases = {
        {"before the world is ready", [](Street& s) { s.set_ready(false); }},
        {"with the HUD hidden", [](Street& s) { s.preference().shown = false; }},
        {"without a local player id", [](Street& s) { s.mirror().local_player.reset(); }},
        {"while driving",
         [](Street& s) { s.world().resource_mut<kovali::Vehicles>().driving = 41; }},
        {"in a joined city game", [](Street& s) { s.arcade().joined = true; }},
        {"with the phone open", [](Street& s) { s.hud().phone_open = true; }},
        {"with the city map open",
         [](Street& s) { s.world().resource_mut<kovali::Navigation>().open = true; }},
        {"with the games panel open",
         [](Street& s) { s.world().resource_mut<kovali::GamesUi>().open = true; }},
        {"with the homes panel open",
         [](Street& s) { s.world().resource_mut<kovali::HomesUi>().open = true; }},
        {"with the radio panel open",
         [](Street& s) { s.world().resource_mut<kovali::RadioUiState>().open = true; }},
        {"in a conversation",
         [](Street& s) {
             s.world().resource_mut<kovali::KeyboardOwner>().conversation =
                 kovali::companion_target;
         }},
        {"while the chat line is open",
         [](Street& s) { s.world().resource_mut<kovali::KeyboardOwner>().chat_typing = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Street street;
        // The aim says a grapple is possible in each of these cases, so the obstacle has to
        // override it.
        street.world().resource_mut<kovali::Aim>().grapple_ready = true;
        c.forbid(street);
        street.frame();
        // The HUD's own flag must drop too, not just the picture: Aim's flag goes in, this one
        // comes out.
        EXPECT_FALSE(street.hud().grapple_ready);
        const ReticleLook look = reticle_of(street.world());
        EXPECT_EQ(look.visibility, ui::Visibility::hidden);
        // A hidden reticle goes back to the idle colours, so no grapple highlight is left for when
        // it shows again.
        EXPECT_EQ(look.border, kovali::game_hud::reticle_idle);
        EXPECT_EQ(look.fill, ui::transparent);
    }

    // The opposite case, with no obstacle: first without a grapple target and then with one, on
    // the same street.
    Street street;
    street.frame();
    ReticleLook look = reticle_of(street.world());
    EXPECT_EQ(look.visibility, ui::Visibility::visible);
    // Written out in numbers here, while the loop uses reticle_idle, so a change to that constant
    // is noticed.
    EXPECT_EQ(look.border, ui::Color::srgb(0.85F, 0.9F, 0.96F, 0.42F));
    EXPECT_EQ(look.fill, ui::transparent);
    EXPECT_FALSE(street.hud().grapple_ready);

    street.world().resource_mut<kovali::Aim>().grapple_ready = true;
    street.frame();
    look = reticle_of(street.world());
    EXPECT_EQ(look.visibility, ui::Visibility::visible);
    EXPECT_EQ(look.border, ui::Color::srgb(0.24F, 0.94F, 1.0F, 1.0F));
    EXPECT_EQ(look.fill, ui::Color::srgb(0.36F, 0.92F, 1.0F, 0.25F));
    EXPECT_TRUE(street.hud().grapple_ready);
}

TEST(HudGlow, BreathesOnlyTheFirstShadow) {
    // The opacity swings by 0.165 around 0.385 as the sine of 2.2 times the time. At pi / 4.4 the
    // sine is 1 and gives 0.55; at three times that it is -1 and gives 0.22.
    EXPECT_FLOAT_EQ(kovali::game_hud::glow_opacity(0.0), 0.385F);
    EXPECT_NEAR(kovali::game_hud::glow_opacity(std::numbers::pi / 4.4), 0.55F, 1e-6F);
    EXPECT_NEAR(kovali::game_hud::glow_opacity(3.0 * std::numbers::pi / 4.4), 0.22F, 1e-6F);

    Street street;
    const ui::Color gold = ui::Color::srgb(1.0F, 0.87F, 0.3F, 1.0F);
    const ui::ShadowStyle second{.color = gold, .spread = ui::Val::Px(3.0F)};
    // A breathing node may have no shadow at all; the system must leave the list empty and not
    // reach for a first entry.
    const ecs::Entity none =
        street.world().spawn(kovali::game_hud::Breathes{gold}, ui::BoxShadow{});
    const ecs::Entity two = street.world().spawn(kovali::game_hud::Breathes{gold},
                                                 ui::BoxShadow{{ui::ShadowStyle{}, second}});
    street.frame();
    EXPECT_TRUE(street.world().get<ui::BoxShadow>(none)->shadows.empty());
    const auto& shadows = street.world().get<ui::BoxShadow>(two)->shadows;
    // The frame runs at time 0, so the middle opacity applies. The colour itself comes from
    // Breathes and not from the default shadow.
    EXPECT_EQ(shadows[0].color, gold.with_alpha(0.385F));
    // The second shadow keeps its full opacity, as the glow is confined to index 0.
    EXPECT_EQ(shadows[1].color, gold);
    // The two entities spawned above have no Node, so this filter leaves them out and picks the
    // breathing nodes of the HUD itself.
    for (auto [breathes, shadow] :
         ecs::Query<const kovali::game_hud::Breathes&, const ui::BoxShadow&, ecs::With<ui::Node>>(
             street.world()))
        EXPECT_EQ(shadow.shadows.at(0).color, kovali::game_hud::palette::pink.with_alpha(0.385F))
            << "the objective tracker";
}

}  // namespace
