// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixed, zero-based arrays whose every element access is checked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/errors.h"

namespace estlab {

template <typename T, std::size_t N>
class CheckedBuffer {
public:
    static constexpr std::size_t Size = N;

    T& operator[](std::int64_t i) { return data_[check(i)]; }
    const T& operator[](std::int64_t i) const { return data_[check(i)]; }

    // Throws unless [first, first + count) lies inside the buffer; lets a hot
    // loop check its whole range once and then use data().
    void requireRange(std::int64_t first, std::int64_t count) const {
        if (count < 0 || first < 0 || first > static_cast<std::int64_t>(N) ||
            count > static_cast<std::int64_t>(N) - first) {
            throw ProcError("buffer range " + std::to_string(first) + "+" + std::to_string(count) +
                            " outside " + std::to_string(N));
        }
    }

    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    constexpr std::size_t size() const { return N; }
    void fill(const T& v) { data_.fill(v); }

    bool operator==(const CheckedBuffer&) const = default;

private:
    static std::size_t check(std::int64_t i) {
        if (i < 0 || i >= static_cast<std::int64_t>(N)) {
            throw ProcError("index " + std::to_string(i) + " outside 0.." + std::to_string(N - 1));
        }
        return static_cast<std::size_t>(i);
    }

    std::array<T, N> data_{};
};

}  // namespace estlab
