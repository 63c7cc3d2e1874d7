// JsonWriter and JsonTape against the JSON library they stand in for: the
// writer must give the bytes of an ordered_json compact dump (stored records
// rely on them), the tape must read what the library's parser reads and
// refuse what it refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/json_text.hpp"

namespace Loomwork::Platform {
namespace {

std::string Dump(const OrderedJson& value) { return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }

std::string Written(const OrderedJson& value) {
    JsonWriter out;
    out.Value(value);
    return out.Take();
}

std::string WrittenDouble(double value) {
    JsonWriter out;
    out.Double(value);
    return out.Take();
}

std::string WrittenString(const std::string& text) {
    JsonWriter out;
    out.String(text);
    return out.Take();
}

// The tape's value as a tree, dumped (numbers keep their kind in a dump).
std::string TapeDump(const std::string& text) {
    JsonTape tape;
    // The marker is not valid JSON, so it cannot be mistaken for a dump, and it matches the one
    // LibraryDump returns so that two refusals compare equal.
    if (!tape.Parse(text)) return "(refused)";
    return tape.Root().ToJson().dump();
}

std::string LibraryDump(const std::string& text) {
    if (!Json::accept(text)) return "(refused)";
    return Json::parse(text).dump();
}

// clang-format off
const double DOUBLES[] = {
    0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1.5, -2.25, 1e15, 1e15 - 1, -1e15, 999999999999999.0, 1e16, 1e21, 1e22,
    123456789012345680.0, 1e-4, 1e-5, 0.00012345, 3.141592653589793, 2.718281828459045, 1.0 / 3.0,
    9007199254740992.0, 9007199254740993.0, -9007199254740991.0, 4294967296.0, 16777216.0, 16777217.0,
    static_cast<double>(0.1f), static_cast<double>(1.1f), static_cast<double>(std::numeric_limits<float>::max()),
    std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::epsilon(), std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
};
// clang-format on

TEST(JsonWriterTest, NumbersAreWrittenAsTheLibraryDumpsThem) {
    // Text is compared, not value, so NaN can be tested (the library writes it as null) and -0.0
    // stays distinct from 0.0.
    for (const double v : DOUBLES) EXPECT_EQ(WrittenDouble(v), Dump(OrderedJson(v))) << v;

    // The last entry is -(2^53 + 1), which a double cannot hold: a writer that passed integers
    // through double would give -9007199254740992.
    const std::int64_t integers[] = {0,
                                     1,
                                     -1,
                                     42,
                                     std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min(),
                                     -9007199254740993};
    for (const std::int64_t v : integers) EXPECT_EQ(Written(OrderedJson(v)), Dump(OrderedJson(v))) << v;
    // Beyond the int64 range, so the unsigned kind has to be kept; read as signed it would come
    // out as -1.
    const std::uint64_t unsignedMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(Written(OrderedJson(unsignedMax)), Dump(OrderedJson(unsignedMax)));

    std::mt19937_64 random(20261223);
    for (int i = 0; i < 200000; ++i) {
        // Any bit pattern (NaNs, infinities, subnormals included), whole
        // numbers around the limit of the short form, and floats as records
        // hold them.
        const double bits = std::bit_cast<double>(random());
        // Shifting by 11 leaves 53 bits, which a double holds exactly. Scaling by a power from 2^0
        // down to 2^-59 and truncating then gives whole numbers of widely varying size, from 0 to
        // just under 2^53.
        const double whole =
            std::trunc(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60)));
        const double signedWhole = (random() & 1) ? -whole : whole;
        // The low 32 bits are taken as a float and widened, which gives doubles whose shortest
        // decimal form is often long, as with 0.1f.
        const double single = static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
        for (const double v : {bits, signedWhole, single}) ASSERT_EQ(WrittenDouble(v), Dump(OrderedJson(v))) << v;
    }
}

TEST(JsonWriterTest, StringsAreEscapedAndRepairedAsTheLibraryDumpsThem) {
    const std::string texts[] = {
        "",
        "plain",
        "quote \" backslash \\ slash /",
        "\b\f\n\r\t",
        std::string("nul \0 inside", 12),
        "\x01\x1f\x7f",
        "é 漢字 \xF0\x9F\x98\x80",
        "\xC3",              // cut short
        "\xC0\x80",          // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF ok \xFE",
        "a\xE2\x82z \"\x01",  // a broken sequence beside escapes
    };
    for (const std::string& text : texts) EXPECT_EQ(WrittenString(text), Dump(OrderedJson(text))) << text;

    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 23. With every byte random, texts of more than a few bytes are
        // mostly ill-formed UTF-8, so this mainly tests that bad sequences are replaced exactly as
        // the library replaces them.
        std::string text(random() % 24, ' ');
        for (char& c : text) c = static_cast<char>(random());
        ASSERT_EQ(WrittenString(text), Dump(OrderedJson(text))) << i;
    }
}

// A random value: scalars of every kind and nested containers, some empty.
OrderedJson RandomValue(std::mt19937_64& random, int depth) {
    // Past depth 4 only the six scalar cases can be picked, which ends the recursion: a container
    // at depth 4 holds scalars at depth 5.
    const auto pick = random() % (depth > 4 ? 6 : 8);
    switch (pick) {
        case 0: return nullptr;
        case 1: return (random() & 1) != 0;
        case 2: return static_cast<std::int64_t>(random());
        case 3: return random();
        case 4: return std::bit_cast<double>(random());
        case 5: {
            std::string text(random() % 8, ' ');
            // About a third of the bytes are arbitrary and the rest are lower-case letters, so
            // plain runs are mixed with escapes and broken sequences.
            for (char& c : text) c = static_cast<char>(random() % 3 == 0 ? random() : 'a' + random() % 26);
            return text;
        }
        case 6: {
            OrderedJson array = OrderedJson::array();
            for (auto n = random() % 5; n-- > 0;) array.push_back(RandomValue(random, depth + 1));
            return array;
        }
        default: {
            OrderedJson object = OrderedJson::object();
            // The quote and newline in each name force member names through escaping too. A letter
            // drawn twice assigns the same member again, so the object may end with fewer members
            // than were drawn.
            for (auto n = random() % 5; n-- > 0;)
                object[std::string(1, static_cast<char>('a' + random() % 26)) + "\"\n"] =
                    RandomValue(random, depth + 1);
            return object;
        }
    }
}

TEST(JsonWriterTest, TreesAreWrittenAsTheirCompactDump) {
    const OrderedJson table[] = {
        OrderedJson::object(),
        OrderedJson::array(),
        OrderedJson::parse(R"({"b":1,"a":[],"c":{},"d":[{},[[]]],"e":{"f":null,"g":[true,false]}})"),
        OrderedJson::parse(R"([1,-1,1.0,-0.0,1e300,"x",null])"),
    };
    for (const OrderedJson& value : table) EXPECT_EQ(Written(value), Dump(value));

    std::mt19937_64 random(99);
    for (int i = 0; i < 5000; ++i) {
        const OrderedJson value = RandomValue(random, 0);
        ASSERT_EQ(Written(value), Dump(value)) << i;
    }
}

// A parsed text written again, compact and indented (`loomwork saves show`),
// is what the tree it came from dumps.
TEST(JsonWriterTest, ParsedValuesAreWrittenAsTheirTreeDumps) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 3000; ++i) {
        const OrderedJson value = RandomValue(random, 0);
        const std::string text = Dump(value);
        JsonTape tape;
        // Dump has already turned ill-formed bytes into U+FFFD and NaN or infinity into null, so
        // each text is valid JSON and must parse.
        ASSERT_TRUE(tape.Parse(text)) << text;
        JsonWriter compact;
        compact.Value(tape.Root());
        ASSERT_EQ(compact.Take(), text) << i;
        JsonWriter indented(2);
        indented.Value(tape.Root());
        ASSERT_EQ(indented.Take(), value.dump(2, ' ', false, OrderedJson::error_handler_t::replace)) << text;
    }
}

TEST(JsonTapeTest, ReadsWhatTheLibraryReads) {
    // clang-format off
    const std::string texts[] = {
        "0", "-0", "-0.0", "1", "-1", "1.5", "1E2", "1e+2", "1e-2", "0.0001", " \t\r\n 7 \n",
        "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
        "123456789012345678901234567890", "1e-400", "-1e-400", "4.9e-324", "2.2250738585072011e-308",
        "1.7976931348623157e308", "true", "false", "null", R"("")", R"("a\"b\\c\/d\b\f\n\r\t")",
        R"("\u0000")", R"("\u00e9\u6F22")", R"("\uD83D\uDE00")", "\"é 漢字 \xF0\x9F\x98\x80\"", "[]", "{}",
        "[[],{},[{}]]", R"({"a":1,"a":2})", R"({"b":{"c":[1,{"d":null}]},"a":[]})",
        "\xEF\xBB\xBF{\"bom\":true}", std::string(JsonTape::MAX_DEPTH, '[') + std::string(JsonTape::MAX_DEPTH, ']'),
    };
    // clang-format on
    for (const std::string& text : texts) {
        // Checks the table itself: if the library refused a text, both dumps could be the refusal
        // marker and the comparison would pass for nothing.
        ASSERT_TRUE(Json::accept(text)) << text;
        // The dumps show how numbers were read: 18446744073709551616 is one past the unsigned
        // range, so the library reads it as a double and not as an integer.
        EXPECT_EQ(TapeDump(text), LibraryDump(text)) << text;
    }

    std::mt19937_64 random(3);
    for (int i = 0; i < 5000; ++i) {
        // Dumps of random trees, with ill-formed text repaired so the library reads them.
        const std::string text = Dump(RandomValue(random, 0));
        ASSERT_EQ(TapeDump(text), LibraryDump(text)) << text;
    }
}

TEST(JsonTapeTest, RefusesWhatTheLibraryRefuses) {
    // clang-format off
    const std::string texts[] = {
        "", " ", "[", "]", "{", "[1,", "[1,]", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{1:2}", "{\"a\" 1}", "[1 2]",
        "nul", "tru", "falsey", "NaN", "Infinity", "-", "+1", "01", "-01", "1.", ".5", "1e", "1e+", "0x10", "1e400",
        "-1e400", "\"abc", "\"\\\"", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "\"\\uD800\"", "\"\\uDC00\"",
        "\"\\uD800\\u0041\"", "\"\\uD800x\"", std::string("\"a\0b\"", 5), "\"tab\there\"", "\"\xC3\"",
        "\"\xED\xA0\x80\"", "\"\xFF\"", "1 2", "{} {}", "[1]x", "/*c*/1", "1 // c", "\xEF\xBB", "\xEF\xBB\xBF",
        "'a'", "[\"a\",]",
    };
    // clang-format on
    for (const std::string& text : texts) {
        ASSERT_FALSE(Json::accept(text)) << text;
        JsonTape tape;
        EXPECT_FALSE(tape.Parse(text)) << text;
        // A failed parse leaves a null root and not a partial tree, and TooDeep stays false so
        // that a caller can tell bad syntax from excess nesting.
        EXPECT_TRUE(tape.Root().is_null()) << text;
        EXPECT_FALSE(tape.TooDeep()) << text;
    }
}

TEST(JsonTapeTest, NestingDeeperThanTheBoundIsRefusedWithoutRecursion) {
    // The first depth is one past the bound, since MAX_DEPTH itself is accepted above; the second
    // is 1,048,576, where a recursive reader would risk running out of stack. The texts are never
    // closed, so TooDeep also shows that the bound is met before the missing end is noticed.
    for (const size_t depth : {JsonTape::MAX_DEPTH + 1, size_t{1} << 20}) {
        for (const char* open : {"[", "{\"k\":"}) {
            std::string text;
            for (size_t i = 0; i < depth; ++i) text += open;
            JsonTape tape;
            EXPECT_FALSE(tape.Parse(text)) << open << depth;
            EXPECT_TRUE(tape.TooDeep()) << open << depth;
        }
    }
}

TEST(JsonTapeTest, ViewsReadMembersElementsAndNumbersLikeTheLibrary) {
    const std::string text = R"({"n":-3,"u":18446744073709551615,"d":2.5,"s":"x\ny","a":[1,[2],3],"k":1,"k":2})";
    JsonTape tape;
    ASSERT_TRUE(tape.Parse(text));
    const JsonView root = tape.Root();
    const Json tree = Json::parse(text);
    EXPECT_EQ(root["n"].get<std::int64_t>(), tree["n"].get<std::int64_t>());
    EXPECT_EQ(root["u"].get<std::uint64_t>(), tree["u"].get<std::uint64_t>());
    // 2^64 - 1 has no exact double; both sides must round it to 2^64.
    EXPECT_EQ(root["u"].get<double>(), tree["u"].get<double>());
    // Reading 2.5 as an integer drops the fraction and gives 2, as the library does.
    EXPECT_EQ(root["d"].get<std::int64_t>(), tree["d"].get<std::int64_t>());
    EXPECT_EQ(root["s"].str(), tree["s"].get<std::string>());
    EXPECT_EQ(root["k"].get<std::int64_t>(), 2) << "the last of a repeated name, as the tree keeps it";
    EXPECT_EQ(root["a"].size(), 3u);
    EXPECT_EQ(root["a"][1].ToJson(), tree["a"][1]);
    // Looking up an absent name gives a null view and adds nothing, so contains still says no
    // afterwards.
    EXPECT_TRUE(root["missing"].is_null());
    EXPECT_FALSE(root.contains("missing"));
    // The library's tree would count six here, because it merges the two k members.
    EXPECT_EQ(root.size(), 7u) << "members in text order, the repeated name twice";
}

}  // namespace
}  // namespace Loomwork::Platform
