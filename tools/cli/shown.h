// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text from outside (an argument, a line of a file) as a message shows it.

#include <string>
#include <string_view>

namespace estlab::cli {

// At most 40 characters of `text`, then "..." if it was longer. Valid UTF-8
// (Russian list texts) stays as it is; control bytes and bytes that are no
// part of valid UTF-8 are written as \xNN, so a binary file or a stray byte
// cannot upset the terminal; characters that show as nothing or as a plain
// space (U+FEFF, U+00A0, U+200B …) are written as \uNNNN.
std::string Shown(std::string_view text);
// The same, without the cut: for a file's name, which must be told apart
// from its neighbours' (the files of a submissions download begin alike).
std::string ShownWhole(std::string_view text);
// The same, cut after `shownCharacters` characters.
std::string ShownUpTo(std::string_view text, std::size_t shownCharacters);

}  // namespace estlab::cli
