// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/textfile.h"

#include <system_error>

#include "core/errors.h"

namespace estlab {

std::size_t Utf8SequenceAt(std::string_view s) {
    if (s.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(0);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;  // overlong
        if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;  // overlong
        if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return n;
}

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
