#pragma once
// Counts the program's calls of the global operator new (replaced in allocation_count.cpp);
// a bench that reads it links that file.

#include <cstdint>

std::uint64_t allocation_count();
