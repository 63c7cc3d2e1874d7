// Number text of Culture: the general, fixed, grouped and custom formats, and
// the parsers.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/base/culture.hpp"

namespace Loomwork::Platform {
namespace {

// Converts numbers to text and back with a culture's signs and separators. For formatting, a value
// usually becomes a Decimal, a string of digits with a scale, and General, Fixed or Custom round
// and lay out those digits, so rounding works on decimal digits instead of binary fractions. Plain
// integers skip that step. For parsing, ScanNumber checks the grammar and strips the culture's
// symbols, after which ParseReal rebuilds a neutral text for from_chars and ParseInt adds up the
// digits itself.
constexpr int MAX_PRECISION = 99;
constexpr int DEFAULT_DECIMALS = 2;
// General notation stays fixed while the exponent is below these limits: the float 1234567
// (exponent 6) is written in full, 10000000 becomes "1E+07".
constexpr int FLOAT_GENERAL_DIGITS = 7;
constexpr int DOUBLE_GENERAL_DIGITS = 15;

constexpr std::string_view NAN_TEXT = "NaN";
constexpr std::string_view INFINITY_TEXT = "Infinity";
constexpr std::string_view INFINITY_SIGN = "\xE2\x88\x9E";  // U+221E

// A finite number as decimal digits: value = 0.<digits> x 10^scale, negated when
// `negative`. `digits` has no leading or trailing zeros and is empty for zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int scale = 0;

    bool IsZero() const { return digits.empty(); }

    // Gives zero a single form, no digits and scale 0, which IsZero and the layout code depend on.
    // The sign is left alone, so negative zero survives.
    void Normalise() {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.empty()) scale = 0;
    }

    // Keeps the first `count` digits, rounding half away from zero.
    void Round(int count) {
        // Nothing is cut when all stored digits are kept. This also guards the access to
        // digits[count] below.
        if (count >= static_cast<int>(digits.size())) return;
        // The rounding place lies so far left of the first digit that the value is below half a
        // unit: 0.004 with no decimals has scale -2 and becomes zero.
        if (count < 0) {
            digits.clear();
            scale = 0;
            return;
        }
        // The first dropped digit decides alone, since 5 or more there means at least half a unit.
        // For 2.675 with two decimals, digits "2675" are cut to "267" and the 5 raises them to
        // "268".
        const bool up = digits[count] >= '5';
        digits.resize(count);
        if (up) {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // The carry ran past the first digit, so the number gains one place: 0.996 with
                // two decimals goes from "99" to "100" and scale 1, that is 1.00. It also covers a
                // count of 0, where 0.06 with one decimal becomes 0.1.
                digits.insert(digits.begin(), '1');
                ++scale;
            }
        }
        Normalise();
    }

    // Digit `index`, counting from the first significant digit as 0; '0' outside
    // the stored digits. DigitAt(scale) is the first digit after the point.
    char DigitAt(int index) const {
        return index >= 0 && index < static_cast<int>(digits.size()) ? digits[index] : '0';
    }
};

template <class T>
Decimal ShortestDecimal(T value) {
    // The shortest scientific form of a double takes far fewer than 64 characters, so the
    // conversion cannot run out of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, result.ptr - buffer);
    Decimal decimal;
    if (text.front() == '-') {
        decimal.negative = true;
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e)) {
        // Dropping the point turns d.ddd into 0.dddd, which is why the scale below is the exponent
        // plus one: 1234.5 is "1.2345e+03", giving digits "12345" and scale 4.
        if (c != '.') decimal.digits += c;
    }
    std::string_view exponentText = text.substr(e + 1);
    // The exponent's sign is read by hand because from_chars does not accept a plus sign.
    const bool negativeExponent = exponentText.front() == '-';
    exponentText.remove_prefix(1);  // to_chars always writes the exponent's sign
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    decimal.scale = (negativeExponent ? -exponent : exponent) + 1;
    decimal.Normalise();
    return decimal;
}

Decimal IntegerDecimal(bool negative, std::uint64_t magnitude) {
    Decimal decimal{negative, std::to_string(magnitude), 0};
    // The scale must be taken before the trailing zeros go: 1200 has scale 4 and is then stored as
    // "12".
    decimal.scale = static_cast<int>(decimal.digits.size());
    decimal.Normalise();
    return decimal;
}

// Guards the public methods that take a precision as a number. Precisions inside format strings
// are bounded by ParseStandardFormat instead.
void CheckPrecision(int precision, std::string_view what) {
    if (precision < 0 || precision > MAX_PRECISION) {
        throw FormatError(std::string(what) + " must be between 0 and 99, got " + std::to_string(precision));
    }
}

// The integer part with optional group separators, then `decimals` fraction digits.
void AppendFixed(std::string& out, const Decimal& d, int decimals, const NumberConventions& nc, bool grouped) {
    if (d.scale <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < d.scale; ++i) {
            out += d.DigitAt(i);
            // Counts the integer digits still to come, so groups are measured from the right: in
            // 1234567 a separator follows the 1 (six left) and the 4 (three left).
            const int remaining = d.scale - 1 - i;
            if (grouped && remaining > 0 && remaining % 3 == 0) out += nc.groupSeparator;
        }
    }
    if (decimals > 0) {
        out += nc.decimalSeparator;
        // With a negative scale the first indexes are negative and DigitAt supplies the zeros:
        // 0.05 has scale -1 and gives "050" for three decimals.
        for (int i = 0; i < decimals; ++i) out += d.DigitAt(d.scale + i);
    }
}

// Chooses between plain and exponent notation by the size of the number; fixedDigits is the first
// exponent that no longer fits the plain form. The sign goes out before the zero check, so
// negative zero keeps it.
std::string General(const Decimal& d, int fixedDigits, const NumberConventions& nc) {
    std::string out(d.negative ? nc.negativeSign : "");
    if (d.IsZero()) return out + '0';
    const int exponent = d.scale - 1;
    if (exponent > -5 && exponent < fixedDigits) {
        // Just enough decimals to show the stored digits: 1234.5 has five digits and scale 4, so
        // one. For 1200 the difference is negative and no decimals are written.
        const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.scale);
        AppendFixed(out, d, decimals, nc, false);
        return out;
    }
    out += d.digits[0];
    if (d.digits.size() > 1) {
        out += nc.decimalSeparator;
        out.append(d.digits, 1);
    }
    out += 'E';
    out += exponent < 0 ? nc.negativeSign : nc.positiveSign;
    const std::string exponentDigits = std::to_string(std::abs(exponent));
    // The exponent has at least two digits, so 7 is written as "07", while 100 keeps its three.
    if (exponentDigits.size() < 2) out += '0';
    return out + exponentDigits;
}

std::string Fixed(Decimal d, int decimals, const NumberConventions& nc, bool grouped) {
    // Adding the scale turns a count of decimals into a count of significant digits. Rounding may
    // raise the scale, so AppendFixed has to read it afterwards.
    d.Round(d.scale + decimals);
    std::string out(d.negative ? nc.negativeSign : "");
    AppendFixed(out, d, decimals, nc, grouped);
    return out;
}

// Custom patterns: see Culture::Format for what they support.
std::string Custom(Decimal d, std::string_view pattern, const NumberConventions& nc) {
    // First pass: the shape of the pattern.
    int intPlaceholders = 0, firstIntZero = -1, fracPlaceholders = 0, lastFracZero = -1;
    // A comma's meaning depends on what follows it, so commas are held here until the next
    // placeholder, the point or the end of the pattern decides.
    int pendingCommas = 0, thousandsScale = 0;
    bool seenPoint = false, grouped = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '0' || c == '#') {
            if (seenPoint) {
                // Remembers the place of the last '0' after the point; zeros up to there are kept
                // when the fraction is trimmed.
                if (c == '0') lastFracZero = fracPlaceholders;
                ++fracPlaceholders;
            } else {
                // Another integer placeholder follows, so the held commas ask for grouping and no
                // longer for scaling. Commas before the first placeholder do neither.
                if (pendingCommas > 0 && intPlaceholders > 0) grouped = true;
                pendingCommas = 0;
                if (c == '0' && firstIntZero < 0) firstIntZero = intPlaceholders;
                ++intPlaceholders;
            }
        } else if (c == '.') {
            // Commas right before the point each divide by 1000. Later points are ignored, so the
            // scale is set once here.
            if (!seenPoint && intPlaceholders > 0) thousandsScale = pendingCommas;
            seenPoint = true;
        } else if (c == ',') {
            if (!seenPoint) ++pendingCommas;
        } else if (c == '\\') {
            // The escaped character is skipped so that it is not counted as a placeholder. The
            // check also lets the second pass read that character without testing again.
            if (++i == pattern.size()) throw FormatError("number format ends with a lone '\\'");
        } else if (c == '\'' || c == '"') {
            const std::size_t end = pattern.find(c, i + 1);
            if (end == std::string_view::npos) {
                throw FormatError("number format has an unterminated quote: \"" + std::string(pattern) + '"');
            }
            // Jumps to the closing quote, so the quoted text has no influence on the shape.
            i = end;
        } else if (c == '%' || c == ';' || pattern.substr(i).starts_with("\xE2\x80\xB0")) {
            throw FormatError("number format \"" + std::string(pattern) +
                              "\": percent, per-mille and sections are not supported");
        } else if ((c == 'E' || c == 'e') && i + 1 < pattern.size() &&
                   (pattern[i + 1] == '0' || ((pattern[i + 1] == '+' || pattern[i + 1] == '-') &&
                                              i + 2 < pattern.size() && pattern[i + 2] == '0'))) {
            // An 'E' counts as an exponent only when a zero follows, with or without a sign. In a
            // pattern such as "0 EUR" it is an ordinary literal.
            throw FormatError("number format \"" + std::string(pattern) + "\": exponent notation is not supported");
        }
    }
    // Without a point, commas at the end of the pattern do the dividing.
    if (!seenPoint && intPlaceholders > 0) thousandsScale = pendingCommas;

    // Lowering the scale by 3 divides by 1000 without touching the digits. It has to precede the
    // rounding: 1500 with "0," becomes 1.5 and then "2". Zero keeps its scale of 0.
    if (!d.IsZero()) d.scale -= 3 * thousandsScale;
    d.Round(d.scale + fracPlaceholders);

    // The first '0' and the placeholders after it must all show a digit: "#,##0" needs one, "#000"
    // three.
    const int minIntDigits = firstIntZero < 0 ? 0 : intPlaceholders - firstIntZero;
    std::string intDigits;
    // Empty for a value below 1, so "#.##" writes no zero before the point while "0.##" gets one
    // from the padding below.
    for (int i = 0; i < d.scale; ++i) intDigits += d.DigitAt(i);
    if (static_cast<int>(intDigits.size()) < minIntDigits) intDigits.insert(0, minIntDigits - intDigits.size(), '0');
    // Trailing zeros are dropped back to the last '0' placeholder: with "0.0##", 2 gives "2.0" and
    // 2.25 gives "2.25".
    std::string fracDigits;
    for (int i = 0; i < fracPlaceholders; ++i) fracDigits += d.DigitAt(d.scale + i);
    while (static_cast<int>(fracDigits.size()) > lastFracZero + 1 && fracDigits.back() == '0') fracDigits.pop_back();

    // Second pass: write. The integer digits are right-aligned under the
    // placeholders; extra leading digits go out at the first one.
    std::string out(d.negative && !d.IsZero() ? nc.negativeSign : "");
    const int intCount = static_cast<int>(intDigits.size());
    // Positive when there are more digits than placeholders, negative when leading '#' places stay
    // empty. For 1234567 and "#,##0" it is 3, for 5 it is -3.
    const int offset = intCount - intPlaceholders;
    // Separators follow the position among the number's digits, not the place of the comma in the
    // pattern.
    const auto emitInt = [&](int k) {
        out += intDigits[k];
        const int remaining = intCount - 1 - k;
        if (grouped && remaining > 0 && remaining % 3 == 0) out += nc.groupSeparator;
    };
    int intIndex = 0, fracIndex = 0;
    seenPoint = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '0' || c == '#') {
            if (seenPoint) {
                if (fracIndex < static_cast<int>(fracDigits.size())) out += fracDigits[fracIndex];
                ++fracIndex;
            } else {
                // The surplus digits go out before the first placeholder's own digit. Later
                // literals stay between their placeholders, so "00-00" writes 1234 as "12-34".
                if (intIndex == 0) {
                    for (int k = 0; k < offset; ++k) emitInt(k);
                }
                // A negative sum means this '#' has no digit to show.
                if (offset + intIndex >= 0) emitInt(offset + intIndex);
                ++intIndex;
            }
        } else if (c == '.') {
            if (seenPoint) continue;
            seenPoint = true;
            // A pattern such as ".00" has no placeholder to carry the integer digits, so they are
            // written in front of the point: 12.5 gives "12.50".
            if (intPlaceholders == 0) {
                for (int k = 0; k < intCount; ++k) emitInt(k);
            }
            // When the whole fraction was trimmed away, the separator goes with it: 3 with "0.##"
            // is "3".
            if (!fracDigits.empty()) out += nc.decimalSeparator;
        } else if (c == ',') {
            continue;
        } else if (c == '\\') {
            out += pattern[++i];
        } else if (c == '\'' || c == '"') {
            // The first pass has already rejected unterminated quotes, so the closing quote is
            // found.
            const std::size_t end = pattern.find(c, i + 1);
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

struct StandardFormat {
    char letter;
    int precision;  // -1 when not given
};

// "X" or "X<digits>" is a standard format; anything else is custom.
std::optional<StandardFormat> ParseStandardFormat(std::string_view format) {
    // An empty format means general, as for an item without a colon.
    if (format.empty()) return StandardFormat{'G', -1};
    const char letter = format[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return std::nullopt;
    const std::string_view digits = format.substr(1);
    // A letter followed by anything but digits is left to the custom formatter, so "F2" is
    // standard and "kg 0" is custom.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    if (digits.empty()) return StandardFormat{letter, -1};
    // Two digits at most keeps the precision within 0 to 99, and keeps the conversion below from
    // overflowing.
    if (digits.size() > 2)
        throw FormatError("format \"" + std::string(format) + "\": precision must be between 0 and 99");
    return StandardFormat{letter, std::stoi(std::string(digits))};
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UnsupportedFormat(std::string_view format) {
    return "format \"" + std::string(format) + "\" is not supported";
}

std::uint64_t Magnitude(std::int64_t value) {
    // Negating after the conversion to unsigned is well defined for the smallest int64 too, whose
    // magnitude does not fit the signed type.
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// The sign does not count towards the minimum, and a precision of -1 adds no padding.
std::string MinimumDigits(bool negative, std::uint64_t magnitude, int minDigits, const NumberConventions& nc) {
    std::string out(negative ? nc.negativeSign : "");
    const std::string digits = std::to_string(magnitude);
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    return out + digits;
}

// Takes sign and magnitude apart so that signed and unsigned arguments share one path over the
// full 64-bit range.
std::string FormatIntegerValue(bool negative, std::uint64_t magnitude, std::string_view format,
                               const NumberConventions& nc) {
    const auto standard = ParseStandardFormat(format);
    if (!standard) return Custom(IntegerDecimal(negative, magnitude), format, nc);
    const int precision = standard->precision;
    switch (Upper(standard->letter)) {
        case 'D': return MinimumDigits(negative, magnitude, precision, nc);
        case 'G':
        case 'R':
            // Only G with a positive precision rounds; G0, and R with any precision, write all
            // digits. 12345 with G3 rounds to 12300 and, its exponent 4 being at least 3, is
            // written "1.23E+04".
            if (precision > 0 && Upper(standard->letter) == 'G') {
                Decimal d = IntegerDecimal(negative, magnitude);
                d.Round(precision);
                return General(d, precision, nc);
            }
            return std::string(negative ? nc.negativeSign : "") + std::to_string(magnitude);
        case 'F':
            return Fixed(IntegerDecimal(negative, magnitude), precision < 0 ? DEFAULT_DECIMALS : precision, nc, false);
        case 'N':
            return Fixed(IntegerDecimal(negative, magnitude), precision < 0 ? DEFAULT_DECIMALS : precision, nc, true);
        default: throw FormatError(UnsupportedFormat(format));
    }
}

// The text of NaN and the infinities, which every format writes the same way.
template <class T>
std::optional<std::string> SpecialText(T value, const NumberConventions& nc) {
    if (std::isnan(value)) return std::string(NAN_TEXT);
    if (std::isinf(value)) return std::string(value < 0 ? nc.negativeSign : "") + std::string(INFINITY_TEXT);
    return std::nullopt;
}

template <class T>
std::string FormatFloatingValue(T value, std::string_view format, const NumberConventions& nc) {
    const auto standard = ParseStandardFormat(format);
    // Checked before the special values, so a NaN argument with "D" also throws.
    if (standard && Upper(standard->letter) == 'D') {
        throw FormatError("format \"" + std::string(format) + "\" needs an integer argument");
    }
    // Must precede ShortestDecimal, which takes the text of the number apart and expects digits
    // and an exponent.
    if (auto special = SpecialText(value, nc)) return *special;
    Decimal d = ShortestDecimal(value);
    if (!standard) return Custom(std::move(d), format, nc);
    const int precision = standard->precision;
    switch (Upper(standard->letter)) {
        case 'G':
        case 'R':
            if (precision > 0 && Upper(standard->letter) == 'G') {
                // Rounding comes first because it can raise the exponent that General then tests:
                // 99.96 with G3 becomes 100 and is written "1E+02"'s plain neighbour only while
                // the exponent stays below 3, so "100".
                d.Round(precision);
                return General(d, precision, nc);
            }
            return General(d, std::is_same_v<T, float> ? FLOAT_GENERAL_DIGITS : DOUBLE_GENERAL_DIGITS, nc);
        case 'F': return Fixed(std::move(d), precision < 0 ? DEFAULT_DECIMALS : precision, nc, false);
        case 'N': return Fixed(std::move(d), precision < 0 ? DEFAULT_DECIMALS : precision, nc, true);
        default: throw FormatError(UnsupportedFormat(format));
    }
}

// ---- Parsing ----

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

// Length of the group separator at the start of `text`, 0 when there is none.
// Where the separator is a space of some kind, any of the spaces people type
// for it counts: plain, no-break (U+00A0) and narrow no-break (U+202F).
std::size_t MatchGroupSeparator(std::string_view text, std::string_view separator) {
    static constexpr std::string_view SPACES[] = {" ", "\xC2\xA0", "\xE2\x80\xAF"};
    // The exact separator is tried first. The other spaces count only when the culture's own
    // separator is one of them, so a culture that groups with a comma still rejects "1 234".
    if (text.starts_with(separator)) return separator.size();
    if (std::find(std::begin(SPACES), std::end(SPACES), separator) == std::end(SPACES)) return 0;
    for (std::string_view space : SPACES) {
        if (text.starts_with(space)) return space.size();
    }
    return 0;
}

// The parts of a number with signs and separators already removed; the digit strings hold nothing
// but ASCII digits.
struct ScannedNumber {
    enum class Kind { Finite, NaN, Infinity } kind = Kind::Finite;
    bool negative = false;
    std::string intDigits;
    std::string fracDigits;
    long exponent = 0;
};

// The grammar documented at Culture::ParseDouble; `real` allows the fraction,
// the exponent and the special values.
std::optional<ScannedNumber> ScanNumber(std::string_view text, const NumberConventions& nc, bool real) {
    constexpr long EXPONENT_LIMIT = 1'000'000;  // far beyond any double; keeps the sum from overflowing
    ScannedNumber number;
    text = Trim(text);
    if (text.starts_with(nc.negativeSign)) {
        number.negative = true;
        text.remove_prefix(nc.negativeSign.size());
    } else if (text.starts_with(nc.positiveSign)) {
        text.remove_prefix(nc.positiveSign.size());
    }
    if (real) {
        // Compared after the sign was removed, so signed infinities match. NaN is left out here:
        // ParseReal takes it earlier, and a signed one fails below for lack of digits.
        if (EqualsIgnoreAsciiCase(text, INFINITY_TEXT) || text == INFINITY_SIGN) {
            number.kind = ScannedNumber::Kind::Infinity;
            return number;
        }
    }

    std::size_t pos = 0;
    int groupDigits = 0;
    bool grouped = false;
    while (pos < text.size()) {
        if (IsDigit(text[pos])) {
            number.intDigits += text[pos++];
            ++groupDigits;
            continue;
        }
        const std::size_t separator = MatchGroupSeparator(text.substr(pos), nc.groupSeparator);
        // A separator is used only between two digits. Otherwise the loop stops in front of it,
        // and in "1,234," the leftover comma makes the final check fail.
        if (separator == 0 || groupDigits == 0 || pos + separator >= text.size() || !IsDigit(text[pos + separator])) {
            break;
        }
        // The group that just ended must have exactly three digits, or one to three when it is the
        // first: "1234,567" is refused.
        if (grouped ? groupDigits != 3 : groupDigits > 3) return std::nullopt;
        grouped = true;
        groupDigits = 0;
        pos += separator;
    }
    // The last group has no separator after it and is checked here, which refuses "1,23".
    if (grouped && groupDigits != 3) return std::nullopt;

    if (real && text.substr(pos).starts_with(nc.decimalSeparator)) {
        pos += nc.decimalSeparator.size();
        while (pos < text.size() && IsDigit(text[pos])) number.fracDigits += text[pos++];
    }
    // Digits on one side of the separator are enough: "5." and ".5" pass, a lone separator does
    // not.
    if (number.intDigits.empty() && number.fracDigits.empty()) return std::nullopt;

    if (real && pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (text.substr(pos).starts_with(nc.negativeSign)) {
            negativeExponent = true;
            pos += nc.negativeSign.size();
        } else if (text.substr(pos).starts_with(nc.positiveSign)) {
            pos += nc.positiveSign.size();
        }
        if (pos == text.size() || !IsDigit(text[pos])) return std::nullopt;
        while (pos < text.size() && IsDigit(text[pos])) {
            // Capped at each digit, so a very long exponent neither overflows nor is rejected; it
            // simply stays far out of range.
            number.exponent = std::min(EXPONENT_LIMIT, number.exponent * 10 + (text[pos++] - '0'));
        }
        if (negativeExponent) number.exponent = -number.exponent;
    }
    // Whatever the grammar did not use up, such as a second decimal separator, rejects the text.
    if (pos != text.size()) return std::nullopt;
    return number;
}

template <class T>
std::optional<T> ParseReal(std::string_view text, const NumberConventions& nc) {
    const std::string_view trimmed = Trim(text);
    if (EqualsIgnoreAsciiCase(trimmed, NAN_TEXT)) return std::numeric_limits<T>::quiet_NaN();
    const auto number = ScanNumber(trimmed, nc, true);
    if (!number) return std::nullopt;
    const T sign = number->negative ? T(-1) : T(1);
    if (number->kind == ScannedNumber::Kind::Infinity) return sign * std::numeric_limits<T>::infinity();

    // Rebuilt with a '.' and without groups because from_chars knows nothing of the culture:
    // "1.234,5" in a culture that groups with a point becomes "1234.5e0".
    const std::string plain = number->intDigits + '.' + number->fracDigits + 'e' + std::to_string(number->exponent);
    T value{};
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the type: the decimal exponent of the first significant digit
        // tells an overflow from an underflow.
        const std::size_t firstInt = number->intDigits.find_first_not_of('0');
        const long magnitude = firstInt != std::string::npos
                                   ? static_cast<long>(number->intDigits.size() - firstInt) + number->exponent
                                   : -static_cast<long>(number->fracDigits.find_first_not_of('0')) + number->exponent;
        return sign * (magnitude > 0 ? std::numeric_limits<T>::infinity() : T(0));
    }
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return std::nullopt;
    // The sign is applied last, by multiplication, which also turns "-0" into negative zero.
    return sign * value;
}

}  // namespace

std::string Culture::FormatGeneral(float value) const { return FormatFloatingValue(value, "G", numberConventions); }
std::string Culture::FormatGeneral(double value) const { return FormatFloatingValue(value, "G", numberConventions); }

std::string Culture::FormatFixed(double value, int decimals) const {
    CheckPrecision(decimals, "decimals");
    if (auto special = SpecialText(value, numberConventions)) return *special;
    return Fixed(ShortestDecimal(value), decimals, numberConventions, false);
}

std::string Culture::FormatFixed(float value, int decimals) const {
    CheckPrecision(decimals, "decimals");
    if (auto special = SpecialText(value, numberConventions)) return *special;
    return Fixed(ShortestDecimal(value), decimals, numberConventions, false);
}

std::string Culture::FormatInteger(std::int64_t value, int minDigits) const {
    CheckPrecision(minDigits, "minimum digits");
    return MinimumDigits(value < 0, Magnitude(value), minDigits, numberConventions);
}

std::string Culture::FormatValue(const FormatArg& value, std::string_view format) const {
    // Picks the formatter by the type held in the variant. Bools and text return before the format
    // is looked at, so even a malformed format does not throw for them.
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? "True" : "False";
            } else if constexpr (std::is_same_v<T, std::string_view>) {
                return std::string(v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return FormatIntegerValue(v < 0, Magnitude(v), format, numberConventions);
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                return FormatIntegerValue(false, v, format, numberConventions);
            } else {
                return FormatFloatingValue(v, format, numberConventions);
            }
        },
        value);
}

std::optional<float> Culture::ParseFloat(std::string_view text) const {
    return ParseReal<float>(text, numberConventions);
}
std::optional<double> Culture::ParseDouble(std::string_view text) const {
    return ParseReal<double>(text, numberConventions);
}

std::optional<std::int32_t> Culture::ParseInt(std::string_view text) const {
    const auto number = ScanNumber(text, numberConventions, false);
    if (!number) return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : number->intDigits) {
        magnitude = magnitude * 10 + (c - '0');
        // One more than the int32 maximum is let through, since it is the magnitude of the
        // smallest int32. Stopping here also keeps the sum small enough for int64 with any number
        // of digits.
        if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    const std::int64_t value = number->negative ? -magnitude : magnitude;
    // Refuses 2147483648 without a minus sign, the one value the loop admits that does not fit.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace Loomwork::Platform
