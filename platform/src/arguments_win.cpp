#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "kovali/platform/arguments.hpp"

namespace kovali::platform {
namespace {

std::string to_utf8(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), length, nullptr, nullptr);
    out.pop_back();  // the terminating NUL
    return out;
}

}  // namespace

std::vector<std::string> arguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return {};
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i)
        out.push_back(to_utf8(wide[i]));
    LocalFree(wide);
    return out;
}

std::filesystem::path path_from_argument(const std::string& argument) {
    if (argument.empty())
        return {};
    const int size = static_cast<int>(argument.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, argument.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argument.data(), size, wide.data(), length);
    return wide;
}

}  // namespace kovali::platform
