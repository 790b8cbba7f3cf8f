#pragma once
// The homes panel: one card with the confirmed wallet, the homes for sale and the player's
// deeds (four rows a page), the review of the home chosen for purchase, the request status and
// the last receipt. Every text and button colour is derived each frame from the homes mirror;
// the panel sends requests and nothing else.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include <engine/app/app.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/local.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/input/mouse.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/window/window.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/games/games.hpp"
#include "kovali/homes/homes_ui.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// The systems HomesPlugin adds, in every schedule it adds to; the app orders the set.
struct HomesSet {};

// Keeps a `HomesUi` and a `HomesState` inserted before it; feeds the `HomesState`, and with it
// the games' `ArcadeState` (inserted by `CityGamesPlugin` or before), in PreUpdate after
// `WorldReceiveSet`.
class HomesPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

// Milliseconds since the Unix epoch for request ids; replaced in tests. Without this resource
// the system clock is read.
struct HomesWallClock {
    std::function<std::uint64_t()> now_ms;
};

namespace homes {

namespace ecs = engine::ecs;

// Applies one of the world's messages to the games mirror and the homes mirror, crossing the
// confirmed wallet between them where a wallet came in.
void apply(HomesState& homes, ArcadeState& arcade, const world::MirrorEvent& event, double now);

// Applies the world's messages of this frame to both mirrors, in order.
void intake(ecs::MessageReader<world::MirrorEvent> events, ecs::ResMut<HomesState> homes,
            ecs::ResMut<ArcadeState> arcade, ecs::Res<engine::time::RealTime> real);

inline constexpr std::size_t kRowsPerPage = 4;
inline constexpr std::string_view kBusy = "Connection is busy. Retry this request shortly.";

// Marker of the panel's full-screen root, and of the card that scrolls.
struct Panel {};
struct ScrollPanel {};

struct Control {
    enum Kind : std::uint8_t {
        Toggle,
        Close,
        Refresh,
        Retry,
        Review,
        ConfirmPurchase,
        MakePrimary,
        ReturnHome,
        ReturnToPrimary,
        AvailablePrevious,
        AvailableNext,
        DeedsPrevious,
        DeedsNext,
    };
    Kind kind = Toggle;
    std::uint8_t row = 0;  // for Review, MakePrimary and ReturnHome
    friend bool operator==(const Control&, const Control&) = default;
};

struct Slot {
    enum Kind : std::uint8_t {
        Balance,
        Status,
        AvailableHeading,
        DeedsHeading,
        AvailableRow,
        DeedRow,
        Review,
        Receipt,
    };
    Kind kind = Balance;
    std::uint8_t row = 0;
};

using ButtonBundle = std::tuple<engine::ui::Node, engine::ui::Button, engine::ui::BorderRadius,
                                engine::ui::BackgroundColor, Control, ecs::Name>;
// One button; its visible text is spawned as a child after it.
ButtonBundle button(Control::Kind kind, std::uint8_t row, std::string label);

// The available home under review, if the view still lists it.
const HomeProperty* selected(const HomesState& homes, const HomesUi& ui);
// Whether the button may be used now.
bool enabled(Control::Kind kind, std::uint8_t row, const WorldState& world, const HomesState& homes,
             const HomesUi& ui);
// The text a slot shows now.
std::string slot_text(Slot slot, const WorldState& world, const HomesState& homes,
                      const HomesUi& ui);

// Builds a request with a fresh id ("home-<player>-<ms>-<seq>") and dispatches it.
void send(const WorldState& world, HomesState& homes, HomesUi& ui, const network::Bridge& bridge,
          HomeActionKind kind, std::optional<std::string> parcel, double now,
          std::uint64_t wall_ms);
// Begins the request in the homes mirror and queues it; a refused queue gives the busy status.
void dispatch(HomesState& homes, const network::Bridge& bridge, const HomeAction& action,
              double now);

void setup(ecs::Commands commands);

using Clicks = ecs::Query<const engine::ui::Interaction&, const Control&,
                          ecs::Changed<engine::ui::Interaction>>;
void controls(ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
              ecs::Query<const engine::window::Window&> windows, Clicks clicks,
              std::optional<ecs::Res<network::Bridge>> bridge,
              ecs::Res<engine::time::RealTime> clock, std::optional<ecs::Res<HomesWallClock>> wall,
              ecs::Res<city_stream::CityStream> city,
              std::optional<ecs::ResMut<KeyboardOwner>> owner,
              std::optional<ecs::ResMut<GamesUi>> games, ecs::Res<WorldState> world,
              ecs::ResMut<HomesState> homes, ecs::ResMut<HomesUi> ui);

// What the card last scrolled into view: the home under review and the purchase's receipt,
// and whether the card stays at its end until the wheel turns.
struct Revealed {
    std::optional<std::string> selection;
    std::optional<std::string> receipt;  // its transaction id
    bool open = false;
    bool pinned = false;
};

// While the panel is open, the frame's wheel scrolls the card 24 px a unit, wherever the pointer
// is (the card owns its wheel: the pointer's scrolling leaves it alone). A home newly under
// review or a new receipt keeps the card at its end until the wheel turns, so that the review
// line, the confirm button and the receipt below the lists show whole without the player
// scrolling.
void scroll_panel(ecs::Res<HomesUi> ui, std::optional<ecs::Res<HomesState>> homes,
                  std::optional<ecs::Res<engine::input::AccumulatedMouseScroll>> wheel,
                  std::optional<ecs::Res<engine::ui::UiScale>> scale,
                  ecs::Query<engine::ui::ScrollPosition&, ecs::With<ScrollPanel>> cards,
                  ecs::Local<Revealed> revealed);

void update_ui(ecs::Res<WorldState> world, ecs::Res<HomesState> homes, ecs::Res<HomesUi> ui,

               ecs::Query<engine::ui::UiVisibility&, ecs::With<Panel>> panels,
               ecs::Query<const Slot&, engine::ui::Text&> slots,
               ecs::Query<const Control&, ecs::Maybe<const engine::ui::Interaction&>,
                          engine::ui::BackgroundColor&>
                   buttons);

}  // namespace homes
}  // namespace kovali
