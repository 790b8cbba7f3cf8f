// A saved login file is read at start-up from the local data folder and may hold anything: the
// reader must give a token, nothing or the recovery text without crashing, and a token it gives
// is one that `save` would write (so a bad file can never lock every later start).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kovali/network/saved_login.hpp"
#include "kovali/testing/removed_at_exit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RemovedAtExit folder("kovali-saved-login-fuzz-");
    static const login::Place place{"http://127.0.0.1:3000", "Ada", folder.path(), false, false};
    static const std::filesystem::path file = *login::path(place);
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto loaded = login::load(place);
    if (loaded && *loaded && !login::token_format(**loaded))
        std::abort();
    return 0;
}
