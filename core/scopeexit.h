// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a callable when the scope it was made in ends, on every path out of
// it (the end of the block, a return, an exception): a flag or a value put
// back whatever happened in between.

#include <utility>

namespace estlab {

template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F onExit) : onExit_(std::move(onExit)) {}
    ~ScopeExit() { onExit_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F onExit_;
};

}  // namespace estlab
