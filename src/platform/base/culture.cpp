/*
 * Holds the built-in cultures as one compile-time table and looks them up by name. Each row joins
 * a name, number conventions and date and time patterns, and points to a set of calendar names
 * that rows may share, as the invariant and both English cultures do. Lookups hand out references,
 * pointers or a span into this static table, so nothing is copied and the results stay valid for
 * the whole run.
 */
#include "platform/base/culture.hpp"

#include <algorithm>

namespace Loomwork::Platform {
namespace {

// Month and day names as each language writes them in running text
// (lower case where the language does).
constexpr CalendarNames ENGLISH_NAMES{
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
};

// Short names vary in length and in their final point ("Mai", "Juni", "Sept."), so code using them
// cannot assume three letters. As in the other sets, months start at January and weekdays at
// Sunday; reordering a list would shift the names.
constexpr CalendarNames GERMAN_NAMES{
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
    {"Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."},
    {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
    {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."},
};

constexpr CalendarNames FRENCH_NAMES{
    {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre",
     "décembre"},
    {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
    {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
    {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."},
};

// "mar" is both March and Tuesday here, as in the Italian set, so a short name is only clear
// together with the list it came from.
constexpr CalendarNames SPANISH_NAMES{
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre",
     "diciembre"},
    {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sept", "oct", "nov", "dic"},
    {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"},
    {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"},
};

constexpr CalendarNames ITALIAN_NAMES{
    {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre", "ottobre",
     "novembre", "dicembre"},
    {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
    {"domenica", "lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato"},
    {"dom", "lun", "mar", "mer", "gio", "ven", "sab"},
};

constexpr CalendarNames PORTUGUESE_NAMES{
    {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro", "novembro",
     "dezembro"},
    {"jan.", "fev.", "mar.", "abr.", "mai.", "jun.", "jul.", "ago.", "set.", "out.", "nov.", "dez."},
    {"domingo", "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "sábado"},
    {"dom.", "seg.", "ter.", "qua.", "qui.", "sex.", "sáb."},
};

// Months have no separate short form, so both lists are equal and must be kept in step.
constexpr CalendarNames JAPANESE_NAMES{
    {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"},
    {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"},
    {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"},
    {"日", "月", "火", "水", "木", "金", "土"},
};

// The order is decimal separator, group separator, minus, plus: 1234567.5 reads 1,234,567.5 with
// the first set and 1.234.567,5 with the second. Swapping the first two strings changes the value
// a number seems to have.
constexpr NumberConventions POINT_COMMA{".", ",", "-", "+"};
constexpr NumberConventions COMMA_POINT{",", ".", "-", "+"};
// French groups digits with a narrow no-break space (U+202F).
constexpr NumberConventions FRENCH_NUMBERS{",", "\xE2\x80\xAF", "-", "+"};

// Folds only A to Z, whatever the C locale, so "EN-us" equals "en-US"; other bytes must match
// exactly. Sizes are compared first because this form of std::equal would otherwise read past the
// end of a shorter `b`.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

struct CultureTable {
    // The invariant culture must stay first, as Invariant() returns row 0. Patterns run short
    // date, long date, short time, long time. Repeating a letter pads the number: 5 January 2026
    // is 01/05/2026 with MM/dd/yyyy but 1/5/2026 with M/d/yyyy. HH is the 24-hour clock; h with tt
    // is the 12-hour one and uses the AM and PM texts. Words in single quotes are literal: without
    // them the d in 'de' would be read as the day. The Spanish long date gives "lunes, 5 de enero
    // de 2026".
    static constexpr Culture CULTURES[] = {
        {"",
         POINT_COMMA,
         {"/", ":", "MM/dd/yyyy", "dddd, dd MMMM yyyy", "HH:mm", "HH:mm:ss", "AM", "PM", &ENGLISH_NAMES}},
        {"en-US",
         POINT_COMMA,
         {"/", ":", "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm tt", "h:mm:ss tt", "AM", "PM", &ENGLISH_NAMES}},
        {"en-GB",
         POINT_COMMA,
         {"/", ":", "dd/MM/yyyy", "dddd, d MMMM yyyy", "HH:mm", "HH:mm:ss", "am", "pm", &ENGLISH_NAMES}},
        {"de-DE",
         COMMA_POINT,
         {".", ":", "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm", "HH:mm:ss", "AM", "PM", &GERMAN_NAMES}},
        {"fr-FR",
         FRENCH_NUMBERS,
         {"/", ":", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm", "HH:mm:ss", "AM", "PM", &FRENCH_NAMES}},
        {"es-ES",
         COMMA_POINT,
         {"/", ":", "dd/MM/yyyy", "dddd, d 'de' MMMM 'de' yyyy", "H:mm", "H:mm:ss", "a. m.", "p. m.", &SPANISH_NAMES}},
        {"it-IT",
         COMMA_POINT,
         {"/", ":", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm", "HH:mm:ss", "AM", "PM", &ITALIAN_NAMES}},
        {"pt-BR",
         COMMA_POINT,
         {"/", ":", "dd/MM/yyyy", "dddd, d 'de' MMMM 'de' yyyy", "HH:mm", "HH:mm:ss", "AM", "PM", &PORTUGUESE_NAMES}},
        {"ja-JP",
         POINT_COMMA,
         {"/", ":", "yyyy/MM/dd", "yyyy'年'M'月'd'日'dddd", "H:mm", "H:mm:ss", "午前", "午後", &JAPANESE_NAMES}},
    };
};

const Culture& Culture::Invariant() { return CultureTable::CULTURES[0]; }

// Matches whole names only: "de" does not find "de-DE", and an unknown name gives nullptr rather
// than a default, so callers must test the result. The empty name finds the invariant culture.
const Culture* Culture::Find(std::string_view name) {
    for (const Culture& culture : CultureTable::CULTURES) {
        if (EqualsIgnoreAsciiCase(culture.name(), name)) return &culture;
    }
    return nullptr;
}

// Includes the invariant culture, as the first element with an empty name; a caller listing
// cultures for display has to allow for it.
std::span<const Culture> Culture::All() { return CultureTable::CULTURES; }

}  // namespace Loomwork::Platform
