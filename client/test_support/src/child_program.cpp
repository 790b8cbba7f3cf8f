// A stand-in game process for the supervision tests:
//   child_program print-bytes N CODE     N bytes of output ("0123456789" repeated), then exit CODE
//   child_program echo-env NAME          prints NAME's value, or "<unset>"
//   child_program echo-args ARGS...      prints each argument on its own line
//   child_program flood-stderr N         writes N chunks of 8 KiB to standard error
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    if (mode == "print-bytes" && argc == 4) {
        const long count = std::strtol(argv[2], nullptr, 10);
        for (long i = 0; i < count; ++i)
            std::putchar('0' + static_cast<int>(i % 10));
        std::fflush(stdout);
        return std::atoi(argv[3]);
    }
    if (mode == "echo-env" && argc == 3) {
        const char* value = std::getenv(argv[2]);
        std::printf("%s\n", value != nullptr ? value : "<unset>");
        return 0;
    }
    if (mode == "echo-args") {
        for (int i = 2; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        return 0;
    }
    if (mode == "flood-stderr" && argc == 3) {
        const long chunks = std::strtol(argv[2], nullptr, 10);
        std::string chunk(8192, 'e');
        for (long i = 0; i < chunks; ++i)
            std::fwrite(chunk.data(), 1, chunk.size(), stderr);
        return 0;
    }
    return 2;
}
