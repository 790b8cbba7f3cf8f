/*
 * Carries a crash from the stopped game to whoever reads the report, and prepares the console
 * output that goes with it. A report is built with its details cut to size, written as JSON if no
 * earlier one exists, and read back under strict rules that refuse anything unexpected. One table
 * links each error kind to its name in the file and its texts. Separate passes over the console
 * text correct the kind after a lost graphics device and blank out secrets, while a byte ring
 * keeps the latest output within a fixed size.
 */
#include "kovali/app/crash_report.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "kovali/platform/private_file.hpp"
#include "kovali/text/json_document.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali {
namespace {

struct KindTexts {
    std::string_view name;
    std::string_view code;
    std::string_view summary;
    std::string_view advice;
};

constexpr std::string_view relaunch_advice =
    "Relaunch the client. If this repeats, send the saved report and client.log for "
    "investigation.";
constexpr std::string_view driver_advice =
    "Close other GPU workloads and relaunch. If this repeats, check the graphics driver and "
    "send the saved report for investigation.";

// The order must match ErrorKind, because texts() uses the kind as an index and read_report()
// turns a position back into a kind. The first column is the file format: renaming an entry makes
// reports already saved under the old name unreadable.
constexpr std::array<KindTexts, 6> kinds = {{
    {"GpuOutOfMemory", "GPU_OUT_OF_MEMORY", "The graphics card could not allocate enough memory.",
     "Free GPU memory by closing other GPU workloads, then relaunch. You can also try "
     "--render-quality low. TTS being offline does not cause this error."},
    {"Validation", "RENDER_VALIDATION_ERROR",
     "The renderer rejected an invalid graphics operation.", relaunch_advice},
    {"DeviceLost", "GPU_DEVICE_LOST", "The graphics device stopped responding or was disconnected.",
     driver_advice},
    {"Internal", "RENDER_INTERNAL_ERROR", "The graphics driver reported an internal error.",
     driver_advice},
    {"Panic", "GAME_PANIC", "The game encountered an unexpected software error.", relaunch_advice},
    {"UnexpectedExit", "GAME_PROCESS_EXITED", "The game process stopped unexpectedly.",
     relaunch_advice},
}};

const KindTexts& texts(ErrorKind kind) {
    return kinds[static_cast<std::size_t>(kind)];
}

// Calls visit(line) for each LF-terminated line; a CR before the LF is not part of the line.
// Stops when visit returns true.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
    // A last line without LF is visited too, while an LF at the very end adds no empty line after
    // it: "a\nb" gives a and b, "a\n" gives only a.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The CR is dropped only when an LF really followed, so one at the end of unfinished text
        // stays part of the line.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (visit(line))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// Removes ESC "[" digits/";" "m" sequences; nothing when ESC is used any other way.
std::optional<std::string> strip_colour_codes(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\x1b') {
            out += line[i];
            continue;
        }
        // One unexpected escape rejects the whole line, so the caller never matches against
        // half-cleaned text.
        if (i + 1 >= line.size() || line[i + 1] != '[')
            return std::nullopt;
        std::size_t j = i + 2;
        while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';'))
            ++j;
        if (j >= line.size() || line[j] != 'm')
            return std::nullopt;
        // Moves to the closing "m", which the loop's own step then passes. "ESC[31mERROR" becomes
        // "ERROR", and a bare "ESC[m" is removed as well.
        i = j;
    }
    return out;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The words are views into the given text, which must outlive them. Runs of whitespace, also at
// either end, produce no empty words.
std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool is_time_stamp(std::string_view word) {
    // Twenty bytes is the length of a stamp in whole seconds such as "2000-01-01T00:00:00Z";
    // fractions make it longer. The length is tested first, which keeps the fixed positions after
    // it in range.
    if (word.size() < 20 || word[4] != '-' || word[7] != '-' || word[10] != 'T' ||
        word.back() != 'Z') {
        return false;
    }
    // Only the shape is checked, not the values, so a month of 99 would pass.
    for (char c : word) {
        const bool allowed =
            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == 'T' || c == 'Z';
        if (!allowed)
            return false;
    }
    return true;
}

// Takes what stands before the log target: "ERROR" alone or a time stamp and then "ERROR". A line
// of another level, or one that quotes the target further inside its message, has other words
// there and does not count.
bool is_error_prefix(std::string_view prefix) {
    const auto words = split_whitespace(prefix);
    if (words.size() == 1)
        return words[0] == "ERROR";
    return words.size() == 2 && words[1] == "ERROR" && is_time_stamp(words[0]);
}

// Changes ASCII letters only and keeps the length, so a position found in the lowered copy is
// valid in the original text.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool is_word_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Half-open: begin is the first byte to hide and end is the one after the last.
struct Range {
    std::size_t begin;
    std::size_t end;
};

// The device-link status line shows the link and its code to the player only; its value runs
// to the end of the line.
constexpr std::string_view device_link_key = "connect your account";

// Entries must be lower case, as they are searched for in a lowered copy. Longer names need their
// own entry: in "session_token=a" the key "session" is followed by an underscore and not by a
// separator, so it finds nothing.
constexpr std::array<std::string_view, 14> secret_keys = {
    "session",
    "session_token",
    "access_code",
    "accesscode",
    "access_token",
    "authorization",
    "token",
    "password",
    "gameaccess",
    "sessiontoken",
    "user_code",
    "device_code",
    "verification_uri_complete",
    device_link_key,
};

// The key starting at `at` counts when the byte before it is no identifier byte. A "token"
// also counts as the end of a longer key: "refresh_token", "resume_token", "sessionToken".
bool key_starts_here(std::string_view original, std::string_view key, std::size_t at) {
    if (at == 0 || !is_word_byte(original[at - 1]))
        return true;
    if (key != "token")
        return false;
    // The original text is needed here because the lowered copy no longer shows the capital T that
    // marks the start of a new word.
    return original[at - 1] == '_' || original[at] == 'T';
}

// Accepts a key, its closing quote if it has one, a colon or equals sign with optional whitespace
// around it, and then the value. Both "token=abc" and "\"token\": \"abc\"" record just the range
// of abc. Ranges of different keys may overlap, which redact() sorts out.
void find_key_values(std::string_view original, std::string_view lower, std::string_view key,
                     std::vector<Range>& ranges) {
    std::size_t from = 0;
    while (true) {
        const std::size_t at = lower.find(key, from);
        if (at == std::string_view::npos)
            return;
        // The search resumes right after the key, not after its value, so a key inside another's
        // value is still found.
        from = at + key.size();
        if (!key_starts_here(original, key, at))
            continue;
        std::size_t p = at + key.size();
        if (p < lower.size() && (lower[p] == '"' || lower[p] == '\''))
            ++p;
        // Line breaks count as whitespace here, so a value that starts on the line after its key
        // is found too.
        while (p < lower.size() && is_space(lower[p]))
            ++p;
        if (p >= lower.size() || (lower[p] != ':' && lower[p] != '='))
            continue;
        ++p;
        while (p < lower.size() && is_space(lower[p]))
            ++p;
        if (p >= lower.size())
            continue;
        const bool quoted = lower[p] == '"' || lower[p] == '\'';
        if (quoted)
            ++p;
        const std::size_t start = p;
        while (p < lower.size()) {
            const char c = lower[p];
            // A quote or a line break ends every value, quoted or not.
            if (c == '\n' || c == '\r' || c == '"' || c == '\'')
                break;
            if (!quoted && key != device_link_key) {
                // An unquoted value also stops at the separators of URLs, lists and JSON: of
                // "token=abc&x=1" only abc is taken. The device-link line is exempt and runs on.
                if (c == '&' || c == ',' || c == ';' || c == ']' || c == '}')
                    break;
                // An authorization value holds a scheme and a credential with a space between
                // them, so stopping at the space would leave the credential readable.
                if (key != "authorization" && (c == ' ' || c == '\t' || c == '\f'))
                    break;
            }
            ++p;
        }
        // An empty value gives no range, so no marker appears where nothing was hidden.
        if (p > start)
            ranges.push_back({start, p});
    }
}

// The needle must not be empty: an empty one matches at every position and the loop would not end.
void replace_all(std::string& text, std::string_view needle, std::string_view replacement) {
    std::size_t from = 0;
    while ((from = text.find(needle, from)) != std::string::npos) {
        text.replace(from, needle.size(), replacement);
        // Continues after the inserted text, so a needle that occurs in the replacement itself is
        // not replaced again and again.
        from += replacement.size();
    }
}

}  // namespace

std::string_view file_name(ErrorKind kind) {
    return texts(kind).name;
}
std::string_view console_code(ErrorKind kind) {
    return texts(kind).code;
}
std::string_view summary(ErrorKind kind) {
    return texts(kind).summary;
}
std::string_view advice(ErrorKind kind) {
    return texts(kind).advice;
}

CrashReport CrashReport::make(ErrorKind kind, std::string_view details) {
    CrashReport report;
    report.kind = kind;
    // Rounds the cut down so that no character is split: when a two-byte character would straddle
    // the limit, 4095 bytes remain. A split character would later make to_json() fail.
    report.details =
        std::string(details.substr(0, text::floor_char_boundary(details, max_details_bytes)));
    return report;
}

std::expected<std::string, std::string> CrashReport::to_json() const {
    nlohmann::ordered_json object;
    object["schema_version"] = schema_version;
    object["kind"] = std::string(file_name(kind));
    object["details"] = details;
    // The library throws when it has to write a string that is not valid UTF-8; the exception
    // becomes an error value here, so callers need no handler.
    try {
        return object.dump();
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

std::optional<CrashReport> read_report(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than allowed is enough to tell that a file is too large without reading all of
    // it.
    std::string bytes(max_report_file_bytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Reading a shorter file sets the end and fail flags in the normal course, so only the bad
    // flag counts as an error, and the number of bytes read gives the real length.
    if (in.bad())
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > max_report_file_bytes)
        return std::nullopt;

    const auto document = json::parse(bytes);
    if (!document || !document->root().is_object())
        return std::nullopt;
    std::optional<std::uint64_t> version;
    std::optional<ErrorKind> kind;
    std::optional<std::string> details;
    // Each member must be one of the three, have the right type and occur for the first time. A
    // repeated or unknown key ends in the last branch and refuses the whole file.
    for (const json::Value member : document->root()) {
        const std::string_view key = member.key();
        if (key == "schema_version" && !version && member.kind() == json::Kind::number &&
            member.number_kind() == json::NumberKind::unsigned_integer &&
            member.unsigned_value() <= UINT32_MAX) {
            version = member.unsigned_value();
        } else if (key == "kind" && !kind && member.kind() == json::Kind::string) {
            const auto found = std::find_if(kinds.begin(), kinds.end(), [&](const KindTexts& k) {
                return k.name == member.string();
            });
            if (found == kinds.end())
                return std::nullopt;
            kind = static_cast<ErrorKind>(std::distance(kinds.begin(), found));
        } else if (key == "details" && !details && member.kind() == json::Kind::string) {
            details = std::string(member.string());
        } else {
            return std::nullopt;
        }
    }
    // An absent version also compares unequal to 1, so this covers both the missing and the wrong
    // one.
    if (version != 1u || !kind || !details || details->size() > max_details_bytes) {
        return std::nullopt;
    }
    return CrashReport{1, *kind, std::move(*details)};
}

std::expected<bool, std::error_code> record_first(const std::filesystem::path& path,
                                                  const CrashReport& report) {
    const auto json = report.to_json();
    // The conversion runs before the file is touched, so details that cannot be written leave no
    // empty report behind to block a later one.
    if (!json)
        return std::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
    return platform::write_new_file(path, *json);
}

CrashReport reconcile_renderer_failure(CrashReport report, std::string_view console) {
    // The other kinds already name a specific graphics error, which the console must not override.
    if (report.kind != ErrorKind::Panic && report.kind != ErrorKind::UnexpectedExit) {
        return report;
    }
    const std::string marker = std::string(render_error_log_target) + ": ";
    // The visitor returns false to go on to the next line and true once a caught error has settled
    // the matter.
    for_each_line(console, [&](std::string_view raw) {
        const auto line = strip_colour_codes(raw);
        if (!line)
            return false;
        const std::size_t at = line->find(marker);
        if (at == std::string::npos)
            return false;
        if (!is_error_prefix(std::string_view(*line).substr(0, at)))
            return false;
        const std::string_view message = std::string_view(*line).substr(at + marker.size());
        constexpr std::string_view lost = "Caught DeviceLost error: ";
        if (message.starts_with(lost)) {
            const std::string_view reason = message.substr(lost.size());
            // The word must be whole: "Unknown" and "Unknown reason" count, "Unknowns" does not.
            // With any other reason the kind stays as it was.
            if (reason == "Unknown" || reason.starts_with("Unknown ")) {
                report.kind = ErrorKind::DeviceLost;
            }
            // The first caught error decides. After a different device loss, or after a rendering
            // error, later lines are not looked at.
            return true;
        }
        return message.starts_with("Caught rendering error: ");
    });
    return report;
}

std::string redact(std::string_view text, std::span<const std::string> secrets) {
    std::string lower(text);
    for (char& c : lower)
        c = ascii_lower(c);
    std::vector<Range> ranges;
    for (std::string_view key : secret_keys)
        find_key_values(text, lower, key, ranges);
    // Sorting by begin lets one pass join the overlaps, since a range can then only touch the last
    // merged one.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    std::vector<Range> merged;
    for (const Range& range : ranges) {
        // Ranges that merely meet are joined as well: 5 to 9 and 7 to 12 become 5 to 12 and get a
        // single marker.
        if (!merged.empty() && range.begin <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, range.end);
        } else {
            merged.push_back(range);
        }
    }
    std::string out(text);
    // Works from the back, because a marker rarely has the length of the value it replaces and
    // would shift every position after it.
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        out.replace(it->begin, it->end - it->begin, "[REDACTED]");
    }
    for (const std::string& secret : secrets) {
        // Skipping empty secrets keeps the precondition of replace_all().
        if (!secret.empty())
            replace_all(out, secret, "[REDACTED]");
    }
    return out;
}

std::string_view bounded_tail(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    // Rounds the start up, so the result may be a few bytes shorter than the limit but is never
    // longer.
    return text.substr(text::ceil_char_boundary(text, text.size() - limit));
}

void RingLog::push(std::span<const std::uint8_t> bytes) {
    // Input that fills the ring replaces everything: with a capacity of 4, "abcdef" leaves "cdef".
    // This also means that the code below handles only input smaller than the capacity.
    if (bytes.size() >= capacity_) {
        bytes_.assign(bytes.end() - static_cast<std::ptrdiff_t>(capacity_), bytes.end());
        return;
    }
    // Holds the total size after the push, not the surplus. With a capacity of 4, 3 bytes held and
    // 2 arriving, it is 5, and 1 old byte is dropped.
    const std::size_t excess = bytes_.size() + bytes.size();
    if (excess > capacity_) {
        bytes_.erase(bytes_.begin(),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(excess - capacity_));
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void RingLog::push(std::string_view text) {
    push(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string RingLog::text() const {
    // Old bytes are dropped without regard to characters, so the ring may begin in the middle of
    // one. That is why decoding waits until the text is asked for.
    const std::string raw(bytes_.begin(), bytes_.end());
    const std::string decoded = text::decode_lossy(raw);
    // U+FFFD takes three bytes in UTF-8 and can stand for a single bad one, so the decoded text
    // may exceed the capacity and is cut once more.
    return std::string(bounded_tail(decoded, capacity_));
}

}  // namespace kovali
