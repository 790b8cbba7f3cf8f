// The spoken rules and announcer clips of the default assets: which there are, the facts taken
// from a recorded WAV, and manifests the rules library accepts.
#include "kovali/assetgen/voice_clips.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/rules_voice.hpp"

namespace {

namespace gp = kovali_gameplay;
using kovali::assetgen::ClipFacts;
using kovali::assetgen::VoiceClip;

// Appends the low byte first, as RIFF fields are stored: 22050 (0x5622) becomes 22 56 00 00.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

void put_u16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// A mono 16-bit PCM WAV of `samples` samples at `rate`, with an extra chunk before the samples
// when asked (as some writers put one there).
std::string wav(std::uint32_t rate, std::uint32_t samples, std::uint16_t format = 1,
                bool extra_chunk = false) {
    // The body starts at "WAVE" so that its length is the RIFF size: the bytes after that field,
    // eight fewer than the whole file.
    std::string body = "WAVEfmt ";
    put_u32(body, 16);
    put_u16(body, format);
    put_u16(body, 1);
    put_u32(body, rate);
    put_u32(body, rate * 2);
    put_u16(body, 2);
    put_u16(body, 16);
    if (extra_chunk) {
        body += "LIST";
        // The size leaves out the pad byte, so a reader must round 3 up to 4 to land on the "data"
        // tag.
        put_u32(body, 3);
        body += "abc";
        body.push_back('\0');  // the pad byte of an odd chunk
    }
    body += "data";
    put_u32(body, samples * 2);
    body.append(samples * 2, '\x01');
    std::string file = "RIFF";
    put_u32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

// Each insert fails on a repeated key, and each rules key must be a known kind, so the final size
// check also catches a kind left out.
TEST(VoiceClips, EveryKindAndEveryAnnouncerCueHasOneClip) {
    const std::vector<VoiceClip> clips = kovali::assetgen::voice_clips();
    std::set<std::string> rules;
    std::set<std::string> announcer;
    for (const VoiceClip& clip : clips) {
        ASSERT_FALSE(clip.text.empty()) << clip.key;
        if (clip.folder == "audio/game-rules") {
            const auto kind = gp::Kind::from_id(clip.key);
            ASSERT_TRUE(kind) << clip.key;
            EXPECT_EQ(clip.text, gp::spoken_text(*kind));
            EXPECT_TRUE(rules.insert(clip.key).second);
        } else {
            ASSERT_EQ(clip.folder, "audio/announcer");
            // An unknown cue turns into "", which cannot match, since the text was already checked
            // to be non-empty.
            EXPECT_EQ(clip.text, gp::announcer_text(clip.key).value_or(""));
            EXPECT_TRUE(announcer.insert(clip.key).second);
        }
        EXPECT_EQ(clip.file(), std::filesystem::path(clip.folder) / (clip.key + ".wav"));
    }
    EXPECT_EQ(rules.size(), gp::catalogue().size());
    EXPECT_EQ(announcer.size(), 12u);
}

// Durations follow from samples over rate: 22050 / 22050 is 1000 ms and 8000 / 16000 is 500 ms.
// The cut file ends after 20 bytes, right behind the size of its "fmt " chunk, so no format field
// is left to read.
TEST(VoiceClips, AWavGivesItsLengthSizeAndDigest) {
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<std::uint64_t> duration_ms;
    };
    const std::vector<Case> cases{
        {"one second at 22050 Hz", wav(22050, 22050), 1000},
        {"a chunk before the samples", wav(16000, 8000, 1, true), 500},
        {"not PCM", wav(22050, 100, 3), std::nullopt},
        {"no WAV at all", "ID3 not a wav file at all", std::nullopt},
        {"cut in the header", wav(22050, 100).substr(0, 20), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto facts = kovali::assetgen::wav_facts(c.bytes, "Begin.");
        ASSERT_EQ(facts.has_value(), c.duration_ms.has_value());
        if (!facts)
            continue;
        EXPECT_EQ(facts->duration_ms, *c.duration_ms);
        EXPECT_EQ(facts->bytes, c.bytes.size());
        EXPECT_EQ(facts->sha256.size(), 64u);
        EXPECT_EQ(facts->text, "Begin.");
    }
    // One sample more under the same text must change the digest.
    EXPECT_NE(kovali::assetgen::wav_facts(wav(22050, 10), "x")->sha256,
              kovali::assetgen::wav_facts(wav(22050, 11), "x")->sha256);
}

// All clips share one two-second recording, so the manifest entries differ only in key and text,
// and every duration is 2000 ms.
TEST(VoiceClips, TheManifestsWrittenAreTheOnesTheLibraryAccepts) {
    std::map<std::string, std::map<std::string, ClipFacts>> manifests;
    const std::string bytes = wav(22050, 22050 * 2);
    for (const VoiceClip& clip : kovali::assetgen::voice_clips())
        manifests[clip.folder].emplace(clip.key, *kovali::assetgen::wav_facts(bytes, clip.text));
    const std::string rules =
        kovali::assetgen::manifest_text("test voice", manifests["audio/game-rules"]);
    const auto parsed = gp::RulesManifest::parse(rules);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->clips.size(), gp::catalogue().size());
    EXPECT_EQ(parsed->model, "test voice");
    EXPECT_EQ(parsed->countdown_ms(gp::Kind::MeteorStorm), 2000u + 7000u);
    const auto announcer = gp::RulesManifest::parse_announcer(
        kovali::assetgen::manifest_text("test voice", manifests["audio/announcer"]));
    ASSERT_TRUE(announcer) << announcer.error();
    EXPECT_EQ(announcer->clips.size(), 12u);

    // Read back as voicegen reads its last manifest to keep unchanged clips.
    const auto file = std::filesystem::temp_directory_path() / "voice_manifest.json";
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // read_manifest opens it. A named stream could still hold unwritten text.
    std::ofstream(file, std::ios::binary) << rules;
    const auto again = kovali::assetgen::read_manifest(file);
    ASSERT_EQ(again.size(), gp::catalogue().size());
    const ClipFacts& meteor = again.at("meteor_storm");
    EXPECT_EQ(meteor.text, gp::spoken_text(gp::Kind::MeteorStorm));
    EXPECT_EQ(meteor.duration_ms, 2000u);
    EXPECT_EQ(meteor.bytes, bytes.size());
    // Removing the file also sets up the next check: a path that does not exist gives an empty
    // map, not an error.
    std::filesystem::remove(file);
    EXPECT_TRUE(kovali::assetgen::read_manifest(file).empty()) << "a missing manifest";
}

}  // namespace

TEST(VoiceClips, EveryWinnersNameHasItsOwnSpokenFileNamedForItsText) {
    const std::vector<kovali::assetgen::WinnerClip> clips = kovali::assetgen::winner_clips();
    // ASSERT stops the test before front() and back(), which are undefined on an empty vector. One
    // player and sixteen bots make 17.
    ASSERT_EQ(clips.size(), 17u) << "the player and bots 2 to 17";
    EXPECT_EQ(clips.front().text, gp::winner_text("Player"));
    EXPECT_EQ(clips.back().text, gp::winner_text("Bot 17"));
    std::set<std::string> files;
    for (const kovali::assetgen::WinnerClip& clip : clips) {
        EXPECT_TRUE(files.insert(clip.file).second) << clip.file;
        EXPECT_EQ(clip.file, kovali::assetgen::winner_file(clip.text));
        // The form a game fetches speech by: 36 hex digits and hyphens, then ".wav".
        ASSERT_EQ(clip.file.size(), 40u) << clip.file;
        EXPECT_TRUE(clip.file.ends_with(".wav"));
        for (const char c : clip.file.substr(0, 36))
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) || c == '-') << clip.file;
    }
}

// A PCM WAV of the given samples, channels and bits per sample.
std::string pcm(std::uint32_t rate, const std::vector<std::int16_t>& samples,
                std::uint16_t channels = 1, std::uint16_t bits = 16) {
    // `channels` and `bits` change only the header. The samples are written as 16-bit values in
    // any case, so the stereo and 8-bit inputs differ from an accepted one just in what they
    // declare.
    std::string file = "RIFF";
    // 36 is "WAVE" (4), the whole "fmt " chunk (24) and the "data" tag with its size (8).
    put_u32(file, static_cast<std::uint32_t>(36 + 2 * samples.size()));
    file += "WAVEfmt ";
    put_u32(file, 16);
    put_u16(file, 1);
    put_u16(file, channels);
    put_u32(file, rate);
    put_u32(file, rate * channels * bits / 8);
    put_u16(file, static_cast<std::uint16_t>(channels * bits / 8));
    put_u16(file, bits);
    file += "data";
    put_u32(file, static_cast<std::uint32_t>(2 * samples.size()));
    for (const std::int16_t s : samples)
        put_u16(file, static_cast<std::uint16_t>(s));
    return file;
}

// Reads back what put_u32 wrote. Going through unsigned char stops a byte of 0x80 or more from
// being sign-extended over the higher bits.
std::uint32_t at_u32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// Counts samples from byte 44, so it fits only files whose "data" chunk directly follows a 16-byte
// "fmt " chunk. Narrowing to int16_t brings the sign back: bytes 08 D5 are 0xD508, or -11000.
std::int16_t sample_at(const std::string& b, std::size_t i) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(b[44 + 2 * i]) |
                                     static_cast<unsigned char>(b[45 + 2 * i]) << 8);
}

// The output keeps the tenth of a second: 2205 * 24000 / 22050 is 2400 samples. Output sample n
// lies at input position n * 22050 / 24000, so sample 1200 falls between the ramp values 20 and 30
// and comes out as 25.
TEST(VoiceClips, SpeechIsResampledToTheFormAGameDownloads) {
    // A ramp recorded at espeak-ng's 22,050 Hz: 2,205 samples, a tenth of a second.
    std::vector<std::int16_t> ramp;
    for (int i = 0; i < 2205; ++i)
        ramp.push_back(static_cast<std::int16_t>(i * 10 - 11000));
    const auto speech = kovali::assetgen::speech_wav(pcm(22050, ramp));
    ASSERT_TRUE(speech) << speech.error();
    // Asserted before the header reads, because at_u32 and sample_at index the string without
    // checking its length.
    ASSERT_EQ(speech->size(), 44u + 2 * 2400);
    EXPECT_EQ(speech->substr(0, 4), "RIFF");
    EXPECT_EQ(at_u32(*speech, 4), speech->size() - 8);
    EXPECT_EQ(speech->substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(at_u32(*speech, 16), 16u);
    // One 32-bit read covers two 16-bit fields: the format tag in the low half and the channel
    // count in the high half. Bytes 32 to 35 are read the same way, for 2 bytes per frame and 16
    // bits per sample.
    EXPECT_EQ(at_u32(*speech, 20), 1u | 1u << 16) << "PCM, mono";
    EXPECT_EQ(at_u32(*speech, 24), 24000u);
    EXPECT_EQ(at_u32(*speech, 28), 48000u);
    EXPECT_EQ(at_u32(*speech, 32), 2u | 16u << 16);
    EXPECT_EQ(speech->substr(36, 4), "data");
    EXPECT_EQ(at_u32(*speech, 40), 4800u);
    EXPECT_EQ(sample_at(*speech, 0), -11000);
    // Sample 1200 of the output lies at 1102.5 of the input: halfway between its neighbours.
    EXPECT_EQ(sample_at(*speech, 1200), 11025 - 11000);
    // At 24,000 Hz already, the samples stay as they are.
    const auto same = kovali::assetgen::speech_wav(pcm(24000, ramp));
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, pcm(24000, ramp));

    // Each input departs from an accepted one in one respect. The last has four bytes put in
    // front, so it no longer begins with "RIFF".
    struct Refused {
        std::string name;
        std::string bytes;
    };
    for (const Refused& c : std::vector<Refused>{{"stereo", pcm(22050, ramp, 2)},
                                                 {"8-bit", pcm(22050, ramp, 1, 8)},
                                                 {"no samples", pcm(22050, {})},
                                                 {"not a WAV", "RIFX" + pcm(22050, ramp)}})
        EXPECT_FALSE(kovali::assetgen::speech_wav(c.bytes)) << c.name;
}
