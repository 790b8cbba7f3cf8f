// voicegen: records the spoken rules and the announcer's lines of the default assets with
// espeak-ng, several clips at a time, and writes their two manifests. A clip whose text is
// unchanged and whose file still matches its manifest entry is kept as it is.
//
//   voicegen ASSETS_DIR ESPEAK_NG [JOBS [WINNERS_DIR]]
//
// With WINNERS_DIR it also records there the devserver's spoken winner announcements.

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kovali/assetgen/voice_clips.hpp"
#include "kovali/gameplay/rules_voice.hpp"
#include "kovali/platform/atomic_write.hpp"
#include "kovali/platform/child_process.hpp"

namespace {

namespace fs = std::filesystem;
using kovali::assetgen::ClipFacts;
using kovali::assetgen::VoiceClip;
namespace platform = kovali::platform;

constexpr std::string_view kModel = "espeak-ng en-us 175 wpm";

std::optional<std::string> read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

bool write_text(const fs::path& file, const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return platform::write_atomically(file, {bytes, text.size()}).has_value();
}

// The recorded clip still says the text: same text, same file.
bool still_good(const fs::path& root, const VoiceClip& clip,
                const std::map<std::string, ClipFacts>& old) {
    const auto entry = old.find(clip.key);
    if (entry == old.end() || entry->second.text != clip.text)
        return false;
    const auto bytes = read_all(root / clip.file());
    if (!bytes)
        return false;
    const auto facts = kovali::assetgen::wav_facts(*bytes, clip.text);
    return facts && facts->sha256 == entry->second.sha256 && facts->bytes == entry->second.bytes;
}

// One recording: the file espeak-ng writes and the text it says.
struct Take {
    fs::path file;
    std::string text;
};

struct Running {
    const Take* take;
    platform::ChildProcess process;
};

bool finish(Running& run) {
    const auto code = run.process.wait();
    if (!code || *code != 0) {
        std::fprintf(stderr, "voicegen: espeak-ng failed on %s\n", run.take->file.c_str());
        return false;
    }
    return true;
}

// Records every take, `jobs` at a time. The text goes as one argument, no shell. False when
// espeak-ng cannot be started or fails on a take.
bool record(const fs::path& espeak, std::size_t jobs, const std::vector<Take>& takes) {
    std::deque<const Take*> todo;
    for (const Take& take : takes)
        todo.push_back(&take);
    std::vector<Running> running;
    bool failed = false;
    while (!todo.empty() || !running.empty()) {
        while (!todo.empty() && running.size() < jobs) {
            const Take* take = todo.front();
            todo.pop_front();
            fs::create_directories(take->file.parent_path());
            platform::ChildCommand command;
            command.program = espeak;
            command.arguments = {"-v", "en-us", "-s", "175", "-w", take->file.native(), take->text};
            auto process = platform::ChildProcess::spawn(command);
            if (!process) {
                std::fprintf(stderr, "voicegen: cannot start %s: %s\n", espeak.c_str(),
                             process.error().message().c_str());
                return false;
            }
            running.push_back({take, std::move(*process)});
        }
        failed = !finish(running.front()) || failed;
        running.erase(running.begin());
    }
    return !failed;
}

// The devserver's spoken winners in `dir`: each recorded once (its name follows its text), then
// turned into the speech form a game downloads.
bool record_winners(const fs::path& espeak, std::size_t jobs, const fs::path& dir) {
    std::vector<Take> takes;
    for (const kovali::assetgen::WinnerClip& clip : kovali::assetgen::winner_clips())
        if (!fs::exists(dir / clip.file))
            takes.push_back({dir / (clip.file + ".take"), clip.text});
    std::printf("voicegen: %zu spoken winners to record\n", takes.size());
    if (!record(espeak, jobs, takes))
        return false;
    for (const Take& take : takes) {
        const auto bytes = read_all(take.file);
        auto speech =
            bytes ? kovali::assetgen::speech_wav(*bytes) : std::unexpected(std::string("missing"));
        fs::remove(take.file);
        fs::path file = take.file;
        file.replace_extension();
        if (!speech || !write_text(file, *speech)) {
            std::fprintf(stderr, "voicegen: %s: %s\n", file.c_str(),
                         speech ? "cannot write" : speech.error().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: voicegen ASSETS_DIR ESPEAK_NG [JOBS [WINNERS_DIR]]\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path espeak = argv[2];
    const std::size_t jobs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;

    const std::vector<VoiceClip> clips = kovali::assetgen::voice_clips();
    std::map<std::string, std::map<std::string, ClipFacts>> old;
    for (const VoiceClip& clip : clips)
        if (!old.contains(clip.folder))
            old.emplace(clip.folder,
                        kovali::assetgen::read_manifest(root / clip.folder / "manifest.json"));

    // Record what changed.
    std::vector<Take> takes;
    for (const VoiceClip& clip : clips)
        if (!still_good(root, clip, old[clip.folder]))
            takes.push_back({root / clip.file(), clip.text});
    std::printf("voicegen: %zu of %zu clips to record\n", takes.size(), clips.size());
    if (!record(espeak, jobs, takes))
        return 1;
    if (argc > 4 && !record_winners(espeak, jobs, argv[4]))
        return 1;

    std::map<std::string, std::map<std::string, ClipFacts>> manifests;
    for (const VoiceClip& clip : clips) {
        const auto bytes = read_all(root / clip.file());
        auto facts = bytes ? kovali::assetgen::wav_facts(*bytes, clip.text)
                           : std::unexpected(std::string("missing"));
        if (!facts) {
            std::fprintf(stderr, "voicegen: %s: %s\n", clip.file().c_str(), facts.error().c_str());
            return 1;
        }
        manifests[clip.folder].emplace(clip.key, std::move(*facts));
    }
    for (const auto& [folder, entries] : manifests) {
        const std::string text = kovali::assetgen::manifest_text(kModel, entries);
        // The library must accept what it will be given.
        const bool rules = folder == "audio/game-rules";
        const auto parsed = rules ? kovali_gameplay::RulesManifest::parse(text)
                                  : kovali_gameplay::RulesManifest::parse_announcer(text);
        if (!parsed) {
            std::fprintf(stderr, "voicegen: %s: %s\n", folder.c_str(), parsed.error().c_str());
            return 1;
        }
        if (!write_text(root / folder / "manifest.json", text)) {
            std::fprintf(stderr, "voicegen: cannot write %s/manifest.json\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
