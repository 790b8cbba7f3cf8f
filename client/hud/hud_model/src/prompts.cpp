/*
 * Builds the list of key chips from one frame's facts and keeps nothing between calls.
 * interaction_prompts lets surroundings() fill the list, which itself starts from prompts(), and
 * then adds the mouse pointer and first-minute chips. Each step edits the same list: some push to
 * the front, some cut it to make room, and some add only when a slot is free. The order of the
 * steps therefore decides which chips survive the limit of three.
 */
#include "kovali/hud/prompts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kovali/text/char_class.hpp"
#include "kovali/text/chars.hpp"
#include "kovali/text/utf8.hpp"

namespace hud_model {

namespace {

constexpr std::size_t max_key_chars = 5;
constexpr double onboarding_seconds = 60.0;
constexpr float site_reach = 9.0F;

bool has_lowercase(std::string_view word) {
    // The loop has no step of its own; next_code_point moves `at` on.
    for (std::size_t at = 0; at < word.size();)
        if (kovali::text::is_lowercase(kovali::text::next_code_point(word, at)))
            return true;
    return false;
}

void cut(std::vector<Prompt>& list, std::size_t size) {
    // erase and not resize, since resize would need a Prompt that can be built without arguments.
    if (list.size() > size)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(size), list.end());
}

// The new chip becomes the leftmost, and a full list loses its rightmost: [A, B, C] with N becomes
// [N, A, B].
void put_first(std::vector<Prompt>& list, Prompt prompt) {
    list.insert(list.begin(), std::move(prompt));
    cut(list, max_prompts);
}

// The text up to the first space, or all of it.
std::string_view first_word(std::string_view text, char space) {
    return text.substr(0, text.find(space));
}

// The first word split off at any Unicode white space.
std::string_view first_word(std::string_view text) {
    // Leading space goes first, or the loop would stop at once and return an empty word.
    const std::string_view trimmed = kovali::text::trim_start(text);
    for (std::size_t at = 0; at < trimmed.size();) {
        // Remembered because `at` already lies past the white space when it is recognised.
        const std::size_t start = at;
        if (kovali::text::is_whitespace(kovali::text::next_code_point(trimmed, at)))
            return trimmed.substr(0, start);
    }
    return trimmed;
}

bool is_resident(std::uint32_t id) {
    return id >= resident_first && id <= resident_last;
}

// Steps that read the player's surroundings; the mouse pointer and first-minute chips follow.
void surroundings(const Surroundings& around, std::vector<Prompt>& list) {
    const bool busy = around.conversation_busy;
    const bool panel = around.panel_open;
    const bool driving = around.driving;
    // Driving wins over a car in reach. The empty hint makes no chip.
    const char* hint = driving ? "V leave the car" : around.car_in_reach ? "V get in the car" : "";
    std::optional<std::string_view> talk;
    if (around.nearby)
        talk = around.nearby->name;
    list = prompts(hint, driving, talk, busy, panel);

    // Kept outside the block below because the site, shop, hack and robbery chips further down
    // also give way to a ride or an open picker.
    const bool air_busy = around.air && (around.air->aboard || around.air->picker_open);
    if (around.air && !busy && !panel) {
        const Surroundings::Air& air = *around.air;
        if (air.aboard) {
            // Aboard, the car and talk chips go as well, leaving the skip chip or nothing.
            list.clear();
            if (air.can_skip)
                list.emplace_back("V", "Skip to the landing");
        } else if (air.ready && !air.picker_open && !driving) {
            // Takes out the car's V chip, so that beside a ready taxi V offers boarding instead of
            // the car.
            std::erase_if(list, [](const Prompt& p) { return p.key == "V"; });
            put_first(list, Prompt("V", "Board the air taxi"));
        }
    }

    if (!busy) {
        if (!panel && !air_busy && !driving) {
            // At most one chip comes from this chain: the terminal wins over the nearest site, and
            // the site over the shop offer.
            if (around.terminal) {
                const Surroundings::Terminal& site = *around.terminal;
                // While the site resets the chip has no key, as there is nothing to press yet.
                put_first(list, site.ready_in_s != 0
                                    ? Prompt("", fmt::format("{} is resetting: {} s", site.title,
                                                             site.ready_in_s))
                                    : Prompt("V", fmt::format("Start mission: {}", site.title)));
            } else if (around.nearest_site && !around.mission_running &&
                       (around.nearest_site->door_distance < site_reach ||
                        around.nearest_site->terminal_distance < site_reach)) {
                put_first(list, Prompt("", fmt::format("{}: go to the glowing post at the back "
                                                       "of the shop",
                                                       around.nearest_site->title)));
            } else if (around.offer) {
                put_first(list,
                          Prompt("V", fmt::format("Buy {} for {} credits: {}", around.offer->title,
                                                  around.offer->price, around.offer->description)));
            }
            // The Y chip joins at the end and only when a slot is free, so it pushes nothing out.
            // During a mission it is offered only if that mission is in the city.
            if (list.size() <= 2 && (!around.mission_running || around.mission_in_city) &&
                around.nearby && !is_resident(around.nearby->id)) {
                const std::string_view short_name = first_word(around.nearby->name, ' ');
                const bool in_crew =
                    std::ranges::find(around.crew, around.nearby->id) != around.crew.end();
                list.emplace_back("Y", in_crew ? fmt::format("Ask {} to head off", short_name)
                                               : fmt::format("Ask {} along", short_name));
            }
        }
        if (around.hack && !panel && !driving && !air_busy) {
            // Unlike the Y chip, this one is sure of a place: [V, Enter, Y] becomes [V, Enter, X].
            cut(list, 2);
            list.emplace_back("X", *around.hack);
        }
    }

    if (around.rob) {
        // The grapple chip waits with the robbery while the player is held.
        if (busy || panel)
            return;
        if (!air_busy && !driving) {
            // Coming after the hack, the robbery takes the third slot from whatever holds it, the
            // hack chip included.
            cut(list, 2);
            list.emplace_back("V", fmt::format("Rob {}", first_word(*around.rob)));
        }
    }
    // Grapple comes last and only fills a free slot.
    if (around.grapple_ready && !busy && !panel && list.size() <= 2)
        list.emplace_back("G", "Grapple");
}

}  // namespace

std::optional<Prompt> prompt_from_hint(std::string_view hint) {
    const std::string_view trimmed = kovali::text::trim(hint);
    if (trimmed.empty())
        return std::nullopt;
    std::string_view key;
    std::string_view label = trimmed;
    const std::size_t space = trimmed.find(' ');
    if (space != std::string_view::npos) {
        const std::string_view first = trimmed.substr(0, space);
        const std::string_view rest = trimmed.substr(space + 1);
        // "V get in the car" gives key "V" and label "Get in the car". "Press V" has lower case in
        // its first word, so the whole text stays the label.
        if (!rest.empty() && kovali::text::char_count(first) <= max_key_chars &&
            !has_lowercase(first)) {
            key = first;
            label = kovali::text::trim(rest);
        }
    }
    Prompt prompt(key, label);
    // front() needs a label that is not empty. The trimmed hint ends in a character that is not
    // white space, so even the part after its first space keeps at least one.
    char& lead = prompt.label.front();
    if (lead >= 'a' && lead <= 'z')
        lead = static_cast<char>(lead - 'a' + 'A');
    return prompt;
}

std::vector<Prompt> prompts(std::string_view hint, bool driving,
                            std::optional<std::string_view> talk_name, bool conversation_busy,
                            bool panel_open) {
    std::vector<Prompt> list;
    if (conversation_busy || panel_open)
        return list;
    if (std::optional<Prompt> from_hint = prompt_from_hint(hint))
        list.push_back(std::move(*from_hint));
    if (!driving && talk_name)
        list.emplace_back("Enter", talk_name->empty() ? std::string("Talk")
                                                      : fmt::format("Talk to {}", *talk_name));
    cut(list, max_prompts);
    return list;
}

std::vector<Prompt> interaction_prompts(const Surroundings& around) {
    std::vector<Prompt> list;
    // Players who joined the current round skip all surroundings chips, but can still get the
    // pointer and first-minute ones below.
    if (around.local_player && !around.in_game)
        surroundings(around, list);
    const bool free_hands = !around.conversation_busy && !around.panel_open;
    // An unknown time in the world counts as past the first minute.
    const bool first_minute =
        around.seconds_in_world && *around.seconds_in_world < onboarding_seconds;
    if (around.pointer && free_hands) {
        // A freed pointer puts its chip in front at any time; the Esc chip is first-minute help
        // and takes the last slot, replacing a third chip if there is one.
        if (around.pointer->freed) {
            put_first(list, Prompt("Click", "Back to mouse look"));
        } else if (first_minute) {
            cut(list, 2);
            list.emplace_back("Esc", "Free the pointer");
        }
    }
    // Help uses what is left. An empty list after the Esc chip gets both "?" and "I"; with one
    // chip before Esc only "?" fits, and with two neither does.
    if (free_hands && first_minute && list.size() <= 2) {
        // Counted before "?" is added, so "I" follows only when two slots were free.
        const std::size_t before = list.size();
        list.emplace_back("?", "Keys and how to play");
        if (before < 2)
            list.emplace_back("I", "Phone: map, games, air taxi");
    }
    return list;
}

}  // namespace hud_model
