#include "signalfile.h"

#include <optional>

#include "numtext.h"

namespace estlab::cli {

namespace {

bool isBlankLine(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

// A line shown inside a message: cut short, and without control bytes.
std::string quoted(const std::string& line) {
    constexpr std::size_t Shown = 40;
    std::string out;
    for (char c : line.substr(0, Shown)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    if (line.size() > Shown) out += "...";
    return "\"" + out + "\"";
}

}  // namespace

SignalFileError::SignalFileError(std::size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

std::vector<float> ReadSignal(std::istream& in, std::size_t count) {
    std::vector<float> values;
    values.reserve(count);
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (values.size() == count) {
            if (isBlankLine(line)) continue;
            throw SignalFileError(number, "more than " + std::to_string(count) + " numbers in the file");
        }
        if (isBlankLine(line)) throw SignalFileError(number, "empty line where a number was expected");
        // Floats are read directly, so a value beyond the float range is no
        // number here, as it is for every other text the program converts.
        try {
            values.push_back(textToFloat(line));
        } catch (const std::exception&) {
            throw SignalFileError(number, quoted(line) + " is not a number");
        }
    }
    if (in.bad()) throw SignalFileError(number + 1, "the file could not be read");
    if (values.size() < count) {
        throw SignalFileError(number + 1, "the file ends after " + std::to_string(values.size()) + " numbers; " +
                                              std::to_string(count) + " are needed");
    }
    return values;
}

}  // namespace estlab::cli
