/*
 * Opens a URL by starting explorer.exe with it as a single quoted argument. The URL is widened,
 * quoted into a command line and passed to CreateProcessW. Success means only that the process
 * started, as nothing waits for it.
 */
#include <windows.h>

#include <vector>

#include "kovali/platform/open_in_browser.hpp"

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::wstring widen(const std::string& text) {
    if (text.empty())
        return {};
    // Invalid UTF-8 makes the size 0 and the result empty, which the caller tells apart from an
    // empty URL.
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), size);
    return wide;
}

// One argument as the C runtime's command-line parser reads it back.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes escape only in front of a quote, so a run is held back until the next
        // character is known. One backslash and a quote become three backslashes and a quote; a\b
        // stays as it is.
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // A final run meets the closing quote and is doubled so that it does not escape it.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::expected<void, std::error_code> open_in_browser(const std::string& url) {
    const std::wstring wide_url = widen(url);
    if (wide_url.empty() && !url.empty())
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::unexpected(last_error());
    // The full path spares CreateProcessW a search for the program.
    const std::wstring program = std::wstring(folder, length) + L"\\explorer.exe";
    std::wstring line = L"explorer.exe ";
    append_quoted(line, wide_url);
    // CreateProcessW may change the command line in place, so it gets a writable, null-terminated
    // copy.
    std::vector<wchar_t> mutable_line(line.begin(), line.end());
    mutable_line.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), mutable_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return std::unexpected(last_error());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

}  // namespace kovali::platform
