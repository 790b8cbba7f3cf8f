// Which input a tick sends: only fresh input of this session's epoch, once the world is ready.
#include <gtest/gtest.h>

#include "session_input.hpp"

namespace {

using namespace std::chrono_literals;
using kovali::network::connection_input;
using kovali::network::InputSample;

// One sample against a session of epoch 7: its age, its epoch, whether the world is ready, and
// whether it should be sent.
struct InputCase {
    const char* name;
    std::chrono::microseconds age;
    std::uint64_t epoch;
    bool ready;
    bool sent;
};

class ConnectionInput : public testing::TestWithParam<InputCase> {};

TEST_P(ConnectionInput, FreshInputOfTheSessionOnly) {
    // Read once and used for both the sample's time and the check, so the age is exact however
    // slowly the test runs.
    auto now = std::chrono::steady_clock::now();
    protocol::ClientInput input;
    // Values that differ from the default, so sent and withheld input can be told apart.
    input.move_x = 0.5f;
    input.jump = true;
    InputSample sample{now - GetParam().age, GetParam().epoch, input};
    auto out = connection_input(sample, 7, GetParam().ready, now);
    // Withheld input comes out as a default ClientInput, not as an absent one.
    EXPECT_EQ(out, GetParam().sent ? input : protocol::ClientInput{});
}

// The age limit is exclusive: 249.9 ms is still sent, 250 ms is not.
INSTANTIATE_TEST_SUITE_P(Ticks, ConnectionInput,
                         testing::Values(InputCase{"fresh", 0ms, 7, true, true},
                                         InputCase{"age_249_9ms", 249'900us, 7, true, true},
                                         InputCase{"age_250ms", 250ms, 7, true, false},
                                         InputCase{"older_epoch", 0ms, 6, true, false},
                                         InputCase{"not_ready", 0ms, 7, false, false}),
                         [](const testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
