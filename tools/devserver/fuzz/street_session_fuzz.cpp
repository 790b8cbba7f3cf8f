// Whatever frames a client sends, a game session with every street simulation on keeps
// answering: each input is one frame, and the world ticks after each.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game_session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    devserver::GameSession session(1, "a.vrm", true, std::nullopt, false, true);
    session.enable_street(devserver::StreetOptions::all());
    // Frames are laid end to end, each after a one-byte length.
    std::span<const std::uint8_t> rest(data, size);
    while (!rest.empty()) {
        const std::size_t length = std::min<std::size_t>(rest[0], rest.size() - 1);
        (void)session.receive(rest.subspan(1, length));
        rest = rest.subspan(1 + length);
        for (const auto& entity : session.next_update(1.0f / 20.0f).entities)
            if (entity.transform && !std::isfinite(entity.transform->x))
                std::abort();
        (void)session.take_outgoing();
    }
    return 0;
}
