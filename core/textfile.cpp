// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/textfile.h"

#include <system_error>

#include "core/errors.h"

namespace estlab {

namespace fs = std::filesystem;

namespace {

std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace

std::ifstream OpenRegularFile(const fs::path& path, std::uintmax_t maxBytes) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // A link loop, a folder without search permission or an over-long name
    // is not a missing file: say what the system says.
    if (ec && ec != std::errc::no_such_file_or_directory) throw ProcError(lowerFirst(ec.message()));
    if (!fs::exists(st)) throw ProcError("no such file");
    if (fs::is_directory(st)) throw ProcError("it is a folder");
    if (!fs::is_regular_file(st)) {
        const char* kind = fs::is_fifo(st)                                     ? "a FIFO"
                           : fs::is_character_file(st) || fs::is_block_file(st) ? "a device"
                           : fs::is_socket(st)                                  ? "a socket"
                                                                                : "no file";
        throw ProcError(std::string("it is ") + kind + ", not a regular file");
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) throw ProcError("it cannot be read");
    if (size > maxBytes) {
        throw ProcError("it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                        " of the longest valid file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) throw ProcError("it cannot be read");
    return in;
}

LineRead ReadBoundedLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buf = in.rdbuf();
    using Traits = std::char_traits<char>;
    bool any = false;
    while (true) {
        Traits::int_type c = Traits::eof();
        try {
            c = buf->sbumpc();
        } catch (const std::exception&) {
            // A file buffer throws on a failed read (a failing disk,
            // /proc/self/mem); the stream says so as it would for any
            // other failed read.
            in.setstate(std::ios::badbit | std::ios::eofbit);
            return LineRead::Failed;
        }
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            return any ? LineRead::Line : LineRead::End;
        }
        any = true;
        if (Traits::to_char_type(c) == '\n') return LineRead::Line;
        // The line's own '\r' may follow the longest line.
        if (line.size() == MaxLineLength + 1 || (line.size() == MaxLineLength && Traits::to_char_type(c) != '\r')) {
            return LineRead::TooLong;
        }
        line.push_back(Traits::to_char_type(c));
    }
}

}  // namespace estlab
