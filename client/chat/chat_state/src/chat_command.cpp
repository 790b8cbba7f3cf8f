/*
 * Sorts a typed line into a ChatInput and builds JSON requests for commands and answers. parse
 * only recognizes the command and cleans the argument of /forget; what that argument means is
 * settled by forget_request, which needs the list of residents to tell a name from a name with a
 * memory number.
 */
#include "kovali/chat/chat_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "chars.hpp"
#include "json_text.hpp"
#include "kovali/chat/chat_log.hpp"
#include "kovali/text/chars.hpp"

namespace kovali::chat_state {
namespace {

constexpr std::size_t kForgetLimit = 80;

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters fold; other characters must match byte for byte, so "É" and "é" differ.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, ascii_lower, ascii_lower);
}

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), ascii_lower);
    return out;
}

bool matches(const Remembered& resident, std::string_view name) {
    return equal_ignoring_ascii_case(text::trim(resident.name), text::trim(name));
}

// The result points into the caller's span and lives no longer than that storage. Among equal
// names the first one wins.
const Remembered* find_resident(std::span<const Remembered> residents, std::string_view name) {
    auto found =
        std::ranges::find_if(residents, [&](const Remembered& r) { return matches(r, name); });
    return found == residents.end() ? nullptr : &*found;
}

// Digits with at most one leading "+", within 64 bits.
std::optional<std::uint64_t> memory_number(std::string_view text) {
    // from_chars takes no plus sign, so one is removed by hand; a second one fails the digit test
    // below, and a lone "+" leaves nothing to read.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Digits alone can still overflow: 18446744073709551616 is one too large and gives no number.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

nlohmann::json forget_by_name(std::string_view name) {
    return nlohmann::json{{"action", "forget"}, {"name", json_text(name)}};
}

}  // namespace

ChatInput parse(std::string_view line) {
    const std::string_view trimmed = text::trim(line);
    if (!trimmed.starts_with('/'))
        return input::Say{std::string(trimmed)};
    if (trimmed == "/")
        return input::Help{std::string(kCommandHelp)};
    const std::string_view rest = trimmed.substr(1);
    const chars::Span space = chars::first_space(rest);
    // Without white space `begin` is npos and substr takes the whole rest. For "/ forget" the
    // space comes first, so the command is empty and the line ends up as Help.
    const std::string command = ascii_lowercase(rest.substr(0, space.begin));
    const std::string_view argument =
        space.found() ? text::trim(rest.substr(space.end)) : std::string_view{};
    if (command == "memories")
        return input::Request{memories_request()};
    if (command == "unstuck")
        return input::Unstuck{};
    // A bare "/forget" falls through to the help text, so it can't be taken for a wish to forget
    // everyone.
    if (command == "forget" && !argument.empty())
        return input::Forget{clean(argument, kForgetLimit)};
    return input::Help{std::string(kCommandHelp)};
}

nlohmann::json memories_request() {
    return nlohmann::json{{"action", "memories"}};
}

std::expected<nlohmann::json, std::string> forget_request(std::string_view argument,
                                                          std::span<const Remembered> residents) {
    const std::string_view wanted = text::trim(argument);
    if (equal_ignoring_ascii_case(wanted, "all"))
        return nlohmann::json{{"action", "forget"}, {"all", true}};
    // The whole text is tried as a name before a number is split off. A resident called "Unit 7"
    // is thus forgotten by name, not read as memory 7 of "Unit".
    if (wanted.empty() || find_resident(residents, wanted))
        return forget_by_name(wanted);
    const chars::Span space = chars::last_space(wanted);
    if (!space.found())
        return forget_by_name(wanted);
    const std::optional<std::uint64_t> number = memory_number(wanted.substr(space.end));
    if (!number)
        return forget_by_name(wanted);
    if (residents.empty())
        return std::unexpected("Type /memories first, then /forget <name> <number> from that list");
    const Remembered* resident = find_resident(residents, wanted.substr(0, space.begin));
    // If no resident has the name in front of the number, the number is taken as part of the name
    // and the full text is sent.
    if (!resident)
        return forget_by_name(wanted);
    // Numbers start at 1 as in memories_text. Zero must be refused before the subtraction below,
    // which would wrap around.
    if (*number < 1 || *number > resident->memories.size())
        return std::unexpected("There is no memory with that number");
    return nlohmann::json{{"action", "forget"},
                          {"memory", json_text(resident->memories[*number - 1].id)},
                          {"persona", json_text(resident->persona)}};
}

nlohmann::json identify_answer(std::uint32_t subject, std::string_view guess) {
    return nlohmann::json{
        {"action", "identify"}, {"guess", json_text(guess)}, {"subject", subject}};
}

std::string request_id(std::string_view prefix, std::uint64_t millis, std::uint64_t counter) {
    return fmt::format("{}-{}-{}", prefix, millis, counter);
}

}  // namespace kovali::chat_state
