// All synthesis is in 32-bit floats, products left to right, built without contraction into
// fused multiply-adds so that every build writes the same samples.
#include "kovali/shows/show_sounds.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <engine/audio/playback.hpp>

namespace kovali::show_visuals {

namespace {

// Every pitch formula in sample() counts in cycles per second, and this turns cycles into radians
// for std::sin.
constexpr float two_pi = 6.2831855F;
// Sets how many samples are made per second of sound, while the WAV header is written from
// cue_rate. The two must name the same rate, or the clips would play at the wrong speed and pitch.
constexpr float rate = 24000.0F;

// Truncated, 0 for negative and not-a-number, saturating above.
std::uint32_t saturate_u32(float value) {
    if (!(value > 0.0F))
        return 0;
    // 4294967296 is 2^32, which a float holds exactly. Casting it or anything larger to 32 bits is
    // undefined, so this test has to come before the cast.
    if (value >= 4294967296.0F)
        return 0xFFFFFFFFU;
    return static_cast<std::uint32_t>(value);
}

// The hash lies between 0 and 65535, so the result runs from -1 up to just under 1: 0 gives -1,
// 32768 gives 0. The same index gives the same value, so a clip's noise repeats exactly.
float noise(std::uint32_t n) {
    return static_cast<float>(effect_hash(n * 0x9E3779B9U)) / 32768.0F - 1.0F;
}

// Gives the raw wave of a cue at t seconds. The values may pass 1 and may start or stop abruptly;
// cue_wav() fades the ends and pcm() clamps.
float sample(Cue cue, float t) {
    switch (cue) {
        case Cue::Blast: {
            const std::uint32_t a = saturate_u32(t * rate);
            // This index moves at 0.31 of the sample rate, so each noise value is held for about
            // three samples and the second noise sounds duller than the first.
            const std::uint32_t b = saturate_u32(0.31F * t * rate);
            // Because the factor before t also falls with t, the heard pitch is the derivative of
            // the product, 70 - 76t Hz, and drops twice as fast as the 38 suggests.
            return 0.9F *
                   (0.75F * std::exp(-3.2F * t) * std::sin((70.0F - 38.0F * t) * two_pi * t) +
                    0.7F * std::exp(-9.0F * t) * noise(a) + 0.35F * std::exp(-3.5F * t) * noise(b));
        }
        case Cue::Shock:
            // The heard pitch is 110 - 180t Hz, which is down to about 2 Hz when the cue ends at
            // 0.6 s.
            return 0.9F * std::exp(-5.0F * t) * std::sin((110.0F - 90.0F * t) * two_pi * t);
        case Cue::Spark:
            return 0.45F * std::exp(-14.0F * t) *
                   (std::sin(5529.2031F * t) + 0.6F * std::sin(8293.8047F * t));
        case Cue::Out: {
            const float w = (420.0F - 420.0F * t) * two_pi;
            return 0.5F * std::exp(-3.0F * t) * (std::sin(w * t) + 0.3F * std::sin(w * 2.01F * t));
        }
        case Cue::Zap: {
            const std::uint32_t a = saturate_u32(t * rate);
            // The fmod makes a sawtooth from -1 to 1. It keeps the sign of its argument, so the
            // wave stays in that range only while 1500 - 3200t is positive, up to about 0.47 s.
            // The cue lasts 0.32 s; a much longer one would leave the range.
            return 0.3F * std::exp(-9.0F * t) *
                       (2.0F * std::fmod((1500.0F - 3200.0F * t) * t, 1.0F) - 1.0F) +
                   0.3F * std::exp(-16.0F * t) * noise(a);
        }
        case Cue::Tick:
            // There is no decay here, so the fade out in cue_wav() alone keeps the end from
            // clicking.
            return 0.4F * std::sin(4146.9023F * t);
        case Cue::Go:
            break;
    }
    return 0.45F * std::exp(-4.0F * t) *
           (std::sin(6220.3535F * t) + 0.5F * std::sin(9330.5303F * t));
}

// WAV numbers are little-endian, so the low byte goes first whatever the machine's own order.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

// A four-letter literal has five chars with its terminating zero, which must stay out of the file.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::uint32_t effect_hash(std::uint32_t x) {
    std::uint32_t a = x ^ 0x85EBCA6BU;
    a ^= a >> 15;
    a *= 0x2C1B3C6DU;
    a ^= a >> 12;
    return a & 0xFFFFU;
}

std::int16_t pcm(float value) {
    // Full level is 30000, so 0.5 becomes 15000. A not-a-number passes through both clamps, and
    // has to be caught before the cast, which is undefined for it.
    const float level = std::clamp(std::clamp(value, -1.0F, 1.0F) * 30000.0F, -32768.0F, 32767.0F);
    // Not-a-number never arises from the cues' functions; it would write silence.
    return std::isnan(level) ? std::int16_t{0} : static_cast<std::int16_t>(level);
}

float cue_seconds(Cue cue) {
    switch (cue) {
        case Cue::Blast:
            return 1.1F;
        case Cue::Shock:
            return 0.6F;
        case Cue::Spark:
            return 0.28F;
        case Cue::Out:
            return 0.7F;
        case Cue::Zap:
            return 0.32F;
        case Cue::Tick:
            return 0.14F;
        case Cue::Go:
            break;
    }
    return 0.5F;
}

// Blast, at 1.1 s, gives 26400 frames.
std::uint32_t cue_frames(Cue cue) {
    return saturate_u32(cue_seconds(cue) * rate);
}

std::vector<std::uint8_t> cue_wav(Cue cue) {
    const float d = cue_seconds(cue);
    const std::uint32_t n = cue_frames(cue);
    std::vector<std::uint8_t> out;
    out.reserve(44 + std::size_t{n} * 2);
    put_tag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field themselves: 44 header bytes less 8, plus
    // two bytes a frame.
    put32(out, 36 + 2 * n);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, cue_rate);
    put32(out, cue_rate * 2);
    put16(out, 2);
    put16(out, 16);
    put_tag(out, "data");
    put32(out, 2 * n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float v = sample(cue, t);
        // A 2.5 ms fade in and a 5 ms fade out.
        const float e = std::min(400.0F * t, 1.0F) * std::clamp(200.0F * (d - t), 0.0F, 1.0F);
        // The cast to unsigned keeps the two's complement bit pattern of a negative sample, which
        // is what 16-bit PCM stores.
        put16(out, static_cast<std::uint16_t>(pcm(v * e)));
    }
    return out;
}

void ShowSounds::play(engine::ecs::Commands& commands, Cue cue, float volume) const {
    // A cue whose clip could not be built has no entry, and playing it does nothing.
    const auto it = cues.find(cue);
    if (it == cues.end())
        return;
    engine::audio::PlaybackSettings settings = engine::audio::PlaybackSettings::despawn();
    // Written so that a not-a-number volume becomes 0, as a negative one does.
    settings.volume = volume > 0.0F ? std::min(volume, 1.0F) : 0.0F;
    commands.spawn(engine::audio::AudioPlayer::from_clip(it->second), settings);
}

ShowSounds build_sounds(engine::asset::Assets<engine::audio::AudioClip>& clips) {
    ShowSounds sounds;
    for (std::size_t i = 0; i < cue_count; ++i) {
        // Relies on the cues being numbered from 0 to cue_count - 1 without gaps.
        const auto cue = static_cast<Cue>(i);
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(cue_wav(cue));
        auto clip = engine::audio::AudioClip::from_bytes(std::move(bytes));
        if (clip)
            sounds.cues.insert_or_assign(cue, clips.add(std::move(*clip)));
    }
    return sounds;
}

// Without a clip store an empty ShowSounds is still inserted, so the resource exists and play()
// stays silent.
void setup_sounds(
    engine::ecs::Commands commands,
    std::optional<engine::ecs::ResMut<engine::asset::Assets<engine::audio::AudioClip>>> clips) {
    commands.insert_resource(clips ? build_sounds(**clips) : ShowSounds{});
}

}  // namespace kovali::show_visuals
