/*
 * Checks that travel_payload puts "/travel " before an acceptable destination and returns no value
 * for an empty, overlong or otherwise malformed one, so the caller has to handle a refusal.
 */
#include "kovali/city_stream/travel_request.hpp"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct TravelRow {
    const char* name;
    std::string destination;
    std::optional<std::string> payload;
};

void PrintTo(const TravelRow& row, std::ostream* os) {
    *os << row.name;
}

class TravelPayload : public testing::TestWithParam<TravelRow> {};

TEST_P(TravelPayload, ChecksTheDestinationStrictly) {
    EXPECT_EQ(city_scheduler::travel_payload(GetParam().destination), GetParam().payload);
}

// The 96 character limit applies to the destination alone, without the prefix. The nul_byte row
// passes an explicit length of 3, because a plain literal would end at the zero byte and arrive as
// the valid name "a".
INSTANTIATE_TEST_SUITE_P(
    Rows, TravelPayload,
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
