/*
 * Tests the catalog rules: which hashes and durations make a track playable, how a running number
 * selects a track within a station, how the audio URL is built, and which JSON forms are read or
 * refused. Most tests walk a table of cases and print the case's input on a failure. Catalogs are
 * built directly from tracks, except in the reading test, which parses text. The station list's
 * order and its id lookup are checked at the end.
 */
#include "kovali/radio/catalog.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace kovali::radio {
namespace {

// Both are valid hashes of 64 lower-case hex digits, so a track made with them can be refused only
// for another reason.
const std::string kHashA(64, 'a');
const std::string kHashB = std::string(63, 'b') + "0";

// The id is copied rather than moved, because the title, which is built after it, needs it again.
Track track(std::string id, std::string station, std::string hash, double duration) {
    return Track{id, "Title " + id, std::move(station), std::move(hash), duration};
}

// The refused cases each miss by one step: 63 or 65 characters, an upper-case digit, or the letter
// just after f.
TEST(ValidHash, AcceptsOnlySixtyFourLowerCaseHexDigits) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {std::string(64, 'f'), true},
        {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true},
        {std::string(63, 'a'), false},
        {std::string(65, 'a'), false},
        {std::string(63, 'a') + "A", false},
        {std::string(63, 'a') + "g", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valid_hash(c.text), c.valid) << c.text;
}

// The playable range includes 25 and excludes 600. Infinity and NaN are refused too; NaN fails
// every ordered comparison, so the check must be one that a false comparison turns into a refusal.
TEST(CatalogPick, DurationBoundsDecidePlayability) {
    struct Case {
        double duration;
        bool playable;
    };
    const Case cases[] = {
        {25.0, true},
        {24.999, false},
        {599.999, true},
        {600.0, false},
        {std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        // With a single track of good hash and matching station, the duration alone decides
        // whether pick finds something.
        Catalog catalog{{track("t", "pop", kHashA, c.duration)}, std::nullopt};
        EXPECT_EQ(catalog.pick("pop", 0).has_value(), c.playable) << c.duration;
    }
}

// The number is reduced modulo the count of the station's playable tracks, in list order. Here pop
// has three, p1, p2 and p3, so 3 wraps to p1 and 4 to p2. The short track, the upper-case hash and
// the station spelled Pop are not counted, or the later numbers would shift.
TEST(CatalogPick, NumbersCountOnlyTheStationsPlayableTracks) {
    Catalog catalog{{
                        track("p1", "pop", kHashA, 100),
                        track("d1", "dubstep", kHashA, 100),
                        track("short", "pop", kHashA, 10),
                        track("p2", "pop", kHashB, 100),
                        track("upper", "pop", std::string(64, 'A'), 100),
                        track("Pop", "Pop", kHashA, 100),
                        track("p3", "pop", kHashA, 599),
                    },
                    std::nullopt};
    struct Case {
        std::uint64_t number;
        const char* id;
    };
    const Case cases[] = {
        {0, "p1"},
        {1, "p2"},
        {2, "p3"},
        {3, "p1"},
        {4, "p2"},
        // 2^64 - 1 = 3 * 6148914691236517205: divisible by three.
        {std::numeric_limits<std::uint64_t>::max(), "p1"},
    };
    for (const Case& c : cases) {
        auto picked = catalog.pick("pop", c.number);
        ASSERT_TRUE(picked) << c.number;
        EXPECT_EQ(picked->id, c.id) << c.number;
    }
    // One playable track answers to any number, as 7 modulo 1 is 0.
    EXPECT_EQ(catalog.pick("dubstep", 7)->id, "d1");
    EXPECT_FALSE(catalog.pick("trap", 0));
}

// The three tracks fail for different reasons: too short, at the excluded upper bound, and a hash
// one digit short.
TEST(CatalogPick, StationWithNoPlayableTrackGivesNothing) {
    Catalog catalog{{track("a", "pop", kHashA, 24.0), track("b", "pop", kHashA, 600.0),
                     track("c", "pop", std::string(63, 'a'), 100.0)},
                    std::nullopt};
    // With a playable count of zero there is nothing to take a remainder by, so pick must give up
    // first whatever the number is.
    for (std::uint64_t n : {0ull, 1ull, 2ull, 1000ull})
        EXPECT_FALSE(catalog.pick("pop", n));
}

// Without a base the URL is the origin, stripped of trailing slashes, plus the music path and the
// hash. With a base it is base, slash, hash and .mp3. A base must match an allowed one exactly, so
// a trailing slash is refused. The last case has both a bad base and a bad hash and expects the
// hash error, which fixes the order of the checks.
TEST(CatalogAudioUrl, BuildsFromOriginOrAllowedBase) {
    struct Case {
        std::optional<std::string> base;
        std::string origin;
        std::string hash;
        std::string expected;  // the URL or the error text
        bool ok;
    };
    const Case cases[] = {
        {std::nullopt, "https://city.example:8443", kHashA,
         "https://city.example:8443/music/audio/" + kHashA, true},
        {std::nullopt, "https://city.example//", kHashA,
         "https://city.example/music/audio/" + kHashA, true},
        {std::string(kAudioBaseUrls[1]), "https://city.example", kHashA,
         std::string(kAudioBaseUrls[1]) + "/" + kHashA + ".mp3", true},
        {std::string(kAudioBaseUrls[0]) + "/", "https://city.example", kHashA,
         std::string(kInvalidAudioBase), false},
        {std::nullopt, "https://city.example", "ABC", std::string(kInvalidHash), false},
        {std::string("https://evil.example"), "https://city.example", "xyz",
         std::string(kInvalidHash), false},
    };
    for (const Case& c : cases) {
        Catalog catalog{{}, c.base};
        auto url = catalog.audio_url(c.origin, c.hash);
        // Must stop the test on a mismatch, because the next line reads either the value or the
        // error according to the table.
        ASSERT_EQ(url.has_value(), c.ok) << c.expected;
        EXPECT_EQ(c.ok ? *url : url.error(), c.expected);
    }
}

TEST(ReadCatalog, ObjectAndArrayFormsAndRefusals) {
    // A track in object form. Its unknown key must be ignored, and its whole-number duration must
    // read as 30.0.
    const std::string t = R"({"id":"1","title":"One","station_id":"pop","sha256":")" + kHashA +
                          R"(","duration_seconds":30,"extra":true})";
    const std::string base = std::string(kAudioBaseUrls[2]);
    struct Case {
        std::string body;
        bool ok;
        std::string error;  // exact when the refusal is the base URL's
    };
    // In array form the outer array holds the track list and then an optional base, and a track
    // lists its fields in order. A missing base is fine but a null one is not, and a missing track
    // list is refused. A repeated key is refused even when the key is unknown. Space around the
    // document is allowed, other trailing text is not.
    const Case cases[] = {
        {R"({"tracks":[)" + t + "]}", true, ""},
        {R"({"tracks":[)" + t + R"(],"audio_base_url":")" + base + R"(","x":1})", true, ""},
        {R"([[["2","Two","pop",")" + kHashA + R"(",31.5]]])", true, ""},
        {R"([[],")" + base + R"("])", true, ""},
        {" {\"tracks\":[]} \n", true, ""},
        {R"({"tracks":[],"audio_base_url":null})", false, ""},
        {R"({"tracks":[],"audio_base_url":")" + base + R"(/"})", false,
         std::string(kInvalidAudioBase)},
        {R"({"tracks":[],"audio_base_url":"https://evil.example"})", false,
         std::string(kInvalidAudioBase)},
        {R"({"audio_base_url":")" + base + R"("})", false, ""},
        {R"({"tracks":[],"tracks":[]})", false, ""},
        {R"({"tracks":[],"x":1,"x":2})", false, ""},
        {R"({"tracks":[]} x)", false, ""},
        {R"({"tracks":[{"id":"1","title":"One","station_id":"pop","sha256":"a"}]})", false, ""},
        {R"({"tracks":[{"id":1,"title":"One","station_id":"pop","sha256":"a",
            "duration_seconds":3}]})",
         false, ""},
        {"[]", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        auto catalog = read_catalog(std::string_view(c.body));
        EXPECT_EQ(catalog.has_value(), c.ok) << c.body;
        // The error text is compared only where the table gives one, and only on a real refusal,
        // since error() may not be read from a success.
        if (!c.ok && !c.error.empty() && !catalog) {
            EXPECT_EQ(catalog.error(), c.error) << c.body;
        }
    }
    auto read = read_catalog(std::string_view(R"({"tracks":[)" + t + "]}"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->tracks.size(), 1u);
    EXPECT_EQ(read->tracks[0], (Track{"1", "One", "pop", kHashA, 30.0}));
    EXPECT_FALSE(read->audio_base_url);
}

// Lookup is by exact case, so a capital letter makes the id unknown, as does an empty string.
TEST(Stations, ThirteenKnownIdsInPanelOrder) {
    EXPECT_EQ(kStations.front().id, "glitchhop");
    EXPECT_EQ(kStations[8].genre, "Anime / J-pop");
    EXPECT_EQ(kStations.back().name, "Paper Lantern");
    EXPECT_TRUE(known_station("lofi-anime"));
    EXPECT_FALSE(known_station("Glitchhop"));
    EXPECT_FALSE(known_station(""));
}

}  // namespace
}  // namespace kovali::radio
