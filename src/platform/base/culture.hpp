#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/base/date_time.hpp"

namespace Loomwork::Platform {

// A malformed composite pattern, an argument index out of range, or a format
// that does not apply to its argument.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument of Culture::Format. Integers keep their full range; text is
// borrowed for the duration of the call.
using FormatArg = std::variant<std::int64_t, std::uint64_t, float, double, bool, std::string_view>;

template <class T>
FormatArg ToFormatArg(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string_view(&value, 1);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<std::uint64_t>(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return value;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return value != nullptr ? std::string_view(value) : std::string_view();
    } else {
        static_assert(std::is_convertible_v<const T&, std::string_view>,
                      "Format takes integers, floating-point numbers, bools and text");
        return std::string_view(value);
    }
}

struct NumberConventions {
    std::string_view decimalSeparator;
    std::string_view groupSeparator;  // groups of three digits
    std::string_view negativeSign;
    std::string_view positiveSign;
};

struct CalendarNames {
    std::array<std::string_view, 12> months;
    std::array<std::string_view, 12> abbreviatedMonths;
    std::array<std::string_view, 7> days;  // Sunday first
    std::array<std::string_view, 7> abbreviatedDays;
};

struct DateConventions {
    std::string_view dateSeparator;  // what '/' in a pattern writes
    std::string_view timeSeparator;  // what ':' in a pattern writes
    std::string_view shortDatePattern;
    std::string_view longDatePattern;
    std::string_view shortTimePattern;
    std::string_view longTimePattern;
    std::string_view amDesignator;
    std::string_view pmDesignator;
    const CalendarNames* names;
};

// A named set of number and date conventions, taken from a fixed table:
// the invariant culture (name "") and "en-US", "en-GB", "de-DE", "fr-FR",
// "es-ES", "it-IT", "pt-BR", "ja-JP". Every culture writes "NaN", "Infinity" and
// "-Infinity" for the special values and 'E' for exponents.
class Culture {
public:
    static const Culture& Invariant();
    // Looks a culture up by name, ignoring ASCII case; "" is the invariant culture.
    // nullptr for a name outside the table.
    static const Culture* Find(std::string_view name);
    static std::span<const Culture> All();

    std::string_view name() const { return cultureName; }
    const NumberConventions& numbers() const { return numberConventions; }
    const DateConventions& dates() const { return dateConventions; }

    // ---- Numbers to text ----

    // The shortest digits that read back as the same value. With the value
    // written d.ddd x 10^e: fixed notation when -5 < e < 7 (float) or 15
    // (double), else "d.dddE+XX" (exponent sign always, at least two digits).
    // No group separators. NaN gives "NaN", infinities "Infinity"/"-Infinity",
    // negative zero "-0".
    std::string FormatGeneral(float value) const;
    std::string FormatGeneral(double value) const;

    // `decimals` (0-99) digits after the separator. Rounds half away from zero on
    // the value's shortest decimal digits (the float's own digits for a float), so
    // 2.675 with 2 decimals gives "2.68". Negative values keep their sign even when
    // they round to zero ("-0.00"). Throws FormatError for decimals outside 0-99.
    std::string FormatFixed(double value, int decimals) const;
    std::string FormatFixed(float value, int decimals) const;

    // At least `minDigits` (0-99) digits, zero-padded after the sign: 1 -> "01",
    // -1 -> "-01" for 2. Throws FormatError for minDigits outside 0-99.
    std::string FormatInteger(std::int64_t value, int minDigits = 1) const;

    // Composite formatting: "{index[,alignment][:format]}" items, "{{" and "}}"
    // for literal braces. Formats for numbers:
    //   D[n]  integers only, at least n digits
    //   F[n]  fixed, n decimals (default 2)
    //   N[n]  fixed with group separators, n decimals (default 2)
    //   G[n]  general; with n > 0 rounded to n significant digits and exponent
    //         form from 10^n; R is the same as G
    //   custom patterns of '0' (digit or zero), '#' (digit if any), '.' (decimal
    //         separator), ',' (group separators when between digit placeholders,
    //         divides by 1000 when just before the point or the end), quoted or
    //         backslash-escaped literals; '%', the per-mille sign, ';' sections
    //         and "E0" exponents are not supported and throw. A value that rounds
    //         to zero is written without a sign.
    // Bools write "True"/"False"; text and bools ignore the format. Alignment pads
    // with spaces to its width, on the left when positive, on the right when
    // negative. Throws FormatError, naming the position, for a malformed pattern,
    // an index without an argument or an unsupported format.
    template <class... Args>
    std::string Format(std::string_view pattern, const Args&... args) const {
        const std::array<FormatArg, sizeof...(Args)> list{ToFormatArg(args)...};
        return FormatList(pattern, list);
    }
    std::string FormatList(std::string_view pattern, std::span<const FormatArg> args) const;
    // One value with one format, as inside a "{0:format}" item.
    std::string FormatValue(const FormatArg& value, std::string_view format) const;

    // ---- Text to numbers ----
    // Accepted, with this culture's separators and signs:
    //   optional white space (space, tab, CR, LF, VT, FF) around the number;
    //   an optional leading negative or positive sign;
    //   decimal digits, optionally grouped with the group separator in groups of
    //   three after a first group of one to three digits ("1,234,567"; not "1,23");
    //   a culture whose group separator is a no-break space also takes a plain space;
    //   float/double only: an optional decimal separator with optional digits
    //   after it (at least one digit in all), then an optional exponent: 'e' or
    //   'E', an optional sign and at least one digit;
    //   float/double only, instead of digits: "NaN" (no sign), "Infinity" or the
    //   infinity sign (optionally signed), letters in any case.
    // Rejected: empty or blank text, anything else before or after the number,
    // hex ("0x10"), a second decimal separator, group separators in the fraction.
    // Values beyond the type's range read as an infinity with the sign; values too
    // small read as zero. ParseInt takes no decimal separator or exponent and
    // rejects values outside int32.
    std::optional<float> ParseFloat(std::string_view text) const;
    std::optional<double> ParseDouble(std::string_view text) const;
    std::optional<std::int32_t> ParseInt(std::string_view text) const;

    // ---- Dates and times ----

    // A single-letter pattern is a standard one: "d" short date, "D" long date,
    // "t" short time, "T" long time, "f"/"F" long date with short/long time,
    // "g"/"G" short date with short/long time, "s" sortable
    // (yyyy-MM-ddTHH:mm:ss); an empty pattern is "G". Other single letters throw
    // FormatError. Longer patterns are custom: y (year % 100), yy, yyyy (at least
    // as many digits as letters), M, MM, MMM and MMMM (month number or names), d,
    // dd, ddd and dddd (day number or day names), H, HH (24-hour), h, hh (12-hour),
    // m, mm, s, ss, f to fffffff (fraction digits), F to FFFFFFF (the same without
    // trailing zeros), t (first letter of the AM/PM designator), tt, '/' and ':'
    // (the culture's separators), '...' or "..." literals, \ escapes, % before a
    // lone specifier; other characters are copied. Unsupported specifiers (g, z,
    // K) and unterminated quotes throw FormatError.
    std::string FormatDateTime(const DateTime& value, std::string_view pattern = "G") const;

    // Reads what FormatDateTime(value, "G") of this culture writes, or the ISO
    // form yyyy-MM-ddTHH:mm:ss[.fff], with white space around it allowed. One-digit
    // fields of the pattern take one or two digits; the AM/PM designator matches
    // in any ASCII case. nullopt for anything else or an invalid date; never throws.
    std::optional<DateTime> ParseDateTime(std::string_view text) const;

private:
    constexpr Culture(std::string_view name, NumberConventions numbers, DateConventions dates)
        : cultureName(name), numberConventions(numbers), dateConventions(dates) {}

    friend struct CultureTable;

    std::string_view cultureName;
    NumberConventions numberConventions;
    DateConventions dateConventions;
};

}  // namespace Loomwork::Platform
