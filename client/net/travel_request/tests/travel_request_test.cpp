/*
 * Feeds a table of destinations to travel_request and checks either that nothing is built or that
 * each field of the resulting command is as expected.
 */
#include "kovali/network/travel_request.hpp"

#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace {

// An empty `payload` means the destination must be refused.
struct TravelRow {
    const char* name;
    std::string destination;
    std::optional<std::string> payload;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of its
// raw content.
void PrintTo(const TravelRow& row, std::ostream* os) {
    *os << row.name;
}

class TravelRequest : public testing::TestWithParam<TravelRow> {};

TEST_P(TravelRequest, ChecksTheDestinationStrictly) {
    const auto message = city_scheduler::travel_request(GetParam().destination);
    // Once this holds, a message implies an expected payload, so reading it below is valid.
    ASSERT_EQ(message.has_value(), GetParam().payload.has_value());
    if (!message) {
        return;
    }
    ASSERT_TRUE(message->payload);
    const auto* command = std::get_if<protocol::ClientCommand>(&*message->payload);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->type, protocol::client_command::CommandType::Spawn);
    EXPECT_EQ(command->payload, *GetParam().payload);
    EXPECT_EQ(command->target_id, 0u);
    EXPECT_EQ(command->request_id, "");
    EXPECT_EQ(command->flags, 0u);
}

// 96 and 97 bytes mark both sides of the limit. The NUL row passes its length of 3, since
// otherwise the string would end at "a" and be valid.
INSTANTIATE_TEST_SUITE_P(
    Rows, TravelRequest,
    testing::Values(TravelRow{"letters_digits_marks", "Old-Town_2", "/travel Old-Town_2"},
                    TravelRow{"exactly_96", std::string(96, 'a'),
                              "/travel " + std::string(96, 'a')},
                    TravelRow{"too_long_97", std::string(97, 'a'), std::nullopt},
                    TravelRow{"empty", "", std::nullopt},
                    TravelRow{"space", "old town", std::nullopt},
                    TravelRow{"slash", "harbor/docks", std::nullopt},
                    TravelRow{"accented", "caf\xc3\xa9", std::nullopt},
                    TravelRow{"nul_byte", std::string("a\0b", 3), std::nullopt},
                    TravelRow{"dot", "a.b", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
