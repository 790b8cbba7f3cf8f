// The summary of an accepted avatar: title and author texts.
#include <string>

#include "contract_cases.hpp"

namespace kovali::avatar_contract {
namespace {

// Both texts go in as JSON values, so a test can also pass a number or null. A refused avatar
// fails here with its message, and the empty Metadata then returned lets the caller run on.
Metadata metadata_with(const Json& title, const Json& author) {
    auto avatar = avatar_testing::minimal_avatar();
    avatar.vrm()["meta"]["title"] = title;
    avatar.vrm()["meta"]["author"] = author;
    const auto result = validate(avatar.glb());
    EXPECT_TRUE(result) << result.error();
    return result.value_or(Metadata{});
}

TEST(Metadata, ControlCharactersAreDropped) {
    // The space before U+0085 stays while its neighbours go. "B" stands in a literal of its own,
    // since it would otherwise be read as a hex digit of \xa0.
    const Metadata metadata = metadata_with("Line\nbreak\tand\x7f \xc2\x85next",
                                            "A\xc2\xa0"
                                            "B");
    EXPECT_EQ(metadata.title, "Linebreakand next");
    // U+00A0 is no control character.
    EXPECT_EQ(metadata.author,
              "A\xc2\xa0"
              "B");
}

TEST(Metadata, TextsAreCutAfter160Characters) {
    std::string title;
    for (int i = 0; i < 200; ++i)
        title += "\xc3\xa9";  // two bytes each
    // The newlines must go before the cut: cutting first would leave 140 of the x.
    const Metadata metadata = metadata_with(title, std::string(20, '\n') + std::string(170, 'x'));
    // 160 characters of two bytes each make 320 bytes.
    EXPECT_EQ(metadata.title, title.substr(0, 320));
    EXPECT_EQ(metadata.author, std::string(160, 'x'));
}

TEST(Metadata, NonStringTextsAreEmpty) {
    const Metadata metadata = metadata_with(42, nullptr);
    EXPECT_EQ(metadata.title, "");
    EXPECT_EQ(metadata.author, "");
}

TEST(Metadata, MissingMetaGivesEmptyTexts) {
    auto avatar = avatar_testing::minimal_avatar();
    avatar.vrm().erase("meta");
    const auto result = validate(avatar.glb());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->title, "");
    EXPECT_EQ(result->node_count, 18u);
}

}  // namespace
}  // namespace kovali::avatar_contract
