#pragma once
// Counts the program's calls of the global operator new (replaced in allocation_count.cpp).

#include <cstdint>

std::uint64_t allocation_count();
