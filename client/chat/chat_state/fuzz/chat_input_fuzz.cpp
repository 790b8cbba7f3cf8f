// Untrusted text through the chat's readers: social events from the server, the preference
// file, and typed lines (with the forget requests they lead to). The first byte picks the reader.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "kovali/chat/chat_command.hpp"
#include "kovali/chat/options.hpp"
#include "kovali/chat/social.hpp"

namespace {

using namespace kovali::chat_state;

// A kind's position is the selector value that reaches it, so reordering the list changes what
// saved inputs exercise.
constexpr std::array<std::string_view, 6> kKinds{"notice",   "voice_error", "forgotten",
                                                 "memories", "identify",    "settings"};

void social(std::string_view kind, std::string_view text) {
    const auto event = parse_social(kind, text);
    if (!event)
        return;
    if (const auto* memories = std::get_if<Memories>(&*event)) {
        // At three residents a page, a list of six or fewer also covers a page past the end.
        for (std::size_t page = 0; page < 3; ++page)
            (void)memories_text(memories->residents, page);
        // The suffix forms "<name> <number>" from a name in the event; a resident with fewer than
        // two memories gives a number that cannot be used.
        for (const Remembered& r : memories->residents)
            (void)forget_request(r.name + " 2", memories->residents);
    }
    if (const auto* settings = std::get_if<ServerSettings>(&*event)) {
        (void)settings->next_voice();
        (void)settings->label();
        (void)Options{}.restore_voice(*settings);
    }
}

void typed(std::string_view line) {
    const ChatInput input = parse(line);
    if (const auto* forget = std::get_if<input::Forget>(&input)) {
        // One resident with one memory lets "Ana 1" name a real memory and "Ana 2" go past the
        // end. The empty list further down covers a player nobody remembers.
        std::vector<Remembered> residents(1);
        residents[0].name = "Ana";
        residents[0].memories.push_back({"m", "", "t"});
        if (auto request = forget_request(forget->argument, residents))
            (void)request->dump();
        (void)forget_request(forget->argument, {});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no selector, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Eight choices: 0 to 5 are the social kinds, 6 the preference file and 7 a typed line. A
    // first byte of 14 gives 14 % 8 = 6.
    const std::size_t pick = data[0] % (kKinds.size() + 2);
    if (pick < kKinds.size()) {
        social(kKinds[pick], text);
    } else if (pick == kKinds.size()) {
        // The parsed options are written out and read again, so the writer's output goes through
        // the reader too.
        const Options options = Options::parse(text);
        (void)Options::parse(options.json());
    } else {
        typed(text);
    }
    return 0;
}
