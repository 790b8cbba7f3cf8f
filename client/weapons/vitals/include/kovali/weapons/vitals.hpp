#pragma once
// The vitals HUD's model: what the police are doing about the player, the wanted stars of the
// heat, a health gauge whose white trail lags behind a drop, and the credit balance that counts
// towards each confirmed value with a short-lived change figure. Pure and deterministic: the
// caller passes the frame time and the server's values.

#include <cstdint>
#include <optional>
#include <string>

namespace kovali::vitals {

// What the HUD shows about police attention; later kinds outrank earlier ones.
struct Police {
    enum class Kind : std::uint8_t {
        Calm,
        Noticed,
        HackLocked,
        DroneComing,
        Scanning,
        OfficerComing,
        Arrest,
    };
    Kind kind = Kind::Calm;
    float progress = 0.0F;      // Scanning and Arrest, 0 to 1
    std::uint64_t seconds = 0;  // HackLocked

    static Police of(float arrest, bool officer_coming, bool drone_coming, bool scan_target,
                     float scan, std::uint64_t lock_seconds, float heat);
    // "ARREST 50%", "HACKING LOCKED 1:05", ...; empty for Calm.
    std::string label() const;
    // DroneComing, Scanning, OfficerComing and Arrest: drawn blinking red and blue.
    bool chase() const { return kind >= Kind::DroneComing; }

    friend bool operator==(const Police&, const Police&) = default;
};

// Wanted stars 0 to 5 of the heat; 0 for a heat that is not finite.
std::uint8_t stars(float heat);

// A bar fraction with a trail that waits after a hit and then falls, and a hit flash.
struct Gauge {
    float value = 1.0F;
    float trail = 1.0F;  // never below value
    float hold = 0.0F;   // seconds before the trail falls
    float age = 99.0F;   // seconds since the last hit

    // One frame towards `target`; the drop registered as a hit, or 0.
    float advance(float dt, float target);
    // 1 at a hit, fading to 0 over 0.4 s.
    float flash() const;

    friend bool operator==(const Gauge&, const Gauge&) = default;
};

// The credit balance as shown: it runs towards the confirmed balance, and the last change
// stays on display for a while, merged with changes that follow quickly.
struct Purse {
    struct Change {
        std::int64_t delta = 0;
        float age = 0.0F;
        friend bool operator==(const Change&, const Change&) = default;
    };
    // The change as drawn: "+200" or "-50", whether it is a gain, and its opacity.
    struct Shown {
        std::string text;
        bool gain = true;
        float alpha = 1.0F;
    };

    std::optional<std::int64_t> known;
    std::optional<Change> recent;
    double displayed = 0.0;

    void advance(float dt, std::optional<std::int64_t> balance);
    std::optional<Shown> change() const;
};

}  // namespace kovali::vitals
