/*
 * Returns the folder named by LOCALAPPDATA, or the temporary folder when that variable is unset or
 * empty.
 */
#include "kovali/platform/data_folders.hpp"

#include <windows.h>

#include <string>

namespace kovali::platform {
namespace {

std::wstring environment_value(const wchar_t* name) {
    // This size includes the terminating null; the second call returns the length without it.
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    // If the variable grew between the calls, length is not below needed and the value is dropped.
    value.resize(length < needed ? length : 0);
    return value;
}

}  // namespace

std::expected<std::filesystem::path, std::error_code> local_data_folder() {
    if (auto folder = environment_value(L"LOCALAPPDATA"); !folder.empty()) {
        return std::filesystem::path(folder);
    }
    std::error_code error;
    auto temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return std::unexpected(error);
    return temporary;
}

}  // namespace kovali::platform
