/*
 * Checks how cultures write dates as text and read them back. Most tests run a table of cases
 * through FormatDateTime or ParseDateTime and compare the result with literal text or an optional
 * date. One test instead sends dates through both directions in each listed culture, so the
 * general pattern and the parser have to stay in step. Unsupported patterns must end in
 * FormatError, while unreadable text gives an empty optional.
 */
#include "platform/base/culture.hpp"

#include <gtest/gtest.h>

namespace Loomwork::Platform {
namespace {

// The name must be one that Find knows, because the returned pointer is dereferenced directly.
const Culture& Named(std::string_view name) { return *Culture::Find(name); }

// Day 31 cannot pass for a month, hour 15 separates 24-hour from 12-hour output, and the one-digit
// month, minute, second and millisecond show whether zeros are padded.
const DateTime SAMPLE(2026, 1, 31, 15, 4, 5, 7);  // a Saturday afternoon

TEST(CultureDates, GeneralPatternOfEachCulture) {
    const struct {
        const char* culture;
        const char* text;
    } CASES[] = {
        {"", "01/31/2026 15:04:05"},      {"en-US", "1/31/2026 3:04:05 PM"}, {"en-GB", "31/01/2026 15:04:05"},
        {"de-DE", "31.01.2026 15:04:05"}, {"fr-FR", "31/01/2026 15:04:05"},  {"es-ES", "31/01/2026 15:04:05"},
        {"it-IT", "31/01/2026 15:04:05"}, {"pt-BR", "31/01/2026 15:04:05"},  {"ja-JP", "2026/01/31 15:04:05"},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(Named(c.culture).FormatDateTime(SAMPLE, "G"), c.text) << c.culture;
        // An empty pattern must give the same text as "G".
        EXPECT_EQ(Named(c.culture).FormatDateTime(SAMPLE, ""), c.text) << c.culture;
    }
}

TEST(CultureDates, StandardPatternsWithNames) {
    // A single letter picks a whole pattern of the culture, whereas "tt h" is read piece by piece.
    // The "s" row keeps its dashes even in de-DE, whose own dates use dots.
    const struct {
        const char* culture;
        const char* pattern;
        const char* text;
    } CASES[] = {
        {"en-US", "D", "Saturday, January 31, 2026"},
        {"en-US", "t", "3:04 PM"},
        {"en-US", "g", "1/31/2026 3:04 PM"},
        {"", "D", "Saturday, 31 January 2026"},
        {"de-DE", "D", "Samstag, 31. Januar 2026"},
        {"fr-FR", "F", "samedi 31 janvier 2026 15:04:05"},
        {"es-ES", "D", "sábado, 31 de enero de 2026"},
        {"it-IT", "D", "sabato 31 gennaio 2026"},
        {"pt-BR", "D", "sábado, 31 de janeiro de 2026"},
        {"ja-JP", "D", "2026年1月31日土曜日"},
        {"ja-JP", "tt h", "午後 3"},
        {"en-GB", "d", "31/01/2026"},
        {"de-DE", "s", "2026-01-31T15:04:05"},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(Named(c.culture).FormatDateTime(SAMPLE, c.pattern), c.text) << c.culture << " " << c.pattern;
    }
}

TEST(CultureDates, CustomPatterns) {
    const Culture& inv = Culture::Invariant();
    // Hours 0 and 12 both print as 12 with hh, so only tt tells 00:30 from 12:30. The % in "%d"
    // makes a lone letter a custom piece; a plain "d" would be the short date. Runs such as HHH or
    // mmm print like their two-letter forms.
    const struct {
        const char* pattern;
        DateTime value;
        // Lowercase f cuts the fraction to its length and pads with zeros past the milliseconds:
        // 123 ms gives 1, 12 and 1230000. Uppercase F drops trailing zeros, and at 0 ms the dot
        // before it goes too, so "ss.FFF" gives "05".
        const char* text;
    } CASES[] = {
        {"dd/MM/yyyy HH:mm", SAMPLE, "31/01/2026 15:04"},
        {"yyyy-MM-dd'T'HH:mm:ss.fff", SAMPLE, "2026-01-31T15:04:05.007"},
        {"yy M d h:m:s tt t", SAMPLE, "26 1 31 3:4:5 PM P"},
        {"hh tt", DateTime(2026, 1, 1, 0, 30), "12 AM"},
        {"hh tt", DateTime(2026, 1, 1, 12, 30), "12 PM"},
        {"MMM ddd MMMM dddd", SAMPLE, "Jan Sat January Saturday"},
        {"%d", SAMPLE, "31"},
        {"%M", SAMPLE, "1"},
        {"ss.FFF", DateTime(2026, 1, 1, 0, 0, 5), "05"},
        {"ss.FFF", DateTime(2026, 1, 1, 0, 0, 5, 500), "05.5"},
        {"f ff fffffff", DateTime(2026, 1, 1, 0, 0, 0, 123), "1 12 1230000"},
        {"yyyy y yyyyy", DateTime(5, 1, 1), "0005 5 00005"},
        {"\"at\" HH\\h 'o''clock'", SAMPLE, "at 15h oclock"},
        {"HHH mmm sss", SAMPLE, "15 04 05"},
        {"HH:mm Q", SAMPLE, "15:04 Q"},
    };
    for (const auto& c : CASES) EXPECT_EQ(inv.FormatDateTime(c.value, c.pattern), c.text) << c.pattern;
    // The slash stands for the culture's date separator, so German output has dots where the
    // pattern has slashes.
    EXPECT_EQ(Named("de-DE").FormatDateTime(SAMPLE, "dd/MM/yyyy HH:mm"), "31.01.2026 15:04");
}

TEST(CultureDates, RejectsUnsupportedPatterns) {
    // Q fails only when it stands alone, as it is then taken for a standard pattern; inside "HH:mm
    // Q" it is copied. Eight f letters are one more than the longest run accepted above.
    for (const char* pattern : {"x", "Q", "'abc", "HH zzz", "gg yyyy", "K", "ffffffff", "HH\\", "%"}) {
        EXPECT_THROW((void)Culture::Invariant().FormatDateTime(SAMPLE, pattern), FormatError) << pattern;
    }
}

TEST(CultureDates, GeneralPatternReadsBackInEveryCulture) {
    // Whole seconds only, since "G" drops milliseconds and they could not come back. Midnight and
    // noon test the 12-hour form, and the first and last years test the ends of the range.
    const DateTime VALUES[] = {
        DateTime(2026, 1, 31, 15, 4, 5),    DateTime(2026, 1, 31, 0, 0, 0),    DateTime(2026, 1, 31, 12, 0, 0),
        DateTime(2026, 12, 9, 23, 59, 59),  DateTime(2024, 2, 29, 11, 59, 59), DateTime(1, 1, 1),
        DateTime(9999, 12, 31, 23, 59, 59),
    };
    for (const Culture& culture : Culture::All()) {
        for (const DateTime& value : VALUES) {
            const std::string text = culture.FormatDateTime(value, "G");
            EXPECT_EQ(culture.ParseDateTime(text), value) << culture.name() << " " << text;
            EXPECT_EQ(culture.ParseDateTime(value.ToIso()), value) << culture.name() << " " << value.ToIso();
        }
    }
}

TEST(CultureDates, ParseAcceptsOnlyTheGeneralAndIsoForms) {
    const struct {
        const char* culture;
        const char* text;
        // Empty when the text must be refused.
        std::optional<DateTime> value;
    } CASES[] = {
        {"en-US", " 1/31/2026 3:04:05 pm ", DateTime(2026, 1, 31, 15, 4, 5)},
        {"en-US", "01/31/2026 03:04:05 PM", DateTime(2026, 1, 31, 15, 4, 5)},
        {"en-US", "1/31/2026 12:00:00 AM", DateTime(2026, 1, 31)},
        {"en-US", "2026-01-31T15:04:05.007", SAMPLE},
        {"en-US", "1/31/2026 3:04:05", std::nullopt},
        {"en-US", "1/31/2026", std::nullopt},
        {"en-US", "13/31/2026 3:04:05 PM", std::nullopt},
        {"en-US", "2/30/2026 1:00:00 AM", std::nullopt},
        {"en-US", "1/31/2026 13:04:05 PM", std::nullopt},
        {"en-US", "1/31/2026 0:04:05 AM", std::nullopt},
        {"en-US", "1/31/2026 3:04:05 PM extra", std::nullopt},
        {"en-US", "1/31/26 3:04:05 PM", std::nullopt},
        {"en-US", "1/31/2026 3:04:05 XM", std::nullopt},
        {"en-US", "", std::nullopt},
        {"en-US", "junk", std::nullopt},
        {"", "01/31/2026 15:04:05", DateTime(2026, 1, 31, 15, 4, 5)},
        {"", "1/31/2026 15:04:05", std::nullopt},
        {"", "01/31/2026 15:04:05 PM", std::nullopt},
        {"de-DE", "31.01.2026 15:04:05", DateTime(2026, 1, 31, 15, 4, 5)},
        {"de-DE", "01/31/2026 15:04:05", std::nullopt},
        {"es-ES", "31/01/2026 5:04:05", DateTime(2026, 1, 31, 5, 4, 5)},
        {"ja-JP", "2026/01/31 9:04:05", DateTime(2026, 1, 31, 9, 4, 5)},
    };
    // Two empty optionals compare equal, so one check serves both accepted and refused texts.
    // Leading zeros are optional in en-US, but the invariant form insists on them: "1/31/2026
    // 15:04:05" is refused there.
    for (const auto& c : CASES)
        EXPECT_EQ(Named(c.culture).ParseDateTime(c.text), c.value) << c.culture << " " << c.text;
}

}  // namespace
}  // namespace Loomwork::Platform
