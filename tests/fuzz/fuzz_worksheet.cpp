// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/targets.h"

// Hands each libFuzzer input to the worksheet checks, which abort on a broken rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return estlab::fuzz::Worksheet(data, size);
}
