// The crash report file is read back by the launcher after the game process ended, whatever the
// process left there: any bytes must be read or refused without crashing, and a report that is
// read must write the same report again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kovali/app/crash_report.hpp"
#include "kovali/testing/removed_at_exit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RemovedAtExit made("kovali-crash-report-fuzz-", ".json");
    const std::filesystem::path& file = made.path();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto report = kovali::read_report(file);
    if (!report)
        return 0;
    const auto written = report->to_json();
    if (!written)
        std::abort();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << *written;
    }
    const auto again = kovali::read_report(file);
    if (!again || !(*again == *report))
        std::abort();
    return 0;
}
