// The minigame catalogue: every kind of city game with its id, title, instructions and play time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <fmt/format.h>

namespace kovali_gameplay {

struct KindSpec;

// One of the 82 minigames: classic 0..11, arena 12..31, show 32..81. The family follows from the
// value and is not stored.
class Kind {
  public:
    enum Value : std::uint8_t {
        NeonSignal,
        CheckpointSprint,
        SignalHunt,
        SafeColour,
        MemoryCircuit,
        PulseTiming,
        CodeBreaker,
        BeaconControl,
        CourierDash,
        HazardLanes,
        RhythmSteps,
        TeamRelay,
        SkylineObby,
        RooftopRush,
        HiddenRelic,
        LanternHunt,
        NeonTag,
        CrownChase,
        HotPotato,
        ButtonMayhem,
        RisingTide,
        LaserAlley,
        MeteorShower,
        VanishingSteps,
        GlassCrossing,
        RedLightRun,
        NeonSweeper,
        CrystalCourier,
        SkyRings,
        KingOfRoof,
        BeaconChase,
        NeonMaze,
        MeteorStorm,
        Collapse,
        FloodLine,
        LaserGrid,
        Turbine,
        Shockwave,
        Blackout,
        LastLight,
        Airstrike,
        Crushers,
        GaleForce,
        Minefield,
        HunterDrones,
        Sentinel,
        ChaosProtocol,
        Overload,
        Erosion,
        Crossfire,
        Rollers,
        Afterimage,
        SkylineAscent,
        Gauntlet,
        Fracture,
        Vertigo,
        RingRush,
        Switchback,
        Breach,
        SteppingStones,
        Overdrive,
        DropShaft,
        Circuit,
        Trace,
        CaptureTheFlag,
        DataHeist,
        Infection,
        LiveWire,
        Uplink,
        Territory,
        Knockout,
        Bounty,
        Harvest,
        PowerGrid,
        VaultRaid,
        Lockdown,
        StreetRace,
        FlagHunt,
        Courier,
        DropZone,
        Manhunt,
        Rally
    };

    constexpr Kind(Value value) : value_(value) {}

    // The kind of a raw byte, none for a byte above 81.
    static constexpr std::optional<Kind> from_value(std::uint8_t value) {
        if (value > Rally)
            return std::nullopt;
        return Kind(static_cast<Value>(value));
    }
    // The kind whose catalogue id equals the text byte for byte.
    static std::optional<Kind> from_id(std::string_view id);

    constexpr std::uint8_t value() const { return value_; }
    const KindSpec& spec() const;
    std::size_t index() const;
    constexpr bool is_show() const { return value_ >= MeteorStorm && value_ <= Rally; }
    constexpr bool is_arena() const { return value_ >= SkylineObby && value_ <= NeonMaze; }
    constexpr bool is_classic() const { return value_ <= TeamRelay; }
    // The variant name, as log lines write a kind ("NeonSignal" .. "Rally").
    std::string_view name() const;

    friend constexpr bool operator==(Kind a, Kind b) { return a.value_ == b.value_; }

  private:
    Value value_;
};

struct KindSpec {
    std::string_view id;
    std::string_view title;
    std::string_view instructions;
    std::uint64_t duration_ms;
    Kind kind;
};

// The 82 rows, row n describing kind n.
std::span<const KindSpec> catalogue();
// The 50 show kinds in ascending order.
std::span<const Kind> show_kinds();

}  // namespace kovali_gameplay

template <>
struct fmt::formatter<kovali_gameplay::Kind> : fmt::formatter<std::string_view> {
    auto format(kovali_gameplay::Kind kind, format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(kind.name(), ctx);
    }
};
