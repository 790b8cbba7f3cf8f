// Any run of games requests and clock steps from a client keeps the city games host whole: every
// request gets an answer for its own player and request, the wallet never loses credits and is
// paid at most once a round, and the host goes on running.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include <fmt/format.h>

#include "city_games.hpp"
#include "home_ledger.hpp"
#include "kovali/gameplay/kind.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace gp = kovali_gameplay;
    std::span<const std::uint8_t> in(data, size);
    if (in.empty())
        return 0;
    devserver::GamesOptions options;
    options.places = 2;
    options.schedule = {200, 300, 300, 200, 100, 300, 100};
    // The first byte picks the round a test would name, or none.
    const auto spec = gp::catalogue();
    if (in[0] < spec.size())
        options.game = std::string(spec[in[0]].id);
    in = in.subspan(1);
    devserver::CityGames games(options);
    devserver::HomeLedger wallet;
    std::int64_t balance = wallet.balance(1);
    std::uint64_t revision = wallet.wallet_revision(1);
    std::string last_round;
    std::uint64_t paid_rounds = 0;
    std::uint64_t rounds_seen = 0;
    int request = 0;
    // Four bytes a step: an action (0 none), which round it names, a symbol, the time to step.
    for (; in.size() >= 4; in = in.subspan(4)) {
        if (in[0] % 8 != 0) {
            protocol::ArcadeAction action;
            action.action = in[0] % 8;
            action.request_id = fmt::format("games-1-0-{}", ++request);
            action.round_id = in[1] % 3 == 0   ? games.round_id()
                              : in[1] % 3 == 1 ? std::string("round-") + std::to_string(in[1])
                                               : std::string();
            action.input.assign(in[2] % 6, in[2] % 5);
            const protocol::ArcadeFeedback answer = games.answer(1, action, wallet);
            if (answer.player_id != 1 || answer.request_id != action.request_id ||
                answer.code.empty() || answer.message.empty())
                std::abort();
        }
        protocol::ClientInput input;
        input.move_x = static_cast<float>(in[2] % 3) - 1.0f;
        input.move_z = static_cast<float>(in[3] % 3) - 1.0f;
        const devserver::GamesMember player{1, {0.0f, 0.85f, 0.0f}, input};
        const devserver::GamesFrame frame =
            games.step(50u * (in[3] % 16), std::span(&player, 1), wallet).front();
        if (!frame.venue)
            std::abort();
        if (!games.round_id().empty() && games.round_id() != last_round) {
            last_round = games.round_id();
            ++rounds_seen;
        }
        if (wallet.balance(1) < balance || wallet.wallet_revision(1) < revision)
            std::abort();
        if (wallet.wallet_revision(1) > revision)
            ++paid_rounds;
        balance = wallet.balance(1);
        revision = wallet.wallet_revision(1);
        if (paid_rounds > rounds_seen)
            std::abort();
    }
    return 0;
}
