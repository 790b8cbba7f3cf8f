#pragma once
// The spoken rules and the announcer's lines of the default assets: which clips there are and
// what each says (the rules library's texts), the facts of a recorded WAV file, and the two
// manifests that list the clips.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovali::assetgen {

// One clip to record: its manifest ("audio/game-rules" or "audio/announcer"), key and text.
struct VoiceClip {
    std::string folder;
    std::string key;
    std::string text;

    // The clip file, relative to the asset root: folder/key.wav.
    std::filesystem::path file() const { return std::filesystem::path(folder) / (key + ".wav"); }
};

// The rules of every catalogue kind, then the twelve announcer cues.
std::vector<VoiceClip> voice_clips();

// What a manifest records of a recorded clip.
struct ClipFacts {
    std::string text;
    std::uint64_t duration_ms = 0;
    std::string sha256;
    std::uint64_t bytes = 0;
};

// The facts of a PCM WAV file's bytes; an error text when they are no PCM WAV.
std::expected<ClipFacts, std::string> wav_facts(std::string_view bytes, std::string text);

// The spoken winner announcements the devserver offers, one for each name its rounds give a
// winner ("Player", and "Bot 2" to "Bot 17"): the announcement's text, and a file name of 36 hex
// digits and hyphens + ".wav" taken from that text.
struct WinnerClip {
    std::string text;
    std::string file;
};
std::vector<WinnerClip> winner_clips();
std::string winner_file(std::string_view text);

// A mono 16-bit PCM WAV at any rate, as a speech download must be: 24,000 Hz mono 16-bit with
// the 44-byte header, resampled linearly. An error text when `bytes` are no such WAV.
std::expected<std::string, std::string> speech_wav(std::string_view bytes);

// The clips of a manifest file by key, as far as it reads; empty when it is missing or broken.
std::map<std::string, ClipFacts> read_manifest(const std::filesystem::path& file);

// The manifest text of the clips (schema 1, the voice's model name).
std::string manifest_text(std::string_view model, const std::map<std::string, ClipFacts>& clips);

}  // namespace kovali::assetgen
