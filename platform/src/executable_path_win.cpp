#include "kovali/platform/executable_path.hpp"

#include <windows.h>

#include <string>

namespace kovali::platform {

std::expected<std::filesystem::path, std::error_code> executable_path() {
    // GetModuleFileNameW cuts the path silently when the buffer is too small: grow until it fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::unexpected(
                std::error_code(static_cast<int>(GetLastError()), std::system_category()));
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kovali::platform
