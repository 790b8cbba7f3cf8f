/*
 * Yes-or-no checks on text and vectors taken from world files: a short ASCII identifier, a vector
 * whose components are finite and bounded, and a relative path free of forms that Windows would
 * read differently. The path check cuts its text at the slashes and hands each segment to the
 * private helpers, which hold the Windows naming rules. Nothing here keeps state.
 */
#include "kovali/world_contract/checks.hpp"

#include <cmath>

namespace kovali::world_contract {

namespace {

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `upper` must already be in capitals, as only `text` is folded: "nul" matches "NUL".
bool equals_upper(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_upper(text[i]) != upper[i])
            return false;
    }
    return true;
}

// Windows opens a device, not a file, for these names, whatever the extension after them.
bool windows_device_name(std::string_view segment) {
    // Without a dot, find gives npos and the whole segment is the stem; "nul.tar.gz" gives "nul".
    std::string_view stem = segment.substr(0, segment.find('.'));
    // Trailing spaces before the extension are ignored by Windows as well ("CON .txt").
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    for (std::string_view name : {"CON", "PRN", "AUX", "NUL"}) {
        if (equals_upper(stem, name))
            return true;
    }
    if (stem.size() == 4 &&
        (equals_upper(stem.substr(0, 3), "COM") || equals_upper(stem.substr(0, 3), "LPT"))) {
        // "COM1" to "COM9" are devices; "COM0" passes, and "COM10" has five characters, so it
        // never gets here.
        return stem[3] >= '1' && stem[3] <= '9';
    }
    return false;
}

bool portable_segment(std::string_view segment) {
    if (segment.empty() || segment == "." || segment == "..")
        return false;
    // Windows drops a trailing dot or space, so "a." and "a " would name the file "a".
    if (segment.back() == '.' || segment.back() == ' ')
        return false;
    return !windows_device_name(segment);
}

}  // namespace

bool identifier(std::string_view text) {
    if (text.empty() || text.size() > 96)
        return false;
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool finite_vector(const Vec3& v, float limit) {
    for (float c : {v.x, v.y, v.z}) {
        // A NaN limit fails the negated compare, so it refuses the vector too.
        if (!std::isfinite(c) || !(std::fabs(c) <= limit))
            return false;
    }
    return true;
}

bool portable_relative_path(std::string_view text) {
    if (text.empty() || text.size() > 240 || text.front() == '/')
        return false;
    for (char c : text) {
        if (c == '\0' || c == ':' || c == '\\')
            return false;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t slash = text.find('/', start);
        std::string_view segment = text.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // "a//b" yields an empty middle segment and "a/" an empty last one; both are refused.
        if (!portable_segment(segment))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

}  // namespace kovali::world_contract
