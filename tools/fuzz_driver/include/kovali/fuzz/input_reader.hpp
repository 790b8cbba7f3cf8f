#pragma once
// Reads a fuzz input front to back: floats four raw bytes at a time (0 once fewer are left), and
// then every byte left.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace kovali::fuzz {

class InputReader {
  public:
    InputReader(const std::uint8_t* data, std::size_t size, std::size_t at)
        : data_(data), size_(size), at_(at) {}

    float next_float() {
        float f = 0;
        if (at_ + 4 <= size_) {
            std::memcpy(&f, data_ + at_, 4);
            at_ += 4;
        }
        return f;
    }

    // `count` points of `Components` floats each.
    template <class Point, std::size_t Components>
    std::vector<Point> points(std::size_t count) {
        std::vector<Point> out(count);
        for (Point& p : out)
            p = point<Point>(std::make_index_sequence<Components>{});
        return out;
    }

    // Every byte left, each modulo `modulo`.
    std::vector<std::uint32_t> rest_modulo(std::uint32_t modulo) {
        std::vector<std::uint32_t> out;
        while (at_ < size_)
            out.push_back(data_[at_++] % modulo);
        return out;
    }

  private:
    template <class Point, std::size_t... I>
    Point point(std::index_sequence<I...>) {
        // A braced list reads its floats in order.
        return Point{((void)I, next_float())...};
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_;
};

}  // namespace kovali::fuzz
