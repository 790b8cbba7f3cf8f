// Feeds arbitrary text to the homes mirror as an accepted reply's view, then validates and
// reads back what was taken: none of it may crash or reach undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kovali/homes/homes_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kovali::HomesState state;
    state.player_id = 1;
    if (!state.begin({"home-1-1-1", kovali::HomeActionKind::list, std::nullopt, 0}, 0.0))
        std::abort();
    const bool taken = state.feedback(1, "home-1-1-1", true, "", "", text, 1.0);
    if (taken != state.view.has_value() || (taken && !state.view->validate()))
        std::abort();
    // The reply's text as a refusal message is cut, never read.
    state.begin({"home-1-1-2", kovali::HomeActionKind::list, std::nullopt, 0}, 2.0);
    state.feedback(1, "home-1-1-2", false, text, text, "", 3.0);
    return 0;
}
