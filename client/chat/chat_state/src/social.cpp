/*
 * Reads JSON messages into the Social types and lays out remembered residents as pages of text.
 * parse_social checks the size, parses, refuses repeated keys and hands the root to the reader for
 * its kind. The field readers are lenient: a missing or wrongly typed field becomes empty text,
 * false or 0. The record readers then decide which gaps drop an entry or the whole message.
 */
#include "kovali/chat/social.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "kovali/chat/chat_log.hpp"
#include "kovali/text/json_document.hpp"

namespace kovali::chat_state {
namespace {

using kovali::json::Kind;
using kovali::json::NumberKind;
using kovali::json::Value;

constexpr std::size_t kMaxResidents = 64;
constexpr std::size_t kMaxMemories = 48;
constexpr std::size_t kMaxVoices = 32;
constexpr std::size_t kPerPage = 3;
// Fewer than kMaxMemories, so a resident may hold memories that the page only counts.
constexpr std::size_t kMemoriesShown = 8;

// True when some object of the tree gives a key twice: such a document is malformed here, not
// read by its first or its last copy.
bool has_repeated_key(Value value) {
    if (value.is_object()) {
        // Each object has its own set, so {"a":{"a":1}} passes while {"a":1,"a":2} is refused.
        // This object's keys are checked first, then the values below it.
        std::unordered_set<std::string_view> keys;
        for (Value member : value) {
            if (!keys.insert(member.key()).second)
                return true;
        }
    }
    if (value.is_object() || value.is_array()) {
        for (Value child : value) {
            if (has_repeated_key(child))
                return true;
        }
    }
    return false;
}

// A member of an object; an empty handle when absent or when `value` is not an object.
Value member(Value value, std::string_view key) {
    // Accepting an empty handle lets lookups be chained: without a "bond" object, each bond number
    // simply reads as 0.
    if (!value || !value.is_object())
        return {};
    return value.find(key);
}

std::string text_field(Value object, std::string_view key, std::size_t limit) {
    Value v = member(object, key);
    if (!v || v.kind() != Kind::string)
        return {};
    return clean(v.string(), limit);
}

bool flag_field(Value object, std::string_view key) {
    Value v = member(object, key);
    return v && v.kind() == Kind::boolean && v.boolean();
}

// Any number, truncated toward zero and held at the 64-bit limits.
std::int64_t bond_field(Value bond, std::string_view key) {
    Value v = member(bond, key);
    if (!v || v.kind() != Kind::number)
        return 0;
    const double d = v.double_value();
    if (std::isnan(d))
        return 0;
    // 2^63 is exact as a double, while the largest 64-bit integer is not. Both ends are tested
    // before the cast, which is undefined for values out of range. Within them 2.9 becomes 2 and
    // -2.9 becomes -2.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (d >= kTwo63)
        return std::numeric_limits<std::int64_t>::max();
    if (d <= -kTwo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

Memory read_memory(Value value) {
    return Memory{text_field(value, "id", 96), text_field(value, "kind", 24),
                  text_field(value, "text", 240)};
}

Remembered read_resident(Value value) {
    Remembered r;
    r.persona = text_field(value, "persona", 160);
    r.name = text_field(value, "name", 48);
    r.summary = text_field(value, "summary", 600);
    const Value bond = member(value, "bond");
    r.familiarity = bond_field(bond, "familiarity");
    r.rapport = bond_field(bond, "rapport");
    r.trust = bond_field(bond, "trust");
    if (Value list = member(value, "memories"); list && list.is_array()) {
        std::size_t taken = 0;
        for (Value element : list) {
            // Counts the elements looked at, not those kept, so entries without text use up the
            // limit as well. The loop ends on the element after the last permitted one.
            if (taken++ == kMaxMemories)
                break;
            Memory m = read_memory(element);
            // Leaving out an entry moves the later ones up. The printed numbers stay right because
            // memories_text and forget_request both count in this shortened list.
            if (!m.text.empty())
                r.memories.push_back(std::move(m));
        }
    }
    return r;
}

std::optional<Social> read_memories(Value root) {
    const Value list = member(root, "residents");
    // An empty array is a valid answer and yields an empty list; only a missing or wrongly typed
    // one is refused.
    if (!list || !list.is_array())
        return std::nullopt;
    Memories memories;
    std::size_t taken = 0;
    for (Value element : list) {
        if (taken++ == kMaxResidents)
            break;
        Remembered r = read_resident(element);
        if (!r.name.empty())
            memories.residents.push_back(std::move(r));
    }
    return memories;
}

std::string forgotten_message(Value root) {
    const std::string name = text_field(root, "name", 48);
    const Value removed = member(root, "removed");
    // Only an explicit false means that nothing was removed; a missing or wrongly typed "removed"
    // goes on to the success messages, where "all" comes before a name.
    if (removed && removed.kind() == Kind::boolean && !removed.boolean())
        return "Nothing to forget.";
    if (flag_field(root, "all"))
        return "Everyone has forgotten what they knew about you.";
    if (!name.empty())
        return name + " has forgotten what they knew about you.";
    return "Forgotten.";
}

std::optional<Social> read_identify(Value root) {
    const Value subject = member(root, "subject");
    // The type is tested before the value is read, and the value must fit 32 bits before the cast
    // below: -1, 1.5 and 4294967296 are all refused. A missing name is accepted and stays empty.
    if (!subject || subject.kind() != Kind::number ||
        subject.number_kind() != NumberKind::unsigned_integer ||
        subject.unsigned_value() > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return Identify{text_field(root, "name", 48),
                    static_cast<std::uint32_t>(subject.unsigned_value())};
}

ServerSettings read_settings(Value root) {
    ServerSettings settings;
    if (Value list = member(root, "voices"); list && list.is_array()) {
        std::size_t taken = 0;
        for (Value element : list) {
            if (taken++ == kMaxVoices)
                break;
            Voice voice{text_field(element, "id", 64), text_field(element, "label", 48)};
            // The id is what a choice of voice refers to, so an entry without one is skipped. A
            // missing label is replaced by the id.
            if (voice.id.empty())
                continue;
            if (voice.label.empty())
                voice.label = voice.id;
            settings.voices.push_back(std::move(voice));
        }
    }
    // Not checked against the list: the current voice may be absent from `voices`, and
    // ServerSettings::label then answers "default".
    settings.voice = text_field(root, "voice", 64);
    settings.stt = flag_field(root, "stt");
    settings.tts = flag_field(root, "tts");
    return settings;
}

}  // namespace

std::optional<Social> parse_social(std::string_view kind, std::string_view json) {
    // Tested first, so an oversized message costs no parsing.
    if (json.size() > kSocialJsonLimit)
        return std::nullopt;
    auto doc = kovali::json::parse(json);
    if (!doc || has_repeated_key(doc->root()))
        return std::nullopt;
    const Value root = doc->root();
    if (kind == "notice" || kind == "voice_error") {
        std::string text = text_field(root, "text", kNoticeLimit);
        if (text.empty())
            return std::nullopt;
        return Notice{std::move(text)};
    }
    if (kind == "forgotten")
        return Forgotten{forgotten_message(root)};
    if (kind == "memories")
        return read_memories(root);
    if (kind == "identify")
        return read_identify(root);
    if (kind == "settings")
        return read_settings(root);
    return std::nullopt;
}

std::string memories_text(std::span<const Remembered> residents, std::size_t page) {
    if (residents.empty()) {
        return "WHAT PEOPLE REMEMBER ABOUT YOU\n\nNobody remembers anything about you yet.\n\n"
               "Esc close";
    }
    // Rounds up: 7 residents give (7 + 2) / 3 = 3 pages. The early return above guarantees at
    // least one page, without which `pages - 1` would wrap around.
    const std::size_t pages = (residents.size() + kPerPage - 1) / kPerPage;
    // `page` counts from 0, and one past the end shows the last page: with 7 residents, page 9
    // becomes 2 and lists only the resident at index 6.
    const std::size_t p = std::min(page, pages - 1);
    std::string out = fmt::format("WHAT PEOPLE REMEMBER ABOUT YOU  ({}/{})\n", p + 1, pages);
    const std::size_t last = std::min(residents.size(), p * kPerPage + kPerPage);
    for (std::size_t i = p * kPerPage; i < last; ++i) {
        const Remembered& r = residents[i];
        out += fmt::format("\n{}  |  familiarity {}  rapport {}  trust {}\n", r.name, r.familiarity,
                           r.rapport, r.trust);
        if (!r.summary.empty())
            out += fmt::format("  {}\n", r.summary);
        const std::size_t shown = std::min(r.memories.size(), kMemoriesShown);
        for (std::size_t k = 0; k < shown; ++k) {
            const Memory& m = r.memories[k];
            // The printed number is the one /forget takes, and forget_request subtracts the 1
            // again.
            out +=
                fmt::format("  {}. [{}] {}\n", k + 1, m.kind.empty() ? "memory" : m.kind, m.text);
        }
        if (r.memories.size() > kMemoriesShown)
            out += fmt::format("  ... and {} more\n", r.memories.size() - kMemoriesShown);
    }
    out +=
        "\nPgUp / PgDn page  |  /forget <name> <number>  |  /forget <name>  |  /forget all  |  "
        "Esc close";
    return out;
}

}  // namespace kovali::chat_state
