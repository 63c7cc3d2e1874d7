// Date and time text of Culture: standard and custom patterns, and the parser
// that reads back the general pattern.
#include <vector>

#include "platform/base/culture.hpp"

namespace Loomwork::Platform {
namespace {

// Turns a DateTime into text and back, driven by a pattern string. A standard letter is first
// expanded to a full custom pattern, Tokenize cuts that into fields, literals and separators, and
// FormatDateTime writes the tokens in order. ParseDateTime tries the ISO form first and then walks
// the tokens of the "G" pattern over the text. Because both directions share the expansion and the
// tokenizer, a change to either affects what is written and what can be read back. Pattern errors
// are thrown as FormatError while formatting and become nullopt while parsing.
constexpr std::string_view SORTABLE_PATTERN = "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
constexpr std::string_view FIELD_LETTERS = "yMdhHmsfFt";
constexpr std::string_view UNSUPPORTED_LETTERS = "gzK";
constexpr int MAX_FRACTION_DIGITS = 7;

// One piece of a pattern. A literal is stored with its quotes and backslashes already removed, so
// writers and the parser use it as it stands.
struct DateToken {
    enum class Kind { Field, Literal, DateSeparator, TimeSeparator };
    Kind kind;
    char letter = 0;  // Field
    int count = 0;    // Field: how many times the letter repeats
    std::string literal{};
};

// Being noreturn lets callers use this as the last branch of a switch or an if without returning a
// value after it.
[[noreturn]] void Fail(std::string_view pattern, std::string_view problem) {
    throw FormatError("date and time pattern \"" + std::string(pattern) + "\": " + std::string(problem));
}

// A standard single-letter pattern becomes the culture's custom one.
std::string ExpandStandard(std::string_view pattern, const DateConventions& dc) {
    // The empty check must come first: it makes the pattern one letter long, so it then takes the
    // standard path below.
    if (pattern.empty()) pattern = "G";
    // Length alone separates standard from custom patterns. That is why "%d" is custom: it has two
    // characters.
    if (pattern.size() != 1) return std::string(pattern);
    const auto join = [](std::string_view date, std::string_view time) {
        return std::string(date) + ' ' + std::string(time);
    };
    switch (pattern[0]) {
        case 'd': return std::string(dc.shortDatePattern);
        case 'D': return std::string(dc.longDatePattern);
        case 't': return std::string(dc.shortTimePattern);
        case 'T': return std::string(dc.longTimePattern);
        case 'f': return join(dc.longDatePattern, dc.shortTimePattern);
        case 'F': return join(dc.longDatePattern, dc.longTimePattern);
        case 'g': return join(dc.shortDatePattern, dc.shortTimePattern);
        case 'G': return join(dc.shortDatePattern, dc.longTimePattern);
        // The dashes and colons in this pattern are quoted, so they become literals. Unquoted
        // colons would be replaced by the culture's time separator.
        case 's': return std::string(SORTABLE_PATTERN);
        default: Fail(pattern, "not a standard pattern (d, D, t, T, f, F, g, G, s)");
    }
}

// Splits a custom pattern into tokens in one pass from left to right. Each branch leaves i on the
// last character it used, because the loop's own increment then moves past it.
std::vector<DateToken> Tokenize(std::string_view pattern) {
    std::vector<DateToken> tokens;
    // Adjacent literal characters are merged into one token, so an escaped character followed by
    // plain text is matched and written as a single string.
    const auto literal = [&](std::string_view text) {
        if (tokens.empty() || tokens.back().kind != DateToken::Kind::Literal) {
            tokens.push_back({DateToken::Kind::Literal});
        }
        tokens.back().literal += text;
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (FIELD_LETTERS.find(c) != std::string_view::npos) {
            std::size_t end = i;
            while (end < pattern.size() && pattern[end] == c) ++end;
            // A run of the same letter is one field and its length selects the form: "dddd" gives
            // a single token with count 4, not four day fields.
            tokens.push_back({DateToken::Kind::Field, c, static_cast<int>(end - i)});
            i = end - 1;
        } else if (UNSUPPORTED_LETTERS.find(c) != std::string_view::npos) {
            Fail(pattern, std::string("'") + c + "' (era, offset or kind) is not supported");
        } else if (c == '/') {
            tokens.push_back({DateToken::Kind::DateSeparator});
        } else if (c == ':') {
            tokens.push_back({DateToken::Kind::TimeSeparator});
        } else if (c == '\'' || c == '"') {
            std::string text;
            std::size_t j = i + 1;
            // Only the same kind of quote closes the literal, so "o'clock" in double quotes keeps
            // its apostrophe. A backslash takes the next character as it is, which allows the
            // closing quote itself inside the text.
            for (; j < pattern.size() && pattern[j] != c; ++j) {
                if (pattern[j] == '\\' && j + 1 < pattern.size()) ++j;
                text += pattern[j];
            }
            if (j == pattern.size()) Fail(pattern, "unterminated quote");
            literal(text);
            i = j;
        } else if (c == '\\') {
            // The increment moves to the escaped character, which is then copied without being
            // looked at as a specifier: "\d" writes the letter d.
            if (++i == pattern.size()) Fail(pattern, "ends with a lone '\\'");
            literal(pattern.substr(i, 1));
        } else if (c == '%') {
            // "%d" is the day alone, where "d" would be the standard short date.
            if (i + 1 < pattern.size() && FIELD_LETTERS.find(pattern[i + 1]) != std::string_view::npos) {
                tokens.push_back({DateToken::Kind::Field, pattern[++i], 1});
            } else {
                Fail(pattern, "'%' must precede a single specifier");
            }
        } else {
            literal(pattern.substr(i, 1));
        }
    }
    return tokens;
}

// Pads with zeros but never cuts: 5 with two digits gives "05", and 2024 with three digits stays
// "2024".
void AppendNumber(std::string& out, int value, int minDigits) {
    const std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

// Takes the first byte and the UTF-8 continuation bytes (10xxxxxx) after it, so a designator that
// starts with a multi-byte character is not split in the middle. Empty text gives an empty result.
std::string_view FirstCodePoint(std::string_view text) {
    std::size_t length = text.empty() ? 0 : 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    return text.substr(0, length);
}

// Writes one field. The pattern is passed along only for error messages; the value and the
// conventions supply the text.
void AppendField(std::string& out, const DateToken& token, const DateTime& value, const DateConventions& dc,
                 std::string_view pattern) {
    const int count = token.count;
    switch (token.letter) {
        case 'y':
            // For the year 2005, "y" writes "5" and "yy" writes "05". Three or more letters write
            // the whole year, padded to the number of letters.
            if (count <= 2) {
                AppendNumber(out, value.year() % 100, count);
            } else {
                AppendNumber(out, value.year(), count);
            }
            break;
        case 'M':
            if (count <= 2) {
                AppendNumber(out, value.month(), count);
            } else {
                // Months count from 1 and the name arrays from 0, hence the subtraction. Four or
                // more letters all select the full name.
                out += (count == 3 ? dc.names->abbreviatedMonths : dc.names->months)[value.month() - 1];
            }
            break;
        case 'd':
            if (count <= 2) {
                AppendNumber(out, value.day(), count);
            } else {
                // The name arrays start with Sunday, so dayOfWeek() has to number Sunday as 0.
                out += (count == 3 ? dc.names->abbreviatedDays : dc.names->days)[value.dayOfWeek()];
            }
            break;
        // On the 12-hour clock both 0 and 12 are written as 12, and 13 becomes 1. Capping the
        // count at 2 keeps longer runs such as "hhh" from adding more zeros.
        case 'h': AppendNumber(out, value.hour() % 12 == 0 ? 12 : value.hour() % 12, std::min(count, 2)); break;
        case 'H': AppendNumber(out, value.hour(), std::min(count, 2)); break;
        case 'm': AppendNumber(out, value.minute(), std::min(count, 2)); break;
        case 's': AppendNumber(out, value.second(), std::min(count, 2)); break;
        case 'f':
        case 'F': {
            // The check must stay ahead of the resize below, which would otherwise lengthen the
            // seven-digit string with null characters.
            if (count > MAX_FRACTION_DIGITS) Fail(pattern, "at most seven fraction digits");
            std::string digits;
            // Milliseconds are scaled to seven digits with their leading zeros kept, then cut to
            // the requested length without rounding: 45 ms becomes "0450000", and "fff" writes
            // "045", "ff" writes "04".
            AppendNumber(digits, value.millisecond() * 10000, MAX_FRACTION_DIGITS);
            digits.resize(count);
            if (token.letter == 'F') {
                while (!digits.empty() && digits.back() == '0') digits.pop_back();
                // No fraction at all: drop the point written before it too.
                if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
            }
            out += digits;
            break;
        }
        case 't': {
            const std::string_view designator = value.hour() < 12 ? dc.amDesignator : dc.pmDesignator;
            out += count == 1 ? FirstCodePoint(designator) : designator;
            break;
        }
    }
}

// ---- Parsing ----

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Folds only A to Z. Other bytes, including those of multi-byte characters, must match exactly.
bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// Reads minDigits to maxDigits digits.
std::optional<int> ReadDigits(std::string_view text, std::size_t& pos, int minDigits, int maxDigits) {
    int value = 0, count = 0;
    // Greedy: it takes digits up to the maximum even when fewer would do. With the limits used
    // here, at most four digits, the value cannot overflow an int.
    while (count < maxDigits && pos < text.size() && IsDigit(text[pos])) {
        value = value * 10 + (text[pos++] - '0');
        ++count;
    }
    // The position may already have moved when this fails. The caller gives up on the whole text
    // then, so it is not restored.
    if (count < minDigits) return std::nullopt;
    return value;
}

// Reads `text` against the numeric patterns the culture table uses: yyyy, M,
// MM, d, dd, H, HH, h, hh, m, mm, s, ss, tt and literals.
std::optional<DateTime> ParseExact(std::string_view text, const std::vector<DateToken>& tokens,
                                   const DateConventions& dc) {
    // A time part that the pattern lacks reads as zero, while a missing date part stays -1 and so
    // is not mistaken for a real one.
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
    bool twelveHour = false, pm = false;
    std::size_t pos = 0;
    // Moves the position only past text that matched, so it never exceeds the text's length and
    // substr cannot throw.
    const auto match = [&](std::string_view expected) {
        if (!text.substr(pos).starts_with(expected)) return false;
        pos += expected.size();
        return true;
    };
    for (const DateToken& token : tokens) {
        switch (token.kind) {
            case DateToken::Kind::Literal:
                if (!match(token.literal)) return std::nullopt;
                continue;
            case DateToken::Kind::DateSeparator:
                if (!match(dc.dateSeparator)) return std::nullopt;
                continue;
            case DateToken::Kind::TimeSeparator:
                if (!match(dc.timeSeparator)) return std::nullopt;
                continue;
            case DateToken::Kind::Field: break;
        }
        // The designator is handled before the numeric fields because it reads no digits. The
        // one-letter form is refused.
        if (token.letter == 't') {
            if (token.count < 2) return std::nullopt;
            twelveHour = true;
            // An empty designator is skipped, since an empty prefix matches at any position and
            // would be taken for a morning time without reading anything.
            if (!dc.amDesignator.empty() && StartsWithIgnoreAsciiCase(text.substr(pos), dc.amDesignator)) {
                pos += dc.amDesignator.size();
            } else if (!dc.pmDesignator.empty() && StartsWithIgnoreAsciiCase(text.substr(pos), dc.pmDesignator)) {
                pos += dc.pmDesignator.size();
                pm = true;
            } else {
                return std::nullopt;
            }
            continue;
        }
        // Month and day names and short years are refused, which leaves purely numeric fields to
        // read below.
        if (token.letter == 'y' ? token.count != 4 : token.count > 2) return std::nullopt;
        // A single letter accepts one or two digits, a double letter demands two: "M" reads both
        // "3" and "12", "MM" reads "03" but not "3/".
        const auto number = token.letter == 'y' ? ReadDigits(text, pos, 4, 4) : ReadDigits(text, pos, token.count, 2);
        if (!number) return std::nullopt;
        switch (token.letter) {
            case 'y': year = *number; break;
            case 'M': month = *number; break;
            case 'd': day = *number; break;
            case 'H': hour = *number; break;
            case 'h':
                // The 12-hour range is checked here because the modulo would hide a wrong value:
                // 13 would silently turn into 1. The modulo maps 12 to 0, so that adding 12 for
                // the afternoon gives 12 at noon and 23 for 11.
                if (*number < 1 || *number > 12) return std::nullopt;
                hour = *number % 12;
                break;
            case 'm': minute = *number; break;
            case 's': second = *number; break;
            default: return std::nullopt;  // fractions are never part of the general pattern
        }
    }
    // Text left over after the last token makes the whole input invalid.
    if (pos != text.size()) return std::nullopt;
    // Applied after the loop because the designator may stand before or after the hour in a
    // pattern.
    if (twelveHour && pm) hour += 12;
    // The other fields have only been read as digits so far; whether they form a date and time is
    // left to TryCreate.
    return DateTime::TryCreate(year, month, day, hour, minute, second);
}

}  // namespace

// Field errors quote the expanded pattern, not the letter the caller passed. An exception discards
// the text built so far.
std::string Culture::FormatDateTime(const DateTime& value, std::string_view pattern) const {
    const std::string expanded = ExpandStandard(pattern, dateConventions);
    std::string out;
    for (const DateToken& token : Tokenize(expanded)) {
        switch (token.kind) {
            case DateToken::Kind::Field: AppendField(out, token, value, dateConventions, expanded); break;
            case DateToken::Kind::Literal: out += token.literal; break;
            case DateToken::Kind::DateSeparator: out += dateConventions.dateSeparator; break;
            case DateToken::Kind::TimeSeparator: out += dateConventions.timeSeparator; break;
        }
    }
    return out;
}

std::optional<DateTime> Culture::ParseDateTime(std::string_view text) const {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    // ISO comes first, so text that fits both forms is read as ISO. The view is already trimmed
    // here, and ParseExact relies on that, as it requires the tokens to cover the whole text.
    if (const auto iso = DateTime::ParseIso(text)) return iso;
    try {
        return ParseExact(text, Tokenize(ExpandStandard("G", dateConventions)), dateConventions);
    } catch (const FormatError&) {
        return std::nullopt;  // the culture tables hold only valid patterns
    }
}

}  // namespace Loomwork::Platform
