// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one error of a running procedure: a text that is no number, a value
// outside its integer range, a division by zero or an index outside a buffer.
// The command that started the procedure turns it into its own message.

#include <stdexcept>
#include <string>

namespace estlab {

class ProcError : public std::runtime_error {
public:
    explicit ProcError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace estlab
