#include "bounded_lists.hpp"

namespace devserver {

std::string cut_text(std::string_view text, std::size_t most) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte that starts a character (no continuation byte 10xxxxxx).
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == most)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

}  // namespace devserver
