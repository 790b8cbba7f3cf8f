#pragma once
// The line the player is typing, and when to tell the server that the player is typing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kovali::chat_state {

struct Draft {
    static constexpr std::size_t kMaxChars = 400;
    // The typing signal is repeated this often while the player keeps a line open.
    static constexpr double kResendSeconds = 2.0;

    // When "typing" was last sent; empty while the server believes the player is not typing.
    std::optional<double> typing_since;
    // At most 400 characters, never a control character.
    std::string text;
    // Whether the input line is open; set by the chat input, only read here.
    bool open = false;

    // Appends a chunk of keyboard input without its control characters, up to 400 characters.
    void push(std::string_view chunk);
    // Removes the last whole character, if any.
    void pop();
    // The cleaned line (nothing when it is blank); empties the draft and forgets the signal.
    std::optional<std::string> take();
    // true: send "typing"; false: send "stopped typing"; nothing: send nothing.
    std::optional<bool> signal(double now);
};

}  // namespace kovali::chat_state
