// Both manifest parsers and the winner line on arbitrary bytes: a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kovali/gameplay/rules_voice.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto rules = kovali_gameplay::RulesManifest::parse(text)) {
        for (const auto& row : kovali_gameplay::catalogue())
            (void)rules->countdown_ms(row.kind);
    }
    (void)kovali_gameplay::RulesManifest::parse_announcer(text);
    (void)kovali_gameplay::winner_text(text);
    return 0;
}
