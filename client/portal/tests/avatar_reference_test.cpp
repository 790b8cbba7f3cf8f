// Avatar references name a portal avatar by its digest: exactly "portal-vrm:" + 64 lower-case
// hexadecimal digits + ".vrm".
#include <gtest/gtest.h>

#include <string>

#include "kovali/portal/digest.hpp"

namespace {

// 'a' is a valid digit whose upper-case form is not, which the table below relies on.
const std::string kDigest(64, 'a');

struct ReferenceCase {
    const char* name;
    // Owns its text, because the entries are built by concatenation and avatar_hash returns a view
    // into it.
    std::string text;
    bool accepted;
};

class AvatarReferenceTest : public testing::TestWithParam<ReferenceCase> {};

TEST_P(AvatarReferenceTest, OnlyAWellFormedReferenceYieldsItsDigest) {
    auto digest = portal_client::avatar_hash(GetParam().text);
    if (GetParam().accepted) {
        ASSERT_TRUE(digest);
        // 11 is the length of "portal-vrm:", so the view must cover just the 64 digits after it.
        EXPECT_EQ(*digest, std::string_view(GetParam().text).substr(11, 64));
    } else {
        EXPECT_FALSE(digest);
    }
}

// The short and long digests have 63 and 65 digits with both ends intact, so the total length (78
// or 80 instead of 79) rejects them. The upper-case digit keeps the length right and fails only at
// the digit check.
INSTANTIATE_TEST_SUITE_P(
    References, AvatarReferenceTest,
    testing::Values(
        ReferenceCase{"well_formed", "portal-vrm:" + kDigest + ".vrm", true},
        ReferenceCase{"upper_case_digit", "portal-vrm:A" + kDigest.substr(1) + ".vrm", false},
        ReferenceCase{"short_digest", "portal-vrm:" + kDigest.substr(1) + ".vrm", false},
        ReferenceCase{"long_digest", "portal-vrm:" + kDigest + "a.vrm", false},
        ReferenceCase{"upper_case_suffix", "portal-vrm:" + kDigest + ".VRM", false},
        ReferenceCase{"no_prefix", kDigest + ".vrm", false},
        ReferenceCase{"prefix_only", "portal-vrm:", false}),
    [](const testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

}  // namespace
