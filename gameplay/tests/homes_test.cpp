/*
 * Checks the data contract of the homes feature: which ids, actions and views count as valid, the
 * exact JSON text written for an action, and which JSON texts are read back as a view. The
 * validation cases start from a view known to be good and change one thing, so a refusal points to
 * the rule under test. The reader cases do the same with text, cutting or replacing a piece of one
 * good document. Limits are tested on both sides wherever the edge itself matters.
 */
#include "kovali/gameplay/homes.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace kovali_gameplay::homes;

// Builds a parcel that passes validation in the list it is meant for: one with an owner belongs in
// owned, one without in available. It is not marked as primary.
HomeProperty parcel(std::string id, bool owned = false) {
    HomeProperty p;
    p.parcel_id = std::move(id);
    p.label = "Canal Loft";
    p.price = 500;
    p.door_position = {1.0f, 0.0f, 2.0f};
    p.center_position = {3.0f, 0.0f, 4.0f};
    if (owned)
        p.owner = "player-7";
    p.revision = 1;
    return p;
}

// The starting point of the validation table. It has no primary parcel and no receipt, so cases
// about those add their own.
HomeView good_view() {
    HomeView v;
    v.world_id = "vevud-1";
    v.balance = 1000;
    v.wallet_revision = 3;
    v.available = {parcel("a1"), parcel("a2")};
    v.owned = {parcel("o1", true)};
    v.notice = "Welcome";
    return v;
}

TEST(HomesIds, ValidIdTakesOnlyTheAllowedBytes) {
    EXPECT_TRUE(valid_id("Aa0-.:_"));
    // An id may have 1 to 128 bytes, and both ends of that range are tried here.
    EXPECT_TRUE(valid_id(std::string(128, 'x')));
    EXPECT_FALSE(valid_id(""));
    EXPECT_FALSE(valid_id(std::string(129, 'x')));
    EXPECT_FALSE(valid_id("world one"));
    EXPECT_FALSE(valid_id("a/b"));
    // The accented letter is two bytes above 0x7f, neither of which is allowed in an id.
    EXPECT_FALSE(valid_id("caf\xc3\xa9"));
}

TEST(HomesAction, ValidateFollowsIdLengthAndKind) {
    struct Case {
        const char* name;
        std::string id;
        HomeActionKind kind;
        std::optional<std::string> parcel;
        bool ok;
    };
    // A request id stops at 96 bytes, below the 128 that valid_id allows, so the 128-byte case
    // fails here though it is a valid id. The parcel is forbidden for list, required for buy and
    // setPrimary, and optional for return.
    const Case cases[] = {
        {"96-byte id", std::string(96, 'r'), HomeActionKind::list, std::nullopt, true},
        {"97-byte id", std::string(97, 'r'), HomeActionKind::list, std::nullopt, false},
        {"128-byte id", std::string(128, 'r'), HomeActionKind::list, std::nullopt, false},
        {"bad id", "home 1", HomeActionKind::list, std::nullopt, false},
        {"list with parcel", "r1", HomeActionKind::list, "p1", false},
        {"buy without parcel", "r1", HomeActionKind::buy, std::nullopt, false},
        {"buy with parcel", "r1", HomeActionKind::buy, "p1", true},
        {"setPrimary without parcel", "r1", HomeActionKind::set_primary, std::nullopt, false},
        {"setPrimary with parcel", "r1", HomeActionKind::set_primary, "p1", true},
        {"return without parcel", "r1", HomeActionKind::return_home, std::nullopt, true},
        {"return with parcel", "r1", HomeActionKind::return_home, "p1", true},
        {"bad parcel id", "r1", HomeActionKind::buy, "p 1", false},
    };
    for (const Case& c : cases) {
        const HomeAction a{c.id, c.kind, c.parcel, 0};
        EXPECT_EQ(a.validate(), c.ok) << c.name;
    }
}

TEST(HomesView, ValidateTableOverTheEdges) {
    struct Case {
        const char* name;
        std::function<void(HomeView&)> change;
        bool ok;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Amounts and coordinates are tried at the limit and one step past it. 1,000,001 is still
    // exact in a float, so it is not rounded back to the permitted 10^6. Labels take spaces and
    // non-ASCII bytes, which ids refuse.
    const Case cases[] = {
        {"good", [](HomeView&) {}, true},
        {"world id with a space", [](HomeView& v) { v.world_id = "vevud 1"; }, false},
        {"balance 10^12", [](HomeView& v) { v.balance = 1'000'000'000'000; }, true},
        {"balance 10^12 + 1", [](HomeView& v) { v.balance = 1'000'000'000'001; }, false},
        {"balance -1", [](HomeView& v) { v.balance = -1; }, false},
        {"128 available and owned",
         [](HomeView& v) {
             // The limit of 128 holds for each list by itself, so 256 parcels in one view are
             // fine. The a and o prefixes keep the ids apart; a repeated id would fail for another
             // reason.
             v.available.clear();
             v.owned.clear();
             for (int i = 0; i < 128; ++i) {
                 v.available.push_back(parcel("a" + std::to_string(i)));
                 v.owned.push_back(parcel("o" + std::to_string(i), true));
             }
         },
         true},
        {"129 available",
         [](HomeView& v) {
             // The owned parcel o1 stays and clashes with none of a0 to a128, which leaves the
             // count as the sole reason to refuse.
             v.available.clear();
             for (int i = 0; i < 129; ++i)
                 v.available.push_back(parcel("a" + std::to_string(i)));
         },
         false},
        {"129 owned",
         [](HomeView& v) {
             v.owned.clear();
             for (int i = 0; i < 129; ++i)
                 v.owned.push_back(parcel("o" + std::to_string(i), true));
         },
         false},
        {"notice 1024 bytes", [](HomeView& v) { v.notice = std::string(1024, 'n'); }, true},
        {"notice 1025 bytes", [](HomeView& v) { v.notice = std::string(1025, 'n'); }, false},
        {"notice 342 three-byte characters",
         [](HomeView& v) {
             v.notice.clear();
             // Length is counted in bytes, not characters: 342 × 3 = 1026 is over 1024.
             for (int i = 0; i < 342; ++i)
                 v.notice += "\xe2\x82\xac";
         },
         false},
        {"price 0", [](HomeView& v) { v.available[0].price = 0; }, false},
        {"price 1", [](HomeView& v) { v.available[0].price = 1; }, true},
        {"price 10^6", [](HomeView& v) { v.available[0].price = 1'000'000; }, true},
        {"price 10^6 + 1", [](HomeView& v) { v.available[0].price = 1'000'001; }, false},
        {"revision 0", [](HomeView& v) { v.owned[0].revision = 0; }, false},
        {"label empty", [](HomeView& v) { v.available[0].label.clear(); }, false},
        {"label with spaces and non-ASCII",
         [](HomeView& v) { v.available[0].label = "Maison d'\xc3\xa9t\xc3\xa9 12"; }, true},
        {"label 129 bytes", [](HomeView& v) { v.available[0].label = std::string(129, 'l'); },
         false},
        {"one id in both lists", [](HomeView& v) { v.owned[0].parcel_id = "a1"; }, false},
        {"available with owner", [](HomeView& v) { v.available[0].owner = "p7"; }, false},
        {"owned without owner", [](HomeView& v) { v.owned[0].owner.reset(); }, false},
        {"owner not an id", [](HomeView& v) { v.owned[0].owner = "p 7"; }, false},
        {"available primary", [](HomeView& v) { v.available[0].is_primary = true; }, false},
        {"coordinate 10^6", [](HomeView& v) { v.available[0].door_position[0] = 1e6f; }, true},
        {"coordinate -10^6", [](HomeView& v) { v.owned[0].center_position[2] = -1e6f; }, true},
        {"coordinate 1,000,001",
         [](HomeView& v) { v.available[0].center_position[1] = 1'000'001.0f; }, false},
        {"coordinate inf", [=](HomeView& v) { v.owned[0].door_position[1] = inf; }, false},
        {"coordinate NaN", [=](HomeView& v) { v.available[1].center_position[0] = nan; }, false},
        {"two primaries",
         [](HomeView& v) {
             v.owned.push_back(parcel("o2", true));
             v.owned[0].is_primary = v.owned[1].is_primary = true;
             // Naming o1 makes the view consistent apart from the second primary, so that is what
             // gets it refused.
             v.primary_parcel_id = "o1";
         },
         false},
        {"primary named",
         [](HomeView& v) {
             v.owned[0].is_primary = true;
             v.primary_parcel_id = "o1";
         },
         true},
        {"primary without primaryParcelId", [](HomeView& v) { v.owned[0].is_primary = true; },
         false},
        {"primary naming another parcel",
         [](HomeView& v) {
             v.owned[0].is_primary = true;
             // a1 exists in the view but is not the parcel marked as primary; the name has to
             // point to the marked one.
             v.primary_parcel_id = "a1";
         },
         false},
        {"primaryParcelId without primary", [](HomeView& v) { v.primary_parcel_id = "o1"; }, false},
        {"receipt -1",
         [](HomeView& v) {
             v.receipt = HomeReceipt{"tx-1", "a1", -1, false};
         },
         true},
        {"receipt -10^6",
         [](HomeView& v) {
             // The parcel of a receipt need not be in either list, as zz shows. An amount runs
             // from −10^6 to −1, so zero and positive amounts are refused.
             v.receipt = HomeReceipt{"tx-1", "zz", -1'000'000, true};
         },
         true},
        {"receipt 0",
         [](HomeView& v) {
             v.receipt = HomeReceipt{"tx-1", "a1", 0, false};
         },
         false},
        {"receipt 1",
         [](HomeView& v) {
             v.receipt = HomeReceipt{"tx-1", "a1", 1, false};
         },
         false},
        {"receipt -1,000,001",
         [](HomeView& v) {
             v.receipt = HomeReceipt{"tx-1", "a1", -1'000'001, false};
         },
         false},
        {"receipt bad transaction id",
         [](HomeView& v) {
             v.receipt = HomeReceipt{"tx 1", "a1", -5, false};
         },
         false},
    };
    for (const Case& c : cases) {
        // A new view for each case, because change edits it in place and one case must not affect
        // the next.
        HomeView v = good_view();
        c.change(v);
        EXPECT_EQ(v.validate(), c.ok) << c.name;
    }
}

TEST(HomesWriter, WritesFourKeysInOrderWithNullParcelAndEscapes) {
    // Keys come in a fixed order without spaces, and a missing parcel is written as null instead
    // of being left out, so the text can be compared as a whole.
    EXPECT_EQ(write_action({"home-42-1700000000123-1", HomeActionKind::list, std::nullopt, 0}),
              R"({"requestId":"home-42-1700000000123-1","action":"list","parcelId":null,)"
              R"("expectedWalletRevision":0})");
    // The writer does not validate: neither id here would pass valid_id, yet both are written with
    // their quotes, backslashes and control characters escaped. The revision is the largest 64-bit
    // value and must keep all its digits.
    EXPECT_EQ(
        write_action({"r\"1\\", HomeActionKind::set_primary, "p\n\x01", 18446744073709551615u}),
        R"({"requestId":"r\"1\\","action":"setPrimary","parcelId":"p\n\u0001",)"
        R"("expectedWalletRevision":18446744073709551615})");
    EXPECT_EQ(write_action({"r", HomeActionKind::return_home, "p", 5}),
              R"({"requestId":"r","action":"return","parcelId":"p","expectedWalletRevision":5})");
    EXPECT_EQ(write_action({"r", HomeActionKind::buy, "p", 5}),
              R"({"requestId":"r","action":"buy","parcelId":"p","expectedWalletRevision":5})");
}

// The %s is a marker that view_text replaces by hand, not a printf format. It sits just before the
// closing brace, so text put there has to begin with a comma.
constexpr const char* kParcel =
    R"({"parcelId":"a1","label":"Loft","price":500,"doorPosition":[1,2.5,3],)"
    R"("centerPosition":[0,0,0],"revision":1,"isPrimary":false%s})";

// Builds a good document with the optional keys primaryParcelId and owner left out. The first two
// arguments are added as further keys in the view and the parcel; the third replaces the whole
// receipt value.
std::string view_text(
    const std::string& extra_view = "", const std::string& parcel_extra = "",
    const std::string& receipt =
        R"({"transactionId":"t1","parcelId":"a1","amount":-5,"replayed":false})") {
    std::string p = kParcel;
    p.replace(p.find("%s"), 2, parcel_extra);
    return R"({"worldId":"w1","balance":100,"walletRevision":2,"available":[)" + p +
           R"(],"owned":[],"receipt":)" + receipt + R"(,"notice":"hi")" + extra_view + "}";
}

TEST(HomesReader, ReadsAGoodViewWithOptionalKeysAbsentOrNull) {
    auto v = read_view(view_text());
    ASSERT_TRUE(v.has_value()) << v.error().text();
    EXPECT_EQ(v->world_id, "w1");
    EXPECT_EQ(v->balance, 100);
    EXPECT_EQ(v->wallet_revision, 2u);
    ASSERT_EQ(v->available.size(), 1u);
    EXPECT_EQ(v->available[0].door_position, (std::array<float, 3>{1.0f, 2.5f, 3.0f}));
    EXPECT_FALSE(v->available[0].owner);
    EXPECT_FALSE(v->primary_parcel_id);
    ASSERT_TRUE(v->receipt);
    EXPECT_EQ(v->receipt->amount, -5);
    EXPECT_TRUE(v->validate());

    // null for an optional key reads the same as leaving the key out, and a null receipt means
    // there is none.
    auto with_nulls =
        read_view(view_text(R"(,"primaryParcelId":null)", R"(,"owner":null)", "null"));
    ASSERT_TRUE(with_nulls.has_value()) << with_nulls.error().text();
    EXPECT_FALSE(with_nulls->available[0].owner);
    EXPECT_FALSE(with_nulls->receipt);
    // Whitespace after the document is accepted; any other trailing text is refused in the next
    // test.
    EXPECT_TRUE(read_view(view_text() + " \t\r\n").has_value());
}

TEST(HomesReader, RefusesWhatIsNotExactlyTheContract) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Each replaced length is that of the text searched for, so the rest of the document stays
    // well formed and the one change decides the result.
    std::string no_notice = view_text();
    no_notice.replace(no_notice.find(R"(,"notice":"hi")"), 14, "");
    std::string two_numbers = view_text();
    two_numbers.replace(two_numbers.find("[1,2.5,3]"), 9, "[1,2.5]");
    std::string four_numbers = view_text();
    four_numbers.replace(four_numbers.find("[1,2.5,3]"), 9, "[1,2.5,3,4]");
    // 100.0 and 1e2 have whole values, but an integer field takes neither a fraction nor an
    // exponent in its spelling.
    std::string price_fraction = view_text();
    price_fraction.replace(price_fraction.find("\"price\":500"), 11, "\"price\":100.0");
    std::string price_exponent = view_text();
    price_exponent.replace(price_exponent.find("\"price\":500"), 11, "\"price\":1e2");
    std::string overflow = view_text();
    // This is 2^63, one more than a signed 64-bit integer can hold; it has to be refused rather
    // than wrapped or rounded.
    overflow.replace(overflow.find("\"balance\":100"), 13, "\"balance\":9223372036854775808");
    std::string null_world = view_text();
    null_world.replace(null_world.find("\"w1\""), 4, "null");
    // The repeated balance has the same value as the first, so it is the repetition itself that is
    // refused, not a conflict.
    const Case cases[] = {
        {"extra key in the view", view_text(R"(,"extra":1)")},
        {"extra key in a parcel", view_text("", R"(,"extra":1)")},
        {"extra key in the receipt",
         view_text("", "",
                   R"({"transactionId":"t1","parcelId":"a1","amount":-5,"replayed":false,"x":0})")},
        {"no notice", no_notice},
        {"repeated key", view_text(R"(,"balance":100)")},
        {"position of two numbers", two_numbers},
        {"position of four numbers", four_numbers},
        {"price 100.0", price_fraction},
        {"price 1e2", price_exponent},
        {"i64 overflow", overflow},
        {"null for a required text", null_world},
        {"trailing garbage", view_text() + " x"},
        {"two documents", view_text() + view_text()},
        {"not an object", "[]"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(read_view(c.text).has_value()) << c.name;
}

}  // namespace
