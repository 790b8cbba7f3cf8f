#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cwctype>

#include "kovali/platform/child_process.hpp"

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::wstring widen(const std::string& text) {
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

bool same_name(const std::wstring& entry, const std::wstring& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=')
        return false;
    return std::equal(name.begin(), name.end(), entry.begin(),
                      [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); });
}

std::wstring environment_block(const ChildCommand& command) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1)
            entries.emplace_back(p);
        FreeEnvironmentStringsW(block);
    }
    const auto erase_name = [&](const std::wstring& name) {
        std::erase_if(entries, [&](const std::wstring& e) { return same_name(e, name); });
    };
    for (const auto& name : command.unset_environment)
        erase_name(widen(name));
    for (const auto& [name, value] : command.set_environment) {
        erase_name(widen(name));
        entries.push_back(widen(name) + L"=" + widen(value));
    }
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

}  // namespace

std::vector<NativeString> native_arguments(int, char**) {
    std::vector<NativeString> arguments;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(list[i]);
    LocalFree(list);
    return arguments;
}

PipeReader& PipeReader::operator=(PipeReader&& other) noexcept {
    if (this != &other) {
        if (handle_ != -1)
            CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

PipeReader::~PipeReader() {
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::expected<std::size_t, std::error_code> PipeReader::read(std::span<std::uint8_t> buffer) {
    if (handle_ == -1)
        return 0;
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer.data(), want, &got, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE)
            return 0;
        return std::unexpected(last_error());
    }
    return static_cast<std::size_t>(got);
}

struct ChildProcess::State {
    HANDLE job = nullptr;
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    HANDLE out = nullptr;
    HANDLE err = nullptr;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() {
    if (!state_)
        return;
    for (HANDLE h : {state_->out, state_->err, state_->thread, state_->process}) {
        if (h != nullptr)
            CloseHandle(h);
    }
    // Kill-on-close: closing the job ends every process still in it.
    if (state_->job != nullptr)
        CloseHandle(state_->job);
}

std::expected<ChildProcess, std::error_code> ChildProcess::spawn(const ChildCommand& command) {
    auto state = std::make_unique<State>();
    state->job = CreateJobObjectW(nullptr, nullptr);
    if (state->job == nullptr)
        return std::unexpected(last_error());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(state->job, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
        const auto error = last_error();
        CloseHandle(state->job);
        state->job = nullptr;
        return std::unexpected(error);
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_write = nullptr;
    HANDLE err_write = nullptr;
    if (!CreatePipe(&state->out, &out_write, &inheritable, 0) ||
        !CreatePipe(&state->err, &err_write, &inheritable, 0)) {
        const auto error = last_error();
        if (out_write != nullptr)
            CloseHandle(out_write);
        return std::unexpected(error);
    }
    SetHandleInformation(state->out, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(state->err, HANDLE_FLAG_INHERIT, 0);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);

    // Only the child's own ends are inherited.
    HANDLE inherited[3] = {out_write, err_write, in};
    const DWORD inherited_count = (in != nullptr && in != INVALID_HANDLE_VALUE) ? 3 : 2;
    SIZE_T attribute_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
    std::vector<std::uint8_t> attribute_storage(attribute_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
    InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size);
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                              inherited_count * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = out_write;
    startup.StartupInfo.hStdError = err_write;
    startup.lpAttributeList = attributes;

    std::wstring line;
    append_quoted(line, command.program.native());
    for (const auto& argument : command.arguments) {
        line += L' ';
        append_quoted(line, argument);
    }
    std::wstring environment = environment_block(command);

    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so nothing it starts can escape the job.
    const BOOL created =
        CreateProcessW(command.program.c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                       environment.data(), nullptr, &startup.StartupInfo, &info);
    const auto create_error = last_error();
    DeleteProcThreadAttributeList(attributes);
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (!created)
        return std::unexpected(create_error);
    state->process = info.hProcess;
    state->thread = info.hThread;
    if (!AssignProcessToJobObject(state->job, info.hProcess)) {
        const auto error = last_error();
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, INFINITE);
        return std::unexpected(error);
    }
    ResumeThread(info.hThread);
    return ChildProcess(std::move(state));
}

PipeReader ChildProcess::take_stdout() {
    return PipeReader(reinterpret_cast<std::intptr_t>(std::exchange(state_->out, nullptr)));
}

PipeReader ChildProcess::take_stderr() {
    return PipeReader(reinterpret_cast<std::intptr_t>(std::exchange(state_->err, nullptr)));
}

std::expected<std::uint32_t, std::error_code> ChildProcess::wait() {
    if (WaitForSingleObject(state_->process, INFINITE) != WAIT_OBJECT_0) {
        return std::unexpected(last_error());
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(state_->process, &code))
        return std::unexpected(last_error());
    return static_cast<std::uint32_t>(code);
}

void ChildProcess::kill() {
    if (state_ && state_->process != nullptr)
        TerminateProcess(state_->process, 1);
}

void write_console(bool to_stderr, std::span<const std::uint8_t> bytes) {
    HANDLE handle = GetStdHandle(to_stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), want, &written, nullptr) || written == 0)
            return;
        bytes = bytes.subspan(written);
    }
}

}  // namespace kovali::platform
