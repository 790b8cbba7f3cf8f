#pragma once

#include <expected>
#include <string>
#include <system_error>

namespace kovali::platform {

// Starts the desktop's browser on a URL without waiting for it and without a shell: on Windows
// "explorer.exe" from the Windows folder with the URL as its only argument, elsewhere
// "xdg-open" (found on PATH) with the URL as its only argument. The caller passes a URL it has
// checked. An error means the program could not be started.
std::expected<void, std::error_code> open_in_browser(const std::string& url);

}  // namespace kovali::platform
