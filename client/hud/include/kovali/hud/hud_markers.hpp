#pragma once
// The markers of the HUD's node tree: the per-frame systems find their nodes through them and
// only rewrite texts, colours, positions and visibility.

#include <cstddef>
#include <cstdint>

#include <engine/ui/color.hpp>
#include <engine/ui/image.hpp>

namespace kovali::game_hud {

// The region of a root node.
enum class Part : std::uint8_t {
    Minimap,
    PlaceCard,
    ObjectiveTracker,
    PromptRow,
    Speedometer,
    CornerButton,
    Phone,
    Connecting,
    Reticle,
    MissionResult,
    LeaveMission,
    Fade,
};

// The identity of a text that the readouts rewrite.
enum class Slot : std::uint8_t {
    Place,
    ClockWeather,
    VisaLine,
    Boosts,
    TrackerLabel,
    TrackerLine,
    TrackerDetail,
    TrackerHint,
    ResultLabel,
    ResultName,
    ResultLine,
    ResultDetail,
    Speed,
    CarName,
    Clock,
    CityPlace,
    PhoneHint,
    Notice,
    StatusLine,
};

// What a HUD button does; carried out by the keys system.
enum class Action : std::uint8_t {
    TogglePhone,
    OpenMap,
    OpenGames,
    OpenHomes,
    OpenRadio,
    OpenCompanion,
    ToggleHelp,
    CloseHelp,
    ToggleHud,
    ToggleStatusLine,
    QuitMission,
    CallAirTaxi,
    OpenJobs,
};

// The colour of a node's pulsing glow.
struct Breathes {
    engine::ui::Color color;
};
// The phone's tile grid.
struct TilePage {};
// The root of the keys-and-help page.
struct ControlsPage {};

// The prompt row's chips, by chip index 0..2.
struct PromptChip {
    std::size_t index = 0;
};
struct PromptKey {
    std::size_t index = 0;
};
struct PromptKeyText {
    std::size_t index = 0;
};
struct PromptLabel {
    std::size_t index = 0;
};

// The minimap's marks, placed each frame.
struct Dot {
    std::size_t index = 0;  // 0..27
};
struct SiteMark {
    std::size_t index = 0;  // 0..3
};
struct VenueMark {};
struct North {};
struct Arrow {};

// Resource: the minimap picture.
struct MapImage {
    engine::ui::UiImageId id;
};

}  // namespace kovali::game_hud
