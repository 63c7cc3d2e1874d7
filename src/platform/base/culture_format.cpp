// Composite formatting: "{index[,alignment][:format]}" items in a pattern.
#include "platform/base/culture.hpp"

namespace Loomwork::Platform {
namespace {

// Expands a composite pattern into text in a single pass. FormatList copies plain characters,
// folds doubled braces, and for an item reads the index, alignment and format in that order before
// handing the argument to FormatValue. The helpers advance a shared position by reference, so each
// step starts where the previous one stopped. Errors, including those raised while formatting a
// value, end in Fail, which adds the pattern and a position.
constexpr int MAX_INDEX = 999'999;
constexpr int MAX_ALIGNMENT = 999'999;

[[noreturn]] void Fail(std::string_view pattern, std::size_t position, std::string_view problem) {
    throw FormatError("format pattern \"" + std::string(pattern) + "\" at " + std::to_string(position) + ": " +
                      std::string(problem));
}

// Reads a decimal number of at most `limit` at `pos`; fails when there is none.
int ReadNumber(std::string_view pattern, std::size_t& pos, int limit, std::string_view what) {
    const std::size_t start = pos;
    long value = 0;
    // The limit is tested after each digit, so the value stays below ten million and cannot
    // overflow, however many digits follow.
    while (pos < pattern.size() && pattern[pos] >= '0' && pattern[pos] <= '9') {
        value = value * 10 + (pattern[pos++] - '0');
        if (value > limit) Fail(pattern, start, std::string(what) + " is too large");
    }
    if (pos == start) Fail(pattern, start, "expected " + std::string(what));
    return static_cast<int>(value);
}

// Characters, not bytes, decide the padding of an aligned item.
std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    // Counts the bytes that are not UTF-8 continuation bytes: a two-byte letter such as "é" adds
    // one to the width, not two.
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

void SkipSpaces(std::string_view pattern, std::size_t& pos) {
    while (pos < pattern.size() && pattern[pos] == ' ') ++pos;
}

}  // namespace

std::string Culture::FormatList(std::string_view pattern, std::span<const FormatArg> args) const {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        if (c == '}') {
            // Doubled braces are resolved from left to right. With the argument 5, "{{{0}}}" reads
            // as "{{", then "{0}", then "}}", and gives "{5}".
            if (pos + 1 < pattern.size() && pattern[pos + 1] == '}') {
                out += '}';
                pos += 2;
                continue;
            }
            Fail(pattern, pos, "'}' without '{' (write \"}}\" for a brace)");
        }
        if (c != '{') {
            out += c;
            ++pos;
            continue;
        }
        if (pos + 1 < pattern.size() && pattern[pos + 1] == '{') {
            out += '{';
            pos += 2;
            continue;
        }

        // Kept for error messages, so that a failure found later in the item still points at its
        // opening brace.
        const std::size_t itemStart = pos++;
        SkipSpaces(pattern, pos);
        const int index = ReadNumber(pattern, pos, MAX_INDEX, "an argument index");
        if (index >= static_cast<int>(args.size())) {
            Fail(pattern, itemStart,
                 "argument " + std::to_string(index) + " requested, " + std::to_string(args.size()) + " given");
        }
        SkipSpaces(pattern, pos);
        int alignment = 0;
        if (pos < pattern.size() && pattern[pos] == ',') {
            ++pos;
            SkipSpaces(pattern, pos);
            // The minus is taken off first because ReadNumber accepts digits only; it is applied
            // again as the direction of the padding.
            const bool left = pos < pattern.size() && pattern[pos] == '-';
            if (left) ++pos;
            alignment = ReadNumber(pattern, pos, MAX_ALIGNMENT, "an alignment");
            if (left) alignment = -alignment;
            SkipSpaces(pattern, pos);
        }
        std::string_view format;
        if (pos < pattern.size() && pattern[pos] == ':') {
            const std::size_t formatStart = ++pos;
            // The format runs to the first closing brace, with no regard to quotes inside it.
            // Spaces after the colon belong to the format and are not skipped.
            while (pos < pattern.size() && pattern[pos] != '}') {
                if (pattern[pos] == '{') Fail(pattern, pos, "'{' inside a format");
                ++pos;
            }
            format = pattern.substr(formatStart, pos - formatStart);
        }
        // The end of the pattern must be ruled out before the next line reads the character at
        // this position.
        if (pos >= pattern.size()) Fail(pattern, itemStart, "item is not closed with '}'");
        if (pattern[pos] != '}') Fail(pattern, pos, "expected ',', ':' or '}' in the item");
        ++pos;

        std::string text;
        try {
            // The index was checked against the argument count above, so this access stays in
            // range.
            text = FormatValue(args[index], format);
        } catch (const FormatError& error) {
            Fail(pattern, itemStart, error.what());
        }
        // The alignment is a minimum width, and longer text is never cut. For 42, "{0,5}" puts
        // three spaces before it and "{0,-5}" three after it.
        const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
        const std::size_t length = CodePointCount(text);
        const std::size_t padding = length < width ? width - length : 0;
        if (alignment > 0) out.append(padding, ' ');
        out += text;
        if (alignment < 0) out.append(padding, ' ');
    }
    return out;
}

}  // namespace Loomwork::Platform
