/*
 * Turns values into JSON text, and JSON text into a flat array that is read without building a
 * tree. Going out, each value first settles its comma or line break, then writes straight into a
 * buffer kept larger than its text, with `used` marking the end. Coming in, one pass appends an
 * entry per value and member name, in text order, each storing the index just past its contents,
 * so readers skip a subtree in one step. A view is a tape pointer and an index, so it depends on
 * the tape, and the tape on the source text, staying alive.
 */
#include "platform/base/json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/text.hpp"

namespace Loomwork::Platform {

// --- JsonWriter ---------------------------------------------------------------------

namespace {

// The short escapes a dump writes; 'u' for the other control characters, 0
// for bytes copied as they are.
constexpr std::array<char, 256> ESCAPES = [] {
    // The order matters: the loop marks all 32 control characters, then the five with a short form
    // overwrite their mark. A newline ends as 'n' and takes two bytes, while 0x1F keeps 'u' and
    // takes six.
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<size_t>(c)] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    return table;
}();

}  // namespace

// At least doubling keeps many small appends cheap, and `used + n` covers one large request: with
// size 256, 250 used and 600 asked for, the new size is 850. Pointers from an earlier Room call
// are invalid afterwards.
void JsonWriter::Grow(size_t n) { buffer.resize(std::max({buffer.size() * 2, used + n, size_t{256}})); }

std::string JsonWriter::Take() {
    // The buffer is usually longer than its text, so the surplus is cut before the move. With
    // `used` back at 0 the next write starts at the front, whatever size the moved-from string
    // has. The indent is kept.
    buffer.resize(used);
    used = 0;
    depth = 0;
    needComma = false;
    afterKey = false;
    return std::move(buffer);
}

void JsonWriter::NewLine(int level) {
    // Both callers check that `indent` is not negative; the -1 of compact text would become a huge
    // count here.
    const size_t spaces = static_cast<size_t>(indent) * static_cast<size_t>(level);
    char* at = Room(spaces + 1);
    *at = '\n';
    std::memset(at + 1, ' ', spaces);
    used += spaces + 1;
}

void JsonWriter::Int(std::int64_t value) {
    // Separate must come before Room: it may write a comma or a line break, which moves `used` and
    // can reallocate the buffer. Twenty bytes hold the longest value, -9223372036854775808.
    Separate();
    char* at = Room(20);
    used = static_cast<size_t>(std::to_chars(at, at + 20, value).ptr - buffer.data());
    needComma = true;
}

void JsonWriter::Uint(std::uint64_t value) {
    Separate();
    // The largest value, 18446744073709551615, has exactly 20 digits.
    char* at = Room(20);
    used = static_cast<size_t>(std::to_chars(at, at + 20, value).ptr - buffer.data());
    needComma = true;
}

void JsonWriter::Double(double value) {
    // Tested before Separate, because Null separates for itself and doing it twice could write a
    // second comma or line break.
    if (!std::isfinite(value)) {
        Null();
        return;
    }
    Separate();
    needComma = true;
    char* const at = Room(64);
    char* end = at;
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Whole numbers below 10^15 are printed as their digits and ".0",
        // the library's form for them; its printer would find the same
        // digits slower.
        if (std::signbit(value)) *end++ = '-';
        // The sign is written apart because an integer has no negative zero: -0.0 comes out as
        // "-0.0" and -3.0 as "-3.0". Below 10^15 the cast is exact.
        end = std::to_chars(end, at + 64, static_cast<std::int64_t>(std::fabs(value))).ptr;
        *end++ = '.';
        *end++ = '0';
    } else {
        // The JSON library's own printer, so the digits are those its dump writes.
        end = nlohmann::detail::to_chars(at, at + 64, value);
    }
    used = static_cast<size_t>(end - buffer.data());
}

void JsonWriter::String(std::string_view text) {
    Separate();
    needComma = true;
    const size_t start = used;
    // At most six bytes for one ("\u001f"), and the quotes.
    char* out = Room(text.size() * 6 + 2);
    *out++ = '"';
    // Remembers whether a byte above ASCII occurred, so plain ASCII text skips the UTF-8 check
    // after the loop.
    bool wide = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        wide |= byte >= 0x80;
        const char escape = ESCAPES[byte];
        if (!escape) {
            *out++ = c;
            continue;
        }
        *out++ = '\\';
        *out++ = escape;
        if (escape == 'u') {
            static constexpr char HEX[] = "0123456789abcdef";
            *out++ = '0';
            *out++ = '0';
            *out++ = HEX[byte >> 4];
            *out++ = HEX[byte & 0xF];
        }
    }
    *out++ = '"';
    used = static_cast<size_t>(out - buffer.data());
    // Ill-formed UTF-8 is replaced as the library's dump replaces it;
    // well-formed text above ASCII is copied as it is.
    if (wide && !IsValidUtf8(text)) {
        // Rewinds over what the loop wrote, quotes included, since the library's dump brings its
        // own quotes. The separator lies before `start`, so it stays and is not written again.
        used = start;
        Put(OrderedJson(std::string(text)).dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
    }
}

// Walks the tree recursively through the same calls a user of the writer makes, so commas and
// indentation follow the same rules. The recursion goes as deep as the tree does.
void JsonWriter::Value(const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::value_t::null:
        case OrderedJson::value_t::discarded: Null(); return;
        case OrderedJson::value_t::boolean: Bool(value.get<bool>()); return;
        case OrderedJson::value_t::number_integer: Int(value.get<std::int64_t>()); return;
        case OrderedJson::value_t::number_unsigned: Uint(value.get<std::uint64_t>()); return;
        case OrderedJson::value_t::number_float: Double(value.get<double>()); return;
        case OrderedJson::value_t::string: String(value.get_ref<const std::string&>()); return;
        case OrderedJson::value_t::object:
            BeginObject();
            for (auto it = value.begin(); it != value.end(); ++it) {
                Key(it.key());
                Value(it.value());
            }
            EndObject();
            return;
        case OrderedJson::value_t::array:
            BeginArray();
            for (const OrderedJson& element : value) Value(element);
            EndArray();
            return;
        case OrderedJson::value_t::binary: break;
    }
    // Only a binary value gets here. Its dump goes in as a single word, compact even when the
    // writer indents.
    Word(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

// The same walk over a tape. Members are copied as they stand, so a name given twice is written
// twice. The parser's MAX_DEPTH bounds the recursion.
void JsonWriter::Value(const JsonView& value) {
    if (value.is_object()) {
        BeginObject();
        for (auto it = value.begin(); it != value.end(); ++it) {
            Key(it.key());
            Value(it.value());
        }
        EndObject();
    } else if (value.is_array()) {
        BeginArray();
        for (auto it = value.begin(); it != value.end(); ++it) Value(it.value());
        EndArray();
    } else if (value.is_string()) {
        String(value.str());
    } else if (value.is_boolean()) {
        Bool(value.get<bool>());
    } else if (value.is_number_unsigned()) {
        // Asked before is_number_integer, which also holds for unsigned values: Int would write
        // 18446744073709551615 as -1.
        Uint(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        Int(value.get<std::int64_t>());
    } else if (value.is_number_float()) {
        Double(value.get<double>());
    } else {
        Null();
    }
}

// --- JsonTape -----------------------------------------------------------------------

// A strict parser of RFC 8259 text. Whatever it does not take is left to
// nlohmann's parser, which reports the error or parses the rarer forms.
class JsonTape::Parser {
public:
    Parser(JsonTape& into, std::string_view text)
        : tape(into), p(text.data()), begin(text.data()), end(text.data() + text.size()) {}

    // Succeeds only when one value and the white space around it fill the whole text, so "1 2" is
    // refused at the 2. On failure the entries made so far remain, and JsonTape::Parse clears
    // them.
    bool Run() {
        // A byte order mark is skipped, as the library's parser skips it.
        if (std::string_view(p, static_cast<size_t>(end - p)).starts_with("\xEF\xBB\xBF")) p += 3;
        SkipSpace();
        if (!ParseValue()) return false;
        SkipSpace();
        return p == end;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void SkipSpace() {
        while (p != end && IsSpace(*p)) ++p;
    }
    // Returns an index, not a reference, because a later Add can move the entries. `next` is still
    // 0 here and must be set once the value ends.
    uint32_t Add(Type type) {
        tape.entries.emplace_back();
        tape.entries.back().type = type;
        return static_cast<uint32_t>(tape.entries.size() - 1);
    }
    bool Literal(std::string_view word) {
        if (static_cast<size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) return false;
        p += word.size();
        return true;
    }

    // Containers are walked with an explicit stack of bounded depth, so deep
    // nesting can neither overflow the call stack nor make the readers of the
    // tape (which recurse) do so.
    bool ParseValue() {
        // Each turn starts one value, then closes whatever containers end after it. For
        // {"a":[1,2]} the entries are 0 object, 1 key, 2 array, 3 and 4 the numbers. The array
        // gets count 2 and the object count 1, both with next 5.
        for (;;) {
            SkipSpace();
            if (p == end) return false;
            const char c = *p;
            bool opened = false;
            if (c == '{' || c == '[') {
                ++p;
                const bool object = c == '{';
                // Checked before the push, so 512 open containers fit the stack and the 513th is
                // refused. The flag tells this refusal from malformed text.
                if (depth == MAX_DEPTH) {
                    tape.tooDeep = true;
                    return false;
                }
                const uint32_t index = Add(object ? Type::Object : Type::Array);
                stack[depth++] = {index, object};
                opened = true;
                SkipSpace();
                // An empty container must end here, since the next turn would demand a value. It
                // then counts as a finished value for its own parent, with its count left at 0.
                if (p != end && *p == (object ? '}' : ']')) {
                    ++p;
                    tape.entries[index].next = static_cast<uint32_t>(tape.entries.size());
                    --depth;
                    opened = false;
                } else if (object && !ParseKey()) {
                    return false;
                }
            } else if (!ParseScalar()) {
                return false;
            }
            // The first value is still to come; for an object, ParseKey has already taken its name
            // and colon.
            if (opened) continue;
            // After a value: close containers or go on to the next member or element.
            for (;;) {
                if (depth == 0) return true;
                const Open& top = stack[depth - 1];
                // This reference must not be used after ParseKey, whose new entry can move the
                // array. Counting when a value ends keeps the key entries out of the count.
                Entry& container = tape.entries[top.index];
                ++container.count;
                SkipSpace();
                if (p == end) return false;
                if (*p == ',') {
                    // A comma commits to another value: "[1,]" fails because ']' starts none, and
                    // a trailing comma in an object fails in ParseKey.
                    ++p;
                    if (top.object && !ParseKey()) return false;
                    break;
                }
                if (*p != (top.object ? '}' : ']')) return false;
                ++p;
                // Everything added since the container opened lies inside it, so the current end
                // is its end. The inner loop then goes on with the parent, which may close here
                // too.
                container.next = static_cast<uint32_t>(tape.entries.size());
                --depth;
            }
        }
    }

    // Leaves the key's entry directly before that of its value; JsonView::Iterator relies on
    // finding the value at index + 1.
    bool ParseKey() {
        SkipSpace();
        if (p == end || *p != '"') return false;
        if (!ParseString(Type::Key)) return false;
        SkipSpace();
        if (p == end || *p != ':') return false;
        ++p;
        return true;
    }

    bool ParseScalar() {
        switch (*p) {
            case '"': return ParseString(Type::String);
            case 't':
                if (!Literal("true")) return false;
                tape.entries[Add(Type::Bool)].boolean = true;
                break;
            case 'f':
                if (!Literal("false")) return false;
                tape.entries[Add(Type::Bool)].boolean = false;
                break;
            case 'n':
                if (!Literal("null")) return false;
                Add(Type::Null);
                break;
            default: return ParseNumber();
        }
        // Reached by the literals only; strings and numbers set their own `next`.
        tape.entries.back().next = static_cast<uint32_t>(tape.entries.size());
        return true;
    }

    bool ParseNumber() {
        const char* start = p;
        const bool negative = p != end && *p == '-';
        if (negative) ++p;
        if (p == end) return false;
        // A leading zero stands alone. "01" stops after the 0, and the caller then refuses the 1.
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (p != end && *p >= '0' && *p <= '9') ++p;
        } else {
            return false;
        }
        bool integral = true;
        if (p != end && *p == '.') {
            integral = false;
            ++p;
            if (p == end || *p < '0' || *p > '9') return false;
            while (p != end && *p >= '0' && *p <= '9') ++p;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            if (p != end && (*p == '+' || *p == '-')) ++p;
            if (p == end || *p < '0' || *p > '9') return false;
            while (p != end && *p >= '0' && *p <= '9') ++p;
        }
        // Null is a placeholder; the type is settled below, once the range is known.
        Entry& e = tape.entries[Add(Type::Null)];
        e.next = static_cast<uint32_t>(tape.entries.size());
        // Integers that fit 64 bits stay integers; the others become doubles,
        // as the library's parser makes them.
        if (integral) {
            // 5 becomes Uint and -5 becomes Int. 18446744073709551616, one past the unsigned
            // range, fails the conversion and goes on to be read as a double.
            if (negative) {
                e.type = Type::Int;
                if (std::from_chars(start, p, e.integer).ec == std::errc()) return true;
            } else {
                e.type = Type::Uint;
                if (std::from_chars(start, p, e.unsignedInteger).ec == std::errc()) return true;
            }
        }
        e.type = Type::Double;
        const auto [stop, error] = std::from_chars(start, p, e.number);
        if (error == std::errc() && stop == p) return true;
        // Out of the double range: an underflow reads as the zero or
        // subnormal it rounds to, an overflow is an error (as in the library).
        e.number = ReadOutOfRange(start, p);
        // 1e-400 reads as 0 and is taken; 1e400 reads as infinity and is refused.
        return std::isfinite(e.number);
    }

    // The value strtod gives for the number text, the decimal point spelled
    // as the current C locale wants it.
    static double ReadOutOfRange(const char* start, const char* stop) {
        std::string number(start, stop);
        // strtod follows the C locale: where that uses a comma, it would stop reading at the '.'.
        const char point = *std::localeconv()->decimal_point;
        for (char& c : number)
            if (c == '.') c = point;
        return std::strtod(number.c_str(), nullptr);
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // `p` moves only on success, and `out` has meaning only then.
    bool ReadHex4(uint32_t& out) {
        if (end - p < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = Hex(p[i]);
            if (h < 0) return false;
            out = out * 16 + static_cast<uint32_t>(h);
        }
        p += 4;
        return true;
    }

    // Expects `p` on the opening quote. Text without escapes is recorded as an offset into the
    // source and nothing is copied; the first backslash switches to decoding into `strings`.
    // Either way `count` is a length in bytes.
    bool ParseString(Type type) {
        ++p;  // the opening quote
        const char* start = p;
        bool wide = false;
        while (p != end && *p != '"' && *p != '\\') {
            const auto byte = static_cast<unsigned char>(*p);
            if (byte < 0x20) return false;
            wide |= byte >= 0x80;
            ++p;
        }
        if (p == end) return false;
        if (wide && !IsValidUtf8(std::string_view(start, static_cast<size_t>(p - start)))) return false;
        Entry& e = tape.entries[Add(type)];
        if (*p == '"') {
            e.offset = static_cast<uint32_t>(start - begin);
            e.count = static_cast<uint32_t>(p - start);
            ++p;
            e.next = static_cast<uint32_t>(tape.entries.size());
            return true;
        }
        // With escapes: decoded into the tape's own text.
        std::string& out = tape.strings;
        const size_t offset = out.size();
        // The part before the first backslash has passed its checks already; the rest is checked
        // and copied run by run.
        out.append(start, static_cast<size_t>(p - start));
        while (p != end && *p != '"') {
            const char* run = p;
            wide = false;
            while (p != end && *p != '"' && *p != '\\') {
                const auto byte = static_cast<unsigned char>(*p);
                if (byte < 0x20) return false;
                wide |= byte >= 0x80;
                ++p;
            }
            // A run can be checked on its own because quotes and backslashes are never part of a
            // multi-byte UTF-8 sequence. A sequence interrupted by an escape is refused.
            if (wide && !IsValidUtf8(std::string_view(run, static_cast<size_t>(p - run)))) return false;
            out.append(run, static_cast<size_t>(p - run));
            if (p == end || *p == '"') break;
            ++p;  // the backslash
            if (p == end) return false;
            switch (*p++) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t c = 0;
                    if (!ReadHex4(c)) return false;
                    if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a low surrogate alone
                    if (c >= 0xD800 && c <= 0xDBFF) {
                        uint32_t low = 0;
                        if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
                        p += 2;
                        if (!ReadHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        // Each half of a surrogate pair carries ten bits. For D83D and DE00 this
                        // is 0x10000 + 0xF400 + 0x200 = 0x1F600.
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, c);
                    break;
                }
                default: return false;
            }
        }
        if (p == end) return false;
        ++p;
        e.owned = true;
        // An offset stays right when `strings` is reallocated for later strings; a pointer would
        // not.
        e.offset = static_cast<uint32_t>(offset);
        e.count = static_cast<uint32_t>(out.size() - offset);
        e.next = static_cast<uint32_t>(tape.entries.size());
        return true;
    }

    struct Open {
        uint32_t index;
        bool object;
    };

    JsonTape& tape;
    const char* p;
    const char* begin;
    const char* end;
    std::array<Open, MAX_DEPTH> stack;
    size_t depth = 0;
};

bool JsonTape::Parse(std::string_view source) {
    text = source;
    strings.clear();
    entries.clear();
    tooDeep = false;
    // Offsets, counts and indexes are 32 bits wide. Neither the entries nor the decoded bytes can
    // outnumber the source bytes, so this one check covers them all.
    if (source.size() >= std::numeric_limits<uint32_t>::max()) return false;
    // A record's text holds about one value for every four or five bytes.
    entries.reserve(std::min<size_t>(source.size() / 4, 4096) + 8);
    // A failed run leaves containers whose `next` was never set, so everything is dropped before
    // returning.
    if (Parser(*this, source).Run()) return true;
    text = {};
    strings.clear();
    entries.clear();
    return false;
}

// --- JsonView -----------------------------------------------------------------------

JsonView::Type JsonView::Kind() const { return tape ? tape->entries[index].type : Type::Null; }

// Uses the count the parser stored, without a walk; a name given twice counts twice.
size_t JsonView::size() const {
    switch (Kind()) {
        case Type::Null: return 0;
        case Type::Object:
        case Type::Array: return tape->entries[index].count;
        default: return 1;
    }
}

JsonView::Iterator JsonView::begin() const {
    // Values that are not containers give an empty range, so a loop over a null view simply does
    // nothing.
    if (!is_object() && !is_array()) return end();
    return Iterator(tape, index + 1, is_object());
}

JsonView::Iterator JsonView::end() const { return Iterator(tape, tape ? tape->entries[index].next : 0, is_object()); }

std::string_view JsonView::Iterator::key() const {
    return members ? tape->Text(tape->entries[index]) : std::string_view();
}

JsonView JsonView::Iterator::value() const { return JsonView(tape, members ? index + 1 : index); }

JsonView::Iterator& JsonView::Iterator::operator++() {
    // A member's step starts from its value, because the key's own `next` is just that value. In
    // {"a":[1,2],"b":3} the key "a" is entry 1 and its array, entry 2, has next 5, so the step
    // goes from 1 to 5, the key "b".
    index = tape->entries[members ? index + 1 : index].next;
    return *this;
}

// Also true for a member whose value is null, which operator[] does not tell from a missing one.
bool JsonView::contains(std::string_view key) const {
    if (!is_object()) return false;
    for (Iterator it = begin(); it != end(); ++it)
        if (it.key() == key) return true;
    return false;
}

JsonView JsonView::operator[](std::string_view key) const {
    JsonView found;
    if (!is_object()) return found;
    // Runs to the end on purpose, so the last of equal names wins: {"a":1,"a":2} gives 2. Each
    // lookup costs a walk over all members.
    for (Iterator it = begin(); it != end(); ++it)
        if (it.key() == key) found = it.value();
    return found;
}

JsonView JsonView::operator[](size_t i) const {
    // `i` counts down while the iterator advances; an index past the end gives a null view.
    for (Iterator it = begin(); it != end(); ++it, --i)
        if (i == 0) return it.value();
    return JsonView();
}

// The view must be on a string. The result borrows its characters from the source text or the
// tape, so it must not outlive either or a new Parse.
std::string_view JsonView::str() const { return tape->Text(tape->entries[index]); }

template <>
bool JsonView::get<bool>() const {
    return tape->entries[index].boolean;
}
template <>
double JsonView::get<double>() const {
    const JsonTape::Entry& e = tape->entries[index];
    // The entry's numbers share a union, so `type` decides which one may be read.
    switch (e.type) {
        case Type::Int: return static_cast<double>(e.integer);
        case Type::Uint: return static_cast<double>(e.unsignedInteger);
        default: return e.number;
    }
}
template <>
std::int64_t JsonView::get<std::int64_t>() const {
    const JsonTape::Entry& e = tape->entries[index];
    switch (e.type) {
        // Values above the signed range wrap, so 18446744073709551615 gives -1.
        case Type::Uint: return static_cast<std::int64_t>(e.unsignedInteger);
        case Type::Double: return static_cast<std::int64_t>(e.number);
        default: return e.integer;
    }
}
template <>
std::uint64_t JsonView::get<std::uint64_t>() const {
    const JsonTape::Entry& e = tape->entries[index];
    switch (e.type) {
        case Type::Int: return static_cast<std::uint64_t>(e.integer);
        case Type::Double: return static_cast<std::uint64_t>(e.number);
        default: return e.unsignedInteger;
    }
}
template <>
std::string JsonView::get<std::string>() const {
    return std::string(str());
}

// Written anew from the parsed value, not cut from the source: white space goes and numbers take
// the writer's form, so 1e2 becomes 100.0.
std::string JsonView::Text() const {
    JsonWriter out;
    out.Value(*this);
    return out.Take();
}

Json JsonView::ToJson() const {
    if (!tape) return nullptr;
    switch (Kind()) {
        case Type::Null: return nullptr;
        case Type::Bool: return get<bool>();
        case Type::Int: return get<std::int64_t>();
        case Type::Uint: return get<std::uint64_t>();
        case Type::Double: return get<double>();
        case Type::String:
        case Type::Key: return std::string(str());
        case Type::Object: {
            Json out = Json::object();
            // Assigning lets a later member replace an earlier one of the same name, as lookup
            // does, so the tree can have fewer members than size() reports.
            for (Iterator it = begin(); it != end(); ++it) out[std::string(it.key())] = it.value().ToJson();
            return out;
        }
        case Type::Array: {
            Json out = Json::array();
            for (Iterator it = begin(); it != end(); ++it) out.push_back(it.value().ToJson());
            return out;
        }
    }
    return nullptr;
}

// --- JsonDocument -------------------------------------------------------------------

bool JsonDocument::Parse(std::string source) {
    // The text must reach its final place on the heap before parsing, because the tape keeps a
    // view of it. This also ends the previous text, and with it all views taken before.
    text = std::make_unique<std::string>(std::move(source));
    return tape.Parse(*text);
}

const std::string& JsonDocument::Text() const {
    // Static, so the reference returned for a document without text stays valid after the call.
    static const std::string none;
    return text ? *text : none;
}

JsonDocument JsonDocument::Of(const Json& tree) {
    JsonDocument document;
    // A tree nested deeper than MAX_DEPTH gives a document with a null Root; TooDeep tells that
    // case apart.
    document.Parse(tree.dump(-1, ' ', false, Json::error_handler_t::replace));
    return document;
}

}  // namespace Loomwork::Platform
