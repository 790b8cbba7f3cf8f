#pragma once

// Bounds on what a client makes the devserver keep: lists that keep their newest entries and
// texts cut to a number of characters, so no client grows the server's memory without end.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovali/text/chars.hpp"

namespace devserver {

// Texts a client sends to be kept or shown again (chat lines, notes) are cut to this many
// characters, as the game cuts the lines it shows.
inline constexpr std::size_t kKeptTextMost = 400;

// Appends `item`, then drops the oldest entries beyond `most`.
template <class T>
void keep_recent(std::vector<T>& list, T item, std::size_t most) {
    list.push_back(std::move(item));
    if (list.size() > most)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(most));
}

// Drops the oldest entries, down to `most`, once the list holds twice that: the bound of a list
// appended to many times a second, whose entries move rarely.
template <class T>
void trim_oldest(std::vector<T>& list, std::size_t most) {
    if (list.size() >= 2 * most)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(most));
}

// The first `most` characters of UTF-8 text (a character is cut whole or not at all).
inline std::string cut_text(std::string_view text, std::size_t most = kKeptTextMost) {
    return std::string(kovali::text::first_chars(text, most));
}

}  // namespace devserver
