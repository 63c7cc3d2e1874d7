/*
 * Checks number formatting, composite format strings and number parsing across the cultures.
 * Formatting tests compare exact text, and a seeded random test feeds that text back through
 * ParseFloat and ParseDouble to prove that no bits are lost. Parsing tests share ExpectParses,
 * which tells refusal, NaN and signed zero apart. Bad format strings must raise FormatError,
 * whereas bad number text gives an empty optional, so the two kinds of failure are tested
 * differently.
 */
#include "platform/base/culture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/base/random.hpp"

namespace Loomwork::Platform {
namespace {

const Culture& Named(std::string_view name) {
    const Culture* culture = Culture::Find(name);
    // Throwing makes a mistyped name fail the test with a message instead of dereferencing a null
    // pointer.
    if (culture == nullptr) throw std::invalid_argument("no culture " + std::string(name));
    return *culture;
}

constexpr float FLOAT_INF = std::numeric_limits<float>::infinity();
constexpr double DOUBLE_INF = std::numeric_limits<double>::infinity();

TEST(Culture, FindsTableCulturesByNameIgnoringCase) {
    // Comparing addresses shows that Find returns the shared culture object itself, not an equal
    // one.
    EXPECT_EQ(Culture::Find(""), &Culture::Invariant());
    ASSERT_NE(Culture::Find("de-de"), nullptr);
    // The lookup ignores case, but name() still gives the spelling held in the table.
    EXPECT_EQ(Culture::Find("de-de")->name(), "de-DE");
    EXPECT_EQ(Culture::Find("xx-XX"), nullptr);
    // A language without its region is no match; the whole name is needed.
    EXPECT_EQ(Culture::Find("en"), nullptr);
    // Adding or removing a culture means changing this count.
    EXPECT_EQ(Culture::All().size(), 9u);
    // This also guards against duplicate names: a second culture with the same name could not be
    // found at its own address.
    for (const Culture& culture : Culture::All()) EXPECT_EQ(Culture::Find(culture.name()), &culture);
}

TEST(CultureGeneralFormat, FloatUsesShortestDigitsAndSevenDigitFixedRange) {
    // Plain notation runs from 0.0001 up to, but not including, 1E+07, and outside it the exponent
    // has a sign and at least two digits. So 1234567 stays plain while 12345678 becomes
    // 1.2345678E+07 with all its digits kept. Negative zero keeps its sign.
    const struct {
        float value;
        const char* text;
    } CASES[] = {
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.2345678E+07"},
        {16777216.0f, "1.6777216E+07"},
        {1e7f, "1E+07"},
        {1e15f, "1E+15"},
        {2.5f, "2.5"},
        {-1.5f, "-1.5"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},  // nine digits are the shortest that read back
        {100.0f, "100"},
        {123.456f, "123.456"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1e-45f, "1E-45"},
        {std::numeric_limits<float>::max(), "3.4028235E+38"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {FLOAT_INF, "Infinity"},
        {-FLOAT_INF, "-Infinity"},
    };
    // The float overload matters here: 0.1f widened to double would need the digits
    // 0.10000000149011612 instead of 0.1.
    for (const auto& c : CASES) EXPECT_EQ(Culture::Invariant().FormatGeneral(c.value), c.text) << c.text;
}

TEST(CultureGeneralFormat, DoubleUsesFifteenDigitFixedRange) {
    // The upper limit for double is 1E+15, so 12345678 stays plain here although the float of the
    // same value does not. The limit governs notation only: 1234567890123456 keeps its sixteen
    // digits in exponent form.
    const struct {
        double value;
        const char* text;
    } CASES[] = {
        {0.1, "0.1"},
        {2.5, "2.5"},
        {12345678.0, "12345678"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1.234567890123456E+15"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.00001, "1E-05"},
        {0.00012345, "0.00012345"},
        {1e300, "1E+300"},
        {-2.5e-300, "-2.5E-300"},
        {5e-324, "5E-324"},
        {-0.0, "-0"},
        {-DOUBLE_INF, "-Infinity"},
    };
    for (const auto& c : CASES) EXPECT_EQ(Culture::Invariant().FormatGeneral(c.value), c.text) << c.text;
}

TEST(CultureGeneralFormat, UsesTheCultureDecimalSeparatorAndNoGroups) {
    EXPECT_EQ(Named("de-DE").FormatGeneral(2.5f), "2,5");
    EXPECT_EQ(Named("de-DE").FormatGeneral(1234567.0f), "1234567");
    EXPECT_EQ(Named("fr-FR").FormatGeneral(12345678.0f), "1,2345678E+07");
    EXPECT_EQ(Named("ja-JP").FormatGeneral(-0.25), "-0.25");
}

TEST(CultureGeneralFormat, ReadsBackExactlyInEveryCulture) {
    // A constant seed gives the same values on each run, so a failure can be repeated.
    Random random(7);
    for (const Culture& culture : Culture::All()) {
        for (int i = 0; i < 2000; ++i) {
            const std::uint32_t bits = random.NextUInt32();
            float f;
            // Copying raw bits reaches the full span of floats, including subnormals and negative
            // zero, which scaling a random fraction would hardly ever hit.
            std::memcpy(&f, &bits, sizeof f);
            // Infinities and NaN are skipped; NaN in particular has many bit patterns but a single
            // text, so its bits could not be compared.
            if (!std::isfinite(f)) continue;
            const std::string text = culture.FormatGeneral(f);
            const auto back = culture.ParseFloat(text);
            ASSERT_TRUE(back.has_value()) << culture.name() << " " << text;
            // Comparing bytes catches a lost minus on zero, which == would miss because 0.0 equals
            // -0.0.
            EXPECT_EQ(std::memcmp(&*back, &f, sizeof f), 0) << culture.name() << " " << text;

            // A float widened to double leaves the low mantissa bits zero. Multiplying fills some
            // of them, so the double path is tested with longer digit strings.
            const double d = static_cast<double>(f) * (1.0 + random.Value()) * 1e10;
            const auto backDouble = culture.ParseDouble(culture.FormatGeneral(d));
            ASSERT_TRUE(backDouble.has_value());
            EXPECT_EQ(*backDouble, d) << culture.FormatGeneral(d);
        }
    }
}

TEST(CultureFixedFormat, RoundsHalfAwayFromZeroOnTheDecimalDigits) {
    // Rounding works on the shortest decimal text, and a tie moves away from zero: 0.125 gives
    // 0.13 and -2.5 gives -3. Carries may lengthen the number, as 999.9996 becomes 1000.000. A
    // negative value that rounds to zero keeps its minus here.
    const struct {
        double value;
        int decimals;
        const char* text;
    } CASES[] = {
        {2.675, 2, "2.68"},  // binary value is 2.67499999...; its decimal text decides
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.4, 0, "0"},
        {0.0, 3, "0.000"},
        {-0.001, 2, "-0.00"},
        {999.9996, 3, "1000.000"},
        {1.23456789, 3, "1.235"},
        {1.0005, 3, "1.001"},
        {1234.5, 2, "1234.50"},
        {1e20, 1, "100000000000000000000.0"},
        {0.000001, 3, "0.000"},
        {0.0005, 3, "0.001"},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(Culture::Invariant().FormatFixed(c.value, c.decimals), c.text) << c.value << " F" << c.decimals;
    }
    // Widened to double, 2.675f is about 2.67499995 and would round to 2.67.
    EXPECT_EQ(Culture::Invariant().FormatFixed(2.675f, 2), "2.68");  // the float's own digits
    EXPECT_EQ(Named("de-DE").FormatFixed(1234.5, 2), "1234,50");
    // NaN and infinities come out as words, whatever number of decimals is asked for.
    EXPECT_EQ(Culture::Invariant().FormatFixed(std::nan(""), 2), "NaN");
    EXPECT_EQ(Culture::Invariant().FormatFixed(-DOUBLE_INF, 2), "-Infinity");
    EXPECT_THROW(Culture::Invariant().FormatFixed(1.0, -1), FormatError);
    EXPECT_THROW(Culture::Invariant().FormatFixed(1.0, 100), FormatError);
}

TEST(CultureIntegerFormat, PadsToMinimumDigitsAfterTheSign) {
    const Culture& c = Culture::Invariant();
    EXPECT_EQ(c.FormatInteger(1, 2), "01");
    // The sign does not count towards the minimum, so -1 with two digits is three characters long.
    EXPECT_EQ(c.FormatInteger(-1, 2), "-01");
    EXPECT_EQ(c.FormatInteger(123, 2), "123");
    // Zero still prints one digit when the minimum is 0, unlike the custom format "#" below.
    EXPECT_EQ(c.FormatInteger(0, 0), "0");
    // The magnitude of this value does not fit in a signed 64-bit integer, so the digits cannot be
    // had by simply negating it.
    EXPECT_EQ(c.FormatInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_THROW(c.FormatInteger(1, 100), FormatError);
}

TEST(CultureCompositeFormat, FormatsItemsWithStandardAndCustomFormats) {
    const Culture& inv = Culture::Invariant();
    // Only the pattern is scanned for colons and braces; the colon inside the argument is plain
    // text.
    EXPECT_EQ(inv.Format("gamedata:{0:D2}:{1}", 1, "variables:global"), "gamedata:01:variables:global");
    EXPECT_EQ(inv.Format("gamedata:{0:D2}:{1}", 123, std::string("scenes-data")), "gamedata:123:scenes-data");
    EXPECT_EQ(inv.Format("{0:D2}", -1), "-01");
    EXPECT_EQ(inv.Format("{0:00}", 3), "03");
    EXPECT_EQ(inv.Format("{0:00}", 123), "123");
    EXPECT_EQ(inv.Format("{0:00}", -3), "-03");
    // The half rounds away from zero before padding: 2.5 becomes 3, then 03.
    EXPECT_EQ(inv.Format("{0:00}", 2.5f), "03");
    EXPECT_EQ(inv.Format("{0:0.00}", 2.5), "2.50");
    EXPECT_EQ(inv.Format("{0:0.00}", 2.675), "2.68");
    // Custom formats drop the minus when the rounded value is zero, whereas FormatFixed gives
    // "-0.00".
    EXPECT_EQ(inv.Format("{0:0.00}", -0.001), "0.00");
    EXPECT_EQ(inv.Format("{0:0.##}", 1.5), "1.5");
    // A # prints only a digit that is needed, so the zero before the separator vanishes.
    EXPECT_EQ(inv.Format("{0:#.##}", 0.5), ".5");
    EXPECT_EQ(inv.Format("{0:#}", 0), "");
    // A comma between digit places turns on grouping in threes.
    EXPECT_EQ(inv.Format("{0:#,##0.00}", 1234567.891), "1,234,567.89");
    // A comma after the last digit place divides by 1000 instead: 1234567 becomes 1234.567, then
    // 1235.
    EXPECT_EQ(inv.Format("{0:0,}", 1234567), "1235");
    // Quotes and backslashes turn format characters into literal text, so the quoted # is printed
    // and only the 0 takes a digit.
    EXPECT_EQ(inv.Format("{0:'#'0 \\p\\t}", 5), "#5 pt");
    EXPECT_EQ(inv.Format("{0:F3}", 1.0005), "1.001");
    EXPECT_EQ(inv.Format("{0:F}", 5), "5.00");
    EXPECT_EQ(inv.Format("{0:N0}", 1234567), "1,234,567");
    EXPECT_EQ(inv.Format("{0:N2}", -1234.567), "-1,234.57");
    // Rounding comes before grouping: 999.5 turns into 1000, which then needs a separator.
    EXPECT_EQ(inv.Format("{0:N0}", 999.5f), "1,000");
    // With three significant digits plain notation holds only values below 1000, so 1234.5 goes to
    // exponent form.
    EXPECT_EQ(inv.Format("{0:G3}", 1234.5), "1.23E+03");
    EXPECT_EQ(inv.Format("{0:G}", 12345678), "12345678");  // integers never switch to exponents
    EXPECT_EQ(inv.Format("{0}", 12345678.0f), "1.2345678E+07");
    EXPECT_EQ(inv.Format("{0} {1} {0}", "a", 2.5f), "a 2.5 a");
    // The largest 64-bit unsigned value would turn negative if it were passed through a signed
    // integer.
    EXPECT_EQ(inv.Format("{0}|{1}|{2}", true, 'x', static_cast<std::uint64_t>(18446744073709551615ull)),
              "True|x|18446744073709551615");
    // Doubled braces are read first from the left: {{ gives one brace, {0} is the item, and }}
    // gives the closing brace.
    EXPECT_EQ(inv.Format("{{{0}}} {{}}", 5), "{5} {}");
    // A positive width aligns right and a negative one left. The width is a minimum, so "long" is
    // not cut to 3.
    EXPECT_EQ(inv.Format("{0,5}|{1,-5}|{2,3}", 42, "ab", "long"), "   42|ab   |long");
    EXPECT_EQ(inv.Format("{0,-4}|", "é"), "é   |");   // pads by characters, not bytes
    EXPECT_EQ(inv.Format("{0:D2}", "text"), "text");  // text ignores the format
    EXPECT_EQ(inv.Format("no items"), "no items");
}

TEST(CultureCompositeFormat, UsesTheCultureSeparators) {
    EXPECT_EQ(Named("de-DE").Format("{0:N0} {1:0.00} {2}", 1234567, 2.5, 0.5f), "1.234.567 2,50 0,5");
    // The group separator is a narrow no-break space, and 1234.25 is a tie at one decimal, so it
    // rounds up to 1234,3.
    EXPECT_EQ(Named("fr-FR").Format("{0:N1}", 1234.25), "1\u202F234,3");
    EXPECT_EQ(Named("en-US").Format("{0:#,0}", 1000), "1,000");
}

TEST(CultureCompositeFormat, RejectsMalformedPatternsWithClearErrors) {
    // One integer argument is passed to each pattern, so "{1}" fails on its index, which counts
    // from zero. The unsupported letters, sections and exponents must be refused outright instead
    // of being printed as literal text.
    const struct {
        const char* pattern;
        const char* message;  // part of the error text
    } CASES[] = {
        {"{0", "not closed"},
        {"{", "argument index"},
        {"a}b", "'}' without '{'"},
        {"{a}", "argument index"},
        {"{-1}", "argument index"},
        {"{1}", "argument 1 requested, 1 given"},
        {"{0,}", "alignment"},
        {"{0:{}}", "'{' inside a format"},
        {"{0 x}", "expected ',', ':' or '}'"},
        {"{99999999999}", "too large"},
        {"{0:X}", "not supported"},
        {"{0:P}", "not supported"},
        {"{0:0%}", "percent"},
        {"{0:0;(0)}", "sections"},
        {"{0:0.0E+0}", "exponent"},
        {"{0:'abc}", "unterminated quote"},
        {"{0:F100}", "precision"},
    };
    for (const auto& c : CASES) {
        try {
            (void)Culture::Invariant().Format(c.pattern, 7);
            ADD_FAILURE() << c.pattern << " did not throw";
        } catch (const FormatError& error) {
            // Only a part of the message is compared, so the wording around it may change freely.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.pattern << ": " << error.what();
        }
    }
    // D needs a whole-number argument; a float is an error, not rounded.
    EXPECT_THROW((void)Culture::Invariant().Format("{0:D2}", 1.5f), FormatError);
    EXPECT_THROW((void)Culture::Invariant().Format("{0}"), FormatError);
}

struct ParseCase {
    const char* text;
    std::optional<double> value;  // nullopt: rejected
};

// The helper returns void because ASSERT_TRUE leaves the function on failure. That skips the rest
// of the current list only, and the calling test goes on with its next list.
void ExpectParses(const Culture& culture, std::initializer_list<ParseCase> cases) {
    for (const ParseCase& c : cases) {
        const auto parsed = culture.ParseDouble(c.text);
        // This asks whether a value is expected at all; an expected 0.0 still counts as present.
        if (!c.value) {
            EXPECT_FALSE(parsed.has_value()) << culture.name() << " accepted \"" << c.text << "\"";
        } else if (std::isnan(*c.value)) {
            EXPECT_TRUE(parsed && std::isnan(*parsed)) << c.text;
        } else {
            ASSERT_TRUE(parsed.has_value()) << culture.name() << " rejected \"" << c.text << "\"";
            EXPECT_EQ(*parsed, *c.value) << c.text;
            // The equality above treats 0.0 and -0.0 as the same, so the sign is compared
            // separately.
            EXPECT_EQ(std::signbit(*parsed), std::signbit(*c.value)) << c.text;
        }
    }
}

TEST(CultureParse, InvariantAcceptsTheDocumentedGrammar) {
    // Overflow gives an infinity and underflow a zero, both with the sign kept, and neither is
    // refused. An exponent too long for an integer must not wrap round: with a nonzero number it
    // gives infinity, but 0e99999999999 stays 0.
    ExpectParses(Culture::Invariant(), {
                                           {"2.5", 2.5},
                                           {" 2.5 ", 2.5},
                                           {"\t-2.5\r\n", -2.5},
                                           {"+3", 3.0},
                                           {"1e3", 1000.0},
                                           {"1E-3", 0.001},
                                           {"-1.5e+2", -150.0},
                                           {"1,234.5", 1234.5},
                                           {"1,234,567", 1234567.0},
                                           {".5", 0.5},
                                           {"5.", 5.0},
                                           {"007", 7.0},
                                           {"-0", -0.0},
                                           {"1.2345678E+07", 12345678.0},
                                           {"NaN", std::nan("")},
                                           {"nan", std::nan("")},
                                           {"Infinity", DOUBLE_INF},
                                           {"-Infinity", -DOUBLE_INF},
                                           {"+infinity", DOUBLE_INF},
                                           {"\u221E", DOUBLE_INF},
                                           {"-\u221E", -DOUBLE_INF},
                                           {"1e400", DOUBLE_INF},
                                           {"-1e400", -DOUBLE_INF},
                                           {"1e-400", 0.0},
                                           {"-1e-400", -0.0},
                                           {"1e99999999999999999999", DOUBLE_INF},
                                           {"0e99999999999", 0.0},
                                       });
}

TEST(CultureParse, InvariantRejectsJunk) {
    // Group separators must stand where they belong: at most three digits before the first,
    // exactly three after each, and none after the decimal point. So "1,23", "1234,567" and
    // "1.5,0" all fail. NaN takes no sign, although Infinity does, and digits other than ASCII
    // ones are refused.
    ExpectParses(Culture::Invariant(), {
                                           {"", std::nullopt},
                                           {"   ", std::nullopt},
                                           {"2.5x", std::nullopt},
                                           {"x2.5", std::nullopt},
                                           {"0x10", std::nullopt},
                                           {"1.2.3", std::nullopt},
                                           {"1..2", std::nullopt},
                                           {"1,23", std::nullopt},
                                           {"12,34.5", std::nullopt},
                                           {"1234,567", std::nullopt},
                                           {",5", std::nullopt},
                                           {"1,", std::nullopt},
                                           {"1,,000", std::nullopt},
                                           {"1.5,0", std::nullopt},
                                           {"1 000", std::nullopt},
                                           {"1e", std::nullopt},
                                           {"1e+", std::nullopt},
                                           {"e5", std::nullopt},
                                           {".", std::nullopt},
                                           {"-", std::nullopt},
                                           {"--1", std::nullopt},
                                           {"+-1", std::nullopt},
                                           {"- 1", std::nullopt},
                                           {"-NaN", std::nullopt},
                                           {"NaNx", std::nullopt},
                                           {"Infinit", std::nullopt},
                                           {"1\xD9\xA1", std::nullopt},  // ARABIC-INDIC DIGIT
                                                                         // ONE
                                           {"2,5", std::nullopt},
                                       });
}

TEST(CultureParse, UsesEachCultureSeparators) {
    // The dot groups digits here, so 2.5 must fail; reading it as 25 would silently change the
    // value.
    ExpectParses(Named("de-DE"), {
                                     {"2,5", 2.5},
                                     {"1.234,5", 1234.5},
                                     {"-1.234.567,25", -1234567.25},
                                     {"1e3", 1000.0},
                                     {"2.5", std::nullopt},  // a group of one digit: not read as 25
                                     {"1,2,3", std::nullopt},
                                     {"1.23,4", std::nullopt},
                                 });
    // Output uses U+202F, but a plain space and a no-break space are accepted as group separators
    // too.
    ExpectParses(Named("fr-FR"), {
                                     {"1\u202F234,5", 1234.5},
                                     {"1 234,5", 1234.5},  // the plain space people type
                                     {"1\u00A0234\u00A0567", 1234567.0},
                                     {"1.5", std::nullopt},
                                 });
    ExpectParses(Named("en-US"), {{"1,234.5", 1234.5}, {"2,5", std::nullopt}});
    ExpectParses(Named("ja-JP"), {{"-0.25", -0.25}});
}

TEST(CultureParse, FloatRoundsOnceAndOverflowsToInfinity) {
    const Culture& c = Culture::Invariant();
    EXPECT_EQ(c.ParseFloat("0.1"), 0.1f);
    // 2^24 + 1 lies halfway between two floats, and the tie goes to the even one, 16777216.
    EXPECT_EQ(c.ParseFloat("16777217"), 16777216.0f);
    EXPECT_EQ(c.ParseFloat("3.4028235e38"), std::numeric_limits<float>::max());
    // Values past the largest float become infinity, so the optional is still filled.
    EXPECT_EQ(c.ParseFloat("3.5e38"), FLOAT_INF);
    EXPECT_EQ(c.ParseFloat("-1e39"), -FLOAT_INF);
    EXPECT_EQ(c.ParseFloat("1e-50"), 0.0f);
    // The smallest subnormal is about 1.4e-45, the float nearest to 1e-45, while 1e-50 above is
    // nearer to zero.
    EXPECT_EQ(c.ParseFloat("1e-45"), std::numeric_limits<float>::denorm_min());
    EXPECT_FALSE(c.ParseFloat("2.5x").has_value());
}

TEST(CultureParse, IntAcceptsOnlyWholeNumbersInRange) {
    // Grouping and outer spaces are allowed, but a decimal part or an exponent is refused even
    // when the value is whole, as in "1.0" and "1e3". Out-of-range numbers are refused too,
    // neither clamped nor wrapped. In de-DE the same "1.000" shape is a grouped thousand.
    const struct {
        const char* culture;
        const char* text;
        std::optional<std::int32_t> value;
    } CASES[] = {
        {"", "42", 42},
        {"", " -42 ", -42},
        {"", "+7", 7},
        {"", "007", 7},
        {"", "2147483647", 2147483647},
        {"", "-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"", "1,000", 1000},
        {"", "2147483648", std::nullopt},
        {"", "-2147483649", std::nullopt},
        {"", "99999999999999999999", std::nullopt},
        {"", "1.5", std::nullopt},
        {"", "1.0", std::nullopt},
        {"", "1e3", std::nullopt},
        {"", "", std::nullopt},
        {"", "12a", std::nullopt},
        {"", "0x10", std::nullopt},
        {"", "Infinity", std::nullopt},
        {"de-DE", "1.000", 1000},
        {"de-DE", "1,5", std::nullopt},
    };
    for (const auto& c : CASES) EXPECT_EQ(Named(c.culture).ParseInt(c.text), c.value) << c.culture << " " << c.text;
}

}  // namespace
}  // namespace Loomwork::Platform
