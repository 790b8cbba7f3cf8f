// Runs a fuzz target's LLVMFuzzerTestOneInput over its seeds and then over random mutations of
// them, for a fixed number of inputs, with a fixed random seed so a failure can be replayed.
//
//   target [--runs N] [--seed S] [file-or-folder ...]
//
// A crash or a sanitizer report ends the process; the input that caused it is written first to
// "crash-input" in the current folder.
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void collect(const std::filesystem::path& path, std::vector<Bytes>& corpus) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) corpus.push_back(read_file(file));
    } else if (std::filesystem::is_regular_file(path, ec)) {
        corpus.push_back(read_file(path));
    } else {
        std::fprintf(stderr, "fuzz: no such seed file or folder: %s\n", path.c_str());
        std::exit(2);
    }
}

// The input being run, kept so a crash can be saved by the exit path below.
Bytes current;

void save_current() {
    std::ofstream out("crash-input", std::ios::binary);
    out.write(reinterpret_cast<const char*>(current.data()),
              static_cast<std::streamsize>(current.size()));
}

void run(const Bytes& input) {
    current = input;
    LLVMFuzzerTestOneInput(current.data(), current.size());
}

const uint8_t kInteresting[] = {0x00, 0x01, 0x7f, 0x80, 0xff, '"', '[', '{', '}', ']', ',', ':'};

Bytes mutate(const std::vector<Bytes>& corpus, std::mt19937_64& rng) {
    Bytes out = corpus[rng() % corpus.size()];
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int step = 0; step < steps; ++step) {
        const auto at = [&](size_t extra) { return rng() % (out.size() + extra); };
        switch (rng() % 8) {
            case 0:  // flip a bit
                if (!out.empty()) out[at(0)] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:  // set a byte to an interesting value
                if (!out.empty()) out[at(0)] = kInteresting[rng() % sizeof kInteresting];
                break;
            case 2:  // set a random byte
                if (!out.empty()) out[at(0)] = static_cast<uint8_t>(rng());
                break;
            case 3:  // insert a byte
                out.insert(out.begin() + static_cast<long>(at(1)), static_cast<uint8_t>(rng()));
                break;
            case 4:  // erase a run
                if (!out.empty()) {
                    const size_t from = at(0);
                    const size_t len = 1 + rng() % std::min<size_t>(16, out.size() - from);
                    out.erase(out.begin() + static_cast<long>(from),
                              out.begin() + static_cast<long>(from + len));
                }
                break;
            case 5:  // duplicate a run
                if (!out.empty()) {
                    const size_t from = at(0);
                    const size_t len = 1 + rng() % std::min<size_t>(64, out.size() - from);
                    Bytes run(out.begin() + static_cast<long>(from),
                              out.begin() + static_cast<long>(from + len));
                    out.insert(out.begin() + static_cast<long>(at(1)), run.begin(), run.end());
                }
                break;
            case 6:  // cut the tail
                if (!out.empty()) out.resize(at(0));
                break;
            case 7: {  // splice with another input
                const Bytes& other = corpus[rng() % corpus.size()];
                if (!other.empty()) {
                    const size_t from = rng() % other.size();
                    out.insert(out.begin() + static_cast<long>(at(1)),
                               other.begin() + static_cast<long>(from), other.end());
                }
                break;
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 10000;
    uint64_t seed = 1;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            collect(arg, corpus);
        }
    }
    __sanitizer_set_death_callback(save_current);
    run({});
    for (const auto& input : corpus) run(input);
    if (corpus.empty()) corpus.push_back({});
    std::mt19937_64 rng(seed);
    for (long i = 0; i < runs; ++i) run(mutate(corpus, rng));
    std::printf("fuzz: %ld mutated inputs and %zu seeds ran clean\n", runs, corpus.size());
    return 0;
}
