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

// The clips of a manifest file by key, as far as it reads; empty when it is missing or broken.
std::map<std::string, ClipFacts> read_manifest(const std::filesystem::path& file);

// The manifest text of the clips (schema 1, the voice's model name).
std::string manifest_text(std::string_view model, const std::map<std::string, ClipFacts>& clips);

}  // namespace kovali::assetgen
