// Upper-casing a 64 KiB chat-like text: mostly ASCII, and one mixed with Greek, German and
// Cyrillic letters, where every character goes through the table.
#include <benchmark/benchmark.h>

#include <string>

#include "kovali/text/casing.hpp"

namespace {

std::string repeat_to(std::string_view piece, std::size_t size) {
    std::string text;
    while (text.size() + piece.size() <= size) {
        text += piece;
    }
    return text;
}

void BM_UpperAscii64K(benchmark::State& state) {
    const std::string text = repeat_to("meet me at the neon sign, crew 7! ", 64 * 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kovali::text::to_upper(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UpperAscii64K);

void BM_UpperMixed64K(benchmark::State& state) {
    const std::string text = repeat_to("Straße οδός Привет ", 64 * 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kovali::text::to_upper(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UpperMixed64K);

}  // namespace
