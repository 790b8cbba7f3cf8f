/*
 * Supplies the voice generator with its lists of clips, the checks on recorded WAV files and the
 * manifest format. The fixed clips come from the rule catalogue and the announcer keys; their
 * recordings are measured by wav_facts, and the resulting facts go out through manifest_text and
 * come back through read_manifest on a later run. Winner announcements take another path: they are
 * named after their text and converted by speech_wav, with no manifest. No state is shared between
 * the functions.
 */
#include "kovali/assetgen/voice_clips.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/rules_voice.hpp"
#include "kovali/world_contract/sha256.hpp"

namespace kovali::assetgen {
namespace {

namespace gp = kovali_gameplay;

// Each key serves both to look up the spoken line and to name the clip, so renaming one changes
// its manifest entry too.
constexpr std::array<std::string_view, 12> announcer_keys{
    "attention", "count_5",     "count_4",    "count_3", "count_2", "count_1",
    "begin",     "ten_seconds", "eliminated", "ended",   "winner",  "no_winner"};

// The caller must make sure four bytes exist from `at`. Going through unsigned char keeps a byte
// such as 0xC0 from being sign-extended over the higher ones: C0 5D 00 00 reads as 24000.
std::uint32_t little_u32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

std::uint16_t little_u16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

std::vector<VoiceClip> voice_clips() {
    std::vector<VoiceClip> clips;
    for (const gp::KindSpec& spec : gp::catalogue())
        clips.push_back({"audio/game-rules", std::string(spec.id), gp::spoken_text(spec.kind)});
    // A key without an announcer line still yields a clip, with empty text.
    for (const std::string_view key : announcer_keys)
        clips.push_back({"audio/announcer", std::string(key),
                         std::string(gp::announcer_text(key).value_or(""))});
    return clips;
}

// Measures a PCM recording by walking its chunks. The text is stored as given and is not compared
// with the sound, while the hash and byte count cover the whole file, header included.
std::expected<ClipFacts, std::string> wav_facts(std::string_view bytes, std::string text) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return std::unexpected("not a WAV file");
    std::uint32_t byte_rate = 0;
    std::optional<std::uint64_t> data;
    // The chunks after the header, each an id, a size and its bytes (padded to even).
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        // Held in 64 bits so that adding a size near the 32-bit limit to `at` can't wrap round and
        // restart the walk.
        const std::uint64_t size = little_u32(bytes, at + 4);
        if (id == "fmt " && size >= 16 && at + 8 + 16 <= bytes.size()) {
            if (little_u16(bytes, at + 8) != 1)
                return std::unexpected("not PCM");
            byte_rate = little_u32(bytes, at + 16);
        } else if (id == "data") {
            // A declared size can exceed what the file holds, so only the bytes present count. The
            // loop condition guarantees the eight header bytes, which keeps the subtraction from
            // going below zero.
            data = std::min<std::uint64_t>(size, bytes.size() - at - 8);
            // The walk ends at the samples, so a format chunk must come before them or the file is
            // rejected below.
            break;
        }
        // An odd size has one padding byte: a chunk of 5 bytes advances by 14.
        at += 8 + size + (size & 1);
    }
    // The zero check also protects the division below. An empty data chunk passes here and gives a
    // duration of 0.
    if (byte_rate == 0 || !data)
        return std::unexpected("no format or no samples");
    ClipFacts facts;
    facts.text = std::move(text);
    // Rounds down to whole milliseconds: 66150 bytes at 44100 bytes per second give 1500.
    facts.duration_ms = *data * 1000 / byte_rate;
    facts.sha256 = world_contract::sha256_hex(bytes);
    facts.bytes = bytes.size();
    return facts;
}

std::vector<WinnerClip> winner_clips() {
    // The names the devserver gives a round's places: the player's, then its bots by id.
    constexpr std::uint32_t kFirstBot = 2;
    constexpr std::uint32_t kLastBot = 17;
    std::vector<std::string> names{"Player"};
    for (std::uint32_t id = kFirstBot; id <= kLastBot; ++id)
        names.push_back("Bot " + std::to_string(id));
    std::vector<WinnerClip> clips;
    // A name for which there is no winner text is left out rather than failing the list.
    for (const std::string& name : names)
        if (std::optional<std::string> text = gp::winner_text(name))
            clips.push_back({*text, winner_file(*text)});
    return clips;
}

// The name depends on nothing but the text, using the first 32 hex digits of its hash in groups of
// 8-4-4-4-12. The recorder skips files that exist, so altering this scheme makes it record every
// winner again.
std::string winner_file(std::string_view text) {
    const std::string hex = world_contract::sha256_hex(text);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12) + ".wav";
}

// Rebuilds a mono 16-bit recording at 24000 Hz behind a plain 44-byte header, dropping other
// chunks.
std::expected<std::string, std::string> speech_wav(std::string_view bytes) {
    constexpr std::uint32_t kRate = 24000;
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return std::unexpected("not a WAV file");
    std::uint32_t rate = 0;
    std::string_view samples;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint64_t size = little_u32(bytes, at + 4);
        if (id == "fmt " && size >= 16 && at + 8 + 16 <= bytes.size()) {
            if (little_u16(bytes, at + 8) != 1 || little_u16(bytes, at + 10) != 1 ||
                little_u16(bytes, at + 22) != 16)
                return std::unexpected("not mono 16-bit PCM");
            rate = little_u32(bytes, at + 12);
        } else if (id == "data") {
            samples = bytes.substr(at + 8, std::min<std::uint64_t>(size, bytes.size() - at - 8));
            break;
        }
        at += 8 + size + (size & 1);
    }
    // Counts whole samples; an odd last byte is ignored.
    const std::size_t n = samples.size() / 2;
    if (rate == 0 || n == 0)
        return std::unexpected("no format or no samples");
    const auto sample = [&](std::size_t i) {
        return static_cast<double>(static_cast<std::int16_t>(little_u16(samples, 2 * i)));
    };
    // One second at 22050 Hz becomes 24000 samples. The minimum of one keeps a very short
    // high-rate clip from rounding down to nothing.
    const std::size_t out_n = std::max<std::size_t>(1, n * kRate / rate);
    std::string out = "RIFF";
    const auto put = [&out](std::uint32_t v, int bytes_of) {
        for (int i = 0; i < bytes_of; ++i)
            out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    // The RIFF size leaves out the first 8 bytes of the file, hence 36 rather than 44.
    put(static_cast<std::uint32_t>(36 + 2 * out_n), 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(2 * kRate, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(static_cast<std::uint32_t>(2 * out_n), 4);
    for (std::size_t i = 0; i < out_n; ++i) {
        // Maps the output sample to a fractional source position: at 22050 Hz, sample 1 falls at
        // 0.91875 and so blends source samples 0 and 1.
        const double at = static_cast<double>(i) * rate / kRate;
        const auto i0 = std::min(static_cast<std::size_t>(at), n - 1);
        // Past the last sample there is no neighbour, so the last one is repeated.
        const std::size_t i1 = std::min(i0 + 1, n - 1);
        const double value =
            sample(i0) + (sample(i1) - sample(i0)) * (at - static_cast<double>(i0));
        // The value lies between two 16-bit samples, so rounding can't leave the 16-bit range.
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))), 2);
    }
    return out;
}

std::map<std::string, ClipFacts> read_manifest(const std::filesystem::path& file) {
    std::map<std::string, ClipFacts> clips;
    std::ifstream in(file, std::ios::binary);
    // With exceptions turned off, a missing or malformed file gives a value that isn't an object.
    // The empty map returned then makes the caller record all clips of that folder.
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (!document.is_object() || !document.contains("clips") || !document["clips"].is_object())
        return clips;
    for (const auto& [key, clip] : document["clips"].items()) {
        if (!clip.is_object())
            continue;
        ClipFacts facts;
        facts.text = clip.value("text", "");
        facts.duration_ms = clip.value("duration_ms", std::uint64_t{0});
        facts.sha256 = clip.value("sha256", "");
        facts.bytes = clip.value("bytes", std::uint64_t{0});
        clips.emplace(key, std::move(facts));
    }
    return clips;
}

// Both the map and the JSON object keep keys sorted, so equal clips give identical text.
std::string manifest_text(std::string_view model, const std::map<std::string, ClipFacts>& clips) {
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [key, facts] : clips)
        entries[key] = {{"text", facts.text},
                        {"duration_ms", facts.duration_ms},
                        {"sha256", facts.sha256},
                        {"bytes", facts.bytes}};
    const nlohmann::json document = {
        {"schema_version", 1}, {"model", std::string(model)}, {"clips", entries}};
    return document.dump(2) + "\n";
}

}  // namespace kovali::assetgen
