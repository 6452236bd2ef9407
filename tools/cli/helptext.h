// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of `estlab-cli --help`: every option, action and array, the
// output, the answer key, the marking, the exit status, with the bench's
// defaults and the replay's bounds filled in. The manual page
// (data/desktop/estlab-cli.1.in) says the same for man(1); a test holds it to
// naming every option this text names.

#include <string>

namespace estlab::cli {

std::string HelpText();

}  // namespace estlab::cli
