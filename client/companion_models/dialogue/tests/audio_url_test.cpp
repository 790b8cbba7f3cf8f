/*
 * Runs a table of origin and path pairs through audio_url and compares each result with the
 * expected URL or with nothing. Two rows are accepted; the others each break one rule, so a
 * failure points at the check that changed.
 */
#include "kovali/companion/audio_url.hpp"

#include <ostream>

#include <gtest/gtest.h>

namespace {

using kovali::dialogue::audio_url;

// A 36-character clip name of hex digits and hyphens.
const std::string kName = "0123abcd-ABCD-ef01-2345-6789abcdef01";

struct UrlCase {
    // Becomes the test's name suffix, for which GoogleTest needs a unique string of letters,
    // digits or underscores.
    const char* name;
    std::string origin;
    std::string path;
    std::optional<std::string> url;
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of raw
    // bytes.
    friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};

class AudioUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(AudioUrl, JoinsOnlyServerAudioPaths) {
    EXPECT_EQ(audio_url(GetParam().origin, GetParam().path), GetParam().url);
}

// The DotDot row swaps three characters of the name for "../", keeping the length at 40, so it is
// the character test that rejects it. NoHost parses but has an empty host, while NotAbsolute has
// no scheme and fails to parse.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, AudioUrl,
    testing::Values(
        UrlCase{"PublicAudioDropsQueryAndFragment", "http://h:1/x?q#f",
                "/public/audio/" + kName + ".wav", "http://h:1/public/audio/" + kName + ".wav"},
        UrlCase{"MuseAudioOverHttps", "https://game.example", "/api/muse/audio/" + kName + ".wav",
                "https://game.example/api/muse/audio/" + kName + ".wav"},
        UrlCase{"AbsoluteUrlAsPath", "http://h", "http://h/public/audio/" + kName + ".wav",
                std::nullopt},
        UrlCase{"NameOf35", "http://h", "/public/audio/" + kName.substr(1) + ".wav", std::nullopt},
        UrlCase{"NameOf37", "http://h", "/public/audio/" + kName + "a.wav", std::nullopt},
        UrlCase{"NotHex", "http://h", "/public/audio/" + std::string(36, 'g') + ".wav",
                std::nullopt},
        UrlCase{"DotDot", "http://h", "/public/audio/../" + kName.substr(3) + ".wav", std::nullopt},
        UrlCase{"UpperCaseExtension", "http://h", "/public/audio/" + kName + ".WAV", std::nullopt},
        UrlCase{"OtherFolder", "http://h", "/private/audio/" + kName + ".wav", std::nullopt},
        UrlCase{"OtherScheme", "ftp://h", "/public/audio/" + kName + ".wav", std::nullopt},
        UrlCase{"NoHost", "http:///x", "/public/audio/" + kName + ".wav", std::nullopt},
        UrlCase{"NotAbsolute", "//h", "/public/audio/" + kName + ".wav", std::nullopt}),
    [](const testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

}  // namespace
