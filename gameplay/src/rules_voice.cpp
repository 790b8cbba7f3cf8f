/*
 * Checks the manifests that describe recorded voice clips and builds the sentences those clips
 * must contain. Both public parse functions share one path: a size limit, a strict JSON reading,
 * then a check of each clip against the text the game would speak now. Changing a title, an
 * instruction or an announcer line therefore makes the matching old clip fail. The countdown
 * length is later taken from the accepted clips, and the winner sentence is built separately from
 * a cleaned player name.
 */
#include "kovali/gameplay/rules_voice.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "kovali/text/char_class.hpp"
#include "kovali/text/json_bind.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali_gameplay {

// Clip records refuse unknown keys and need all four fields.
constexpr auto json_record(kovali::json::Tag<RuleClip>) {
    namespace j = kovali::json;
    return j::record<RuleClip>("RuleClip", j::field<&RuleClip::text>("text"),
                               j::field<&RuleClip::duration_ms>("duration_ms"),
                               j::field<&RuleClip::sha256>("sha256"),
                               j::field<&RuleClip::bytes>("bytes"));
}

namespace {

// Clip key and exact sentence. An announcer clip is accepted only if its text equals the line
// here, character for character.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kAnnouncer = {{
    {"attention", "Attention, all players. A new game is about to begin."},
    {"count_5", "Five."},
    {"count_4", "Four."},
    {"count_3", "Three."},
    {"count_2", "Two."},
    {"count_1", "One."},
    {"begin", "Begin."},
    {"ten_seconds", "Ten seconds remaining."},
    {"eliminated", "You have been eliminated."},
    {"ended", "The game has ended."},
    {"winner", "We have a winner."},
    {"no_winner", "There is no winner."},
}};

// What differs between the two manifests in size limit and error messages; the ranges for single
// clips are in parse_with.
struct Limits {
    std::size_t max_text;
    std::string_view too_large;
    std::string_view invalid;
    std::string_view unsupported;
    std::string_view bad_clip;
};

constexpr Limits kRules{RulesManifest::kMaxRulesBytes, "rules manifest too large",
                        "invalid rules manifest", "unsupported rules manifest",
                        "invalid rules clip metadata"};
constexpr Limits kAnnouncerLimits{RulesManifest::kMaxAnnouncerBytes, "announcer manifest too large",
                                  "invalid announcer manifest", "unsupported announcer manifest",
                                  "invalid announcer clip metadata"};

// The search resumes after the inserted text, so a replacement that contains the search text is
// not expanded again. The search text must not be empty, as that matches at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Checks the form only, 64 hex digits in either case; no digest is computed here.
bool is_sha256(std::string_view digest) {
    return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

bool within(std::uint64_t v, std::uint64_t lo, std::uint64_t hi) {
    return v >= lo && v <= hi;
}

// The strict reading shared by both manifests: the top object with its three keys, each clip a
// strict record, no key given twice. Any failure is the caller's "invalid" message.
std::optional<RulesManifest> read_manifest(std::string_view text) {
    namespace j = kovali::json;
    const auto doc = j::parse(text);
    if (!doc)
        return std::nullopt;
    const j::Value root = doc->root();
    if (!root.is_object())
        return std::nullopt;
    RulesManifest m;
    // One flag per key. A repeated key fails its flag test and falls through to the final else, as
    // does a clips value that is not an object.
    bool seen[3] = {false, false, false};
    for (j::Value member : root) {
        const std::string_view key = member.key();
        j::Status status;
        if (key == "schema_version" && !seen[0]) {
            seen[0] = true;
            status = j::Binder<std::uint32_t>::read(member, m.schema_version);
        } else if (key == "model" && !seen[1]) {
            seen[1] = true;
            status = j::Binder<std::string>::read(member, m.model);
        } else if (key == "clips" && !seen[2] && member.is_object()) {
            seen[2] = true;
            for (j::Value clip : member) {
                auto read = j::bind<RuleClip>(clip);
                // An id given twice makes emplace report no insertion, so the manifest is refused
                // instead of silently keeping the first clip.
                if (!read || !m.clips.emplace(std::string(clip.key()), std::move(*read)).second)
                    return std::nullopt;
            }
        } else {
            return std::nullopt;  // unknown, repeated or mistyped
        }
        // The clips branch leaves status at its default, which has to count as success here.
        if (!status)
            return std::nullopt;
    }
    // Catches keys that never appeared; the loop sees only those present.
    if (!seen[0] || !seen[1] || !seen[2])
        return std::nullopt;
    return m;
}

}  // namespace

// This is both the text to speak and the reference that rules clips are compared with, so any
// change in wording or spacing invalidates recorded clips.
std::string spoken_text(Kind kind) {
    const KindSpec& spec = kind.spec();
    std::string text(spec.instructions);
    // Separates a digit glued to the word before it, turning "Press1" into "Press 1". The match is
    // case-sensitive, hence both spellings of press.
    replace_all(text, "using1", "using 1");
    replace_all(text, "symbols1", "symbols 1");
    replace_all(text, "Press1", "Press 1");
    replace_all(text, "press1", "press 1");
    return std::string(spec.title) + ". " + text;
}

std::optional<std::string_view> announcer_text(std::string_view key) {
    for (const auto& [k, line] : kAnnouncer) {
        if (k == key)
            return line;
    }
    return std::nullopt;
}

// Keeps letters, digits and apostrophes, and turns each run of other characters into one space.
// "__Max--7!" becomes "The winner is Max 7." At most 32 characters are kept, counting the spaces,
// and a name without a letter yields nothing.
std::optional<std::string> winner_text(std::string_view name) {
    constexpr std::size_t kMaxChars = 32;
    // Invalid bytes are replaced first, so the loop below walks well-formed UTF-8.
    const std::string valid = kovali::text::decode_lossy(name);
    std::string clean;
    std::size_t chars = 0;
    bool letter = false;
    for (std::size_t at = 0; at < valid.size() && chars < kMaxChars;) {
        const std::size_t start = at;
        // The call moves at past the character, so the bytes from start to at are copied unchanged
        // even when there are several.
        const char32_t c = kovali::text::next_code_point(valid, at);
        const bool alpha = kovali::text::is_alphabetic(c);
        if (alpha || kovali::text::is_numeric(c) || c == U'\'') {
            clean.append(valid, start, at - start);
            letter = letter || alpha;
            // Counts code points, not bytes, so accented or non-Latin names get the same length.
            ++chars;
        } else if (!clean.empty() && clean.back() != ' ') {
            // Leading separators are dropped and repeated ones merged, because a space is added
            // only after a kept character.
            clean.push_back(' ');
            ++chars;
        }
    }
    // Only a separator can be white space here, and it never leads.
    while (!clean.empty() && clean.back() == ' ')
        clean.pop_back();
    // A name such as "123" ends here.
    if (!letter)
        return std::nullopt;
    return "The winner is " + clean + ".";
}

namespace {

std::expected<RulesManifest, std::string> parse_with(std::string_view text, const Limits& limits,
                                                     bool rules) {
    // Tested before parsing, so oversized text costs no parsing work.
    if (text.size() > limits.max_text)
        return std::unexpected(std::string(limits.too_large));
    auto read = read_manifest(text);
    if (!read)
        return std::unexpected(std::string(limits.invalid));
    RulesManifest& m = *read;
    // Only the rules manifest limits the number of clips, to one per catalogue entry.
    if (m.schema_version != 1 || m.model.empty() || m.model.size() > 256 ||
        (rules && m.clips.size() > catalogue().size())) {
        return std::unexpected(std::string(limits.unsupported));
    }
    // One bad clip refuses the whole manifest. A missing clip is no error: nothing here demands
    // that each game or line is present.
    for (const auto& [key, clip] : m.clips) {
        if (rules) {
            const auto kind = Kind::from_id(key);
            if (!kind)
                return std::unexpected("unknown rules game");
            // The range ends are included: half a second to a minute, and 44 bytes to 8 MiB.
            if (clip.text != spoken_text(*kind) || clip.text.size() > 2048 ||
                !within(clip.duration_ms, 500, 60000) || !within(clip.bytes, 44, 8388608) ||
                !is_sha256(clip.sha256)) {
                return std::unexpected(std::string(limits.bad_clip));
            }
        } else {
            const auto line = announcer_text(key);
            // Announcer lines are shorter, so their limits are tighter: 150 ms to 20 s and at most
            // 2 MiB.
            if (!line || clip.text != *line || !within(clip.duration_ms, 150, 20000) ||
                !within(clip.bytes, 44, 2097152) || !is_sha256(clip.sha256)) {
                return std::unexpected(std::string(limits.bad_clip));
            }
        }
    }
    // m is a reference into the optional, so without the move the returned manifest would be a
    // copy.
    return std::move(m);
}

}  // namespace

std::expected<RulesManifest, std::string> RulesManifest::parse(std::string_view text) {
    return parse_with(text, kRules, true);
}

std::expected<RulesManifest, std::string> RulesManifest::parse_announcer(std::string_view text) {
    return parse_with(text, kAnnouncerLimits, false);
}

// Clip length plus 7 s, capped at 61.5 s: a 12000 ms clip gives 19000, a 60000 ms clip gives
// 61500. Without a clip for the game the result is 18 s.
std::uint64_t RulesManifest::countdown_ms(Kind kind) const {
    const auto clip = clips.find(std::string(kind.spec().id));
    if (clip == clips.end())
        return 18000;
    const std::uint64_t d = clip->second.duration_ms;
    // Stops at the largest value instead of wrapping, since a wrapped sum would turn a huge
    // duration into a tiny countdown.
    const std::uint64_t with_intro = d > UINT64_MAX - 7000 ? UINT64_MAX : d + 7000;
    return std::min<std::uint64_t>(with_intro, 61500);
}

}  // namespace kovali_gameplay
