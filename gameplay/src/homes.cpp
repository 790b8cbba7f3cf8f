/*
 * Reads the homes view from JSON, writes a homes action as JSON, and checks both against fixed
 * limits. Reading goes through the strict binder and the json_record descriptions, while writing
 * builds the text by hand with append_string. The validate methods test what the field types
 * cannot express, such as one parcel appearing in two lists. write_action does not call validate,
 * so a caller who wants the rules applied has to do that first.
 */
#include "kovali/gameplay/homes.hpp"

#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "kovali/text/json_bind.hpp"

namespace kovali_gameplay::homes {

namespace {

// Tighter than the 128 bytes that valid_id allows for other ids.
constexpr std::size_t kMaxRequestId = 96;
constexpr std::int64_t kMaxBalance = 1'000'000'000'000;
constexpr std::size_t kMaxParcels = 128;
constexpr std::size_t kMaxNotice = 1024;
constexpr std::int64_t kMaxPrice = 1'000'000;
constexpr float kMaxCoordinate = 1'000'000.0f;

bool id_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == ':' || c == '_';
}

bool coordinates_ok(const std::array<float, 3>& p) {
    for (float v : p) {
        // The finite test is needed for NaN, which compares false with the limit and would
        // otherwise pass.
        if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate)
            return false;
    }
    return true;
}

// Checks one parcel and records its id in seen. The set holds views into the parcels' own strings,
// so the parcels must outlive it and stay unchanged meanwhile.
bool parcel_ok(const HomeProperty& p, bool owned, std::unordered_set<std::string_view>& seen) {
    if (!valid_id(p.parcel_id) || !seen.insert(p.parcel_id).second)
        return false;
    if (p.label.empty() || p.label.size() > 128)
        return false;
    if (p.price < 1 || p.price > kMaxPrice || p.revision < 1)
        return false;
    if (p.owner && !valid_id(*p.owner))
        return false;
    // An owner is present exactly when the parcel is in the owned list, and a parcel that is still
    // available cannot be primary.
    if (p.owner.has_value() != owned || (!owned && p.is_primary))
        return false;
    return coordinates_ok(p.door_position) && coordinates_ok(p.center_position);
}

void append_string(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        // Where char is signed, the bytes of UTF-8 text above 0x7f would be negative and fall
        // under the control character test below; unsigned, they are copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20)
                    out += fmt::format("\\u{:04x}", c);
                else
                    out += ch;
        }
    }
    out += '"';
}

}  // namespace

// Readers of the contract's records for the strict binder: unknown keys are refused.
constexpr auto json_record(kovali::json::Tag<HomeProperty>) {
    namespace j = kovali::json;
    // The quoted names are the keys in the JSON text and differ from the member names, so renaming
    // a member leaves the format alone.
    return j::record<HomeProperty>(
        "HomeProperty", j::field<&HomeProperty::parcel_id>("parcelId"),
        j::field<&HomeProperty::label>("label"), j::field<&HomeProperty::price>("price"),
        j::field<&HomeProperty::door_position>("doorPosition"),
        j::field<&HomeProperty::center_position>("centerPosition"),
        j::field<&HomeProperty::owner>("owner"), j::field<&HomeProperty::revision>("revision"),
        j::field<&HomeProperty::is_primary>("isPrimary"));
}

constexpr auto json_record(kovali::json::Tag<HomeReceipt>) {
    namespace j = kovali::json;
    return j::record<HomeReceipt>(
        "HomeReceipt", j::field<&HomeReceipt::transaction_id>("transactionId"),
        j::field<&HomeReceipt::parcel_id>("parcelId"), j::field<&HomeReceipt::amount>("amount"),
        j::field<&HomeReceipt::replayed>("replayed"));
}

constexpr auto json_record(kovali::json::Tag<HomeView>) {
    namespace j = kovali::json;
    return j::record<HomeView>(
        "HomeView", j::field<&HomeView::world_id>("worldId"),
        j::field<&HomeView::balance>("balance"),
        j::field<&HomeView::wallet_revision>("walletRevision"),
        j::field<&HomeView::available>("available"), j::field<&HomeView::owned>("owned"),
        j::field<&HomeView::primary_parcel_id>("primaryParcelId"),
        j::field<&HomeView::receipt>("receipt"), j::field<&HomeView::notice>("notice"));
}

// Accepts 1 to 128 bytes of ASCII letters, digits and the four marks of id_byte. Such text needs
// no escaping in JSON.
bool valid_id(std::string_view text) {
    if (text.empty() || text.size() > 128)
        return false;
    for (char c : text) {
        if (!id_byte(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// These words go into the JSON text; setPrimary and return are spelled differently from their
// enumerators.
std::string_view action_text(HomeActionKind kind) {
    switch (kind) {
        case HomeActionKind::list:
            return "list";
        case HomeActionKind::buy:
            return "buy";
        case HomeActionKind::set_primary:
            return "setPrimary";
        case HomeActionKind::return_home:
            return "return";
    }
    // Reached only by a value outside the enumerators.
    return "list";
}

bool HomeAction::validate() const {
    if (!valid_id(request_id) || request_id.size() > kMaxRequestId)
        return false;
    if (parcel_id && !valid_id(*parcel_id))
        return false;
    // Listing must not name a parcel, buying and setting the primary must, and returning home may
    // do either.
    switch (action) {
        case HomeActionKind::list:
            return !parcel_id;
        case HomeActionKind::buy:
        case HomeActionKind::set_primary:
            return parcel_id.has_value();
        case HomeActionKind::return_home:
            return true;
    }
    return false;
}

bool HomeView::validate() const {
    if (!valid_id(world_id) || balance < 0 || balance > kMaxBalance)
        return false;
    if (available.size() > kMaxParcels || owned.size() > kMaxParcels || notice.size() > kMaxNotice)
        return false;
    // One set serves both lists, so an id may not repeat within a list or appear in both.
    std::unordered_set<std::string_view> seen;
    seen.reserve(available.size() + owned.size());
    for (const HomeProperty& p : available) {
        if (!parcel_ok(p, false, seen))
            return false;
    }
    const HomeProperty* primary = nullptr;
    for (const HomeProperty& p : owned) {
        if (!parcel_ok(p, true, seen))
            return false;
        if (p.is_primary) {
            // A second primary parcel makes the whole view invalid.
            if (primary)
                return false;
            primary = &p;
        }
    }
    // The flag and the id must tell the same story. With a primary parcel, an absent id counts as
    // unequal and fails; without one, any id at all fails.
    if (primary ? primary_parcel_id != primary->parcel_id : primary_parcel_id.has_value())
        return false;
    if (receipt) {
        if (!valid_id(receipt->transaction_id) || !valid_id(receipt->parcel_id))
            return false;
        // A receipt's amount is a debit, so it is negative: a price of 500 appears as -500, and
        // zero is refused.
        if (receipt->amount < -kMaxPrice || receipt->amount > -1)
            return false;
    }
    return true;
}

std::string write_action(const HomeAction& action) {
    std::string out = "{\"requestId\":";
    append_string(out, action.request_id);
    out += ",\"action\":";
    append_string(out, action_text(action.action));
    // The key is written even without a parcel, with null as its value.
    out += ",\"parcelId\":";
    if (action.parcel_id)
        append_string(out, *action.parcel_id);
    else
        out += "null";
    // In the format string the doubled brace stands for one closing brace, so revision 7 ends the
    // text with 7}.
    out += fmt::format(",\"expectedWalletRevision\":{}}}", action.expected_wallet_revision);
    return out;
}

// Passes on the binder's result as it is; the rules of HomeView::validate are not called here.
std::expected<HomeView, kovali::json::Error> read_view(std::string_view text) {
    return kovali::json::read<HomeView>(text);
}

}  // namespace kovali_gameplay::homes
