// JSON text without a document tree: every file and record the runtime reads
// or writes goes through these.
//
// JsonWriter writes JSON as values are given to it: compact, the same bytes
// that building an ordered_json tree and dumping it compactly gives (numbers,
// escapes, ill-formed UTF-8 replaced), without the tree; or indented, as such
// a dump with an indent gives.
//
// JsonTape parses a text once into a flat array of values; JsonView reads a
// value of it with the subset of nlohmann::json's reading interface that the
// field codecs use. Strings without escapes stay in the parsed text, which
// must outlive the tape; JsonDocument keeps the two together.
//
// Trees (nlohmann::json) appear here only at the edges, for code that builds
// documents in C++ and for messages; this header declares them, and only the
// sources that build or read trees include the JSON library itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Loomwork::Platform {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

class JsonView;

class JsonWriter {
public:
    // Compact text.
    JsonWriter() = default;
    // Each member and element on its own line, `indent` spaces a level
    // deeper than its container, and a space after each member's colon.
    explicit JsonWriter(int indentWidth) : indent(indentWidth) {}

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // A member's name; its value follows.
    void Key(std::string_view name) {
        String(name);
        Put(':');
        if (indent >= 0) Put(' ');
        needComma = false;
        afterKey = true;
    }

    void Null() { Word("null"); }
    void Bool(bool value) { Word(value ? std::string_view("true") : std::string_view("false")); }
    void Int(std::int64_t value);
    void Uint(std::uint64_t value);
    // Shortest round-trip digits; NaN and infinities as null, as a dump writes them.
    void Double(double value);
    void String(std::string_view text);
    // A value built as a tree, written as its dump.
    void Value(const OrderedJson& value);
    // A parsed value, members in their order.
    void Value(const JsonView& value);

    // The text written so far; the writer is empty afterwards.
    std::string Take();

private:
    // Room for `n` more bytes at `used`. The buffer grows ahead of the text
    // and is cut to it by Take, so appending a byte is a store.
    char* Room(size_t n) {
        if (buffer.size() - used < n) Grow(n);
        return buffer.data() + used;
    }
    void Grow(size_t n);
    void Put(char c) {
        *Room(1) = c;
        ++used;
    }
    void Put(std::string_view text) {
        std::memcpy(Room(text.size()), text.data(), text.size());
        used += text.size();
    }
    // Before a value or a member's name: the comma after the one before, and
    // in indented text the line break. A member's value follows its name.
    void Separate() {
        if (afterKey) {
            afterKey = false;
            return;
        }
        if (needComma) Put(',');
        if (indent >= 0 && depth > 0) NewLine(depth);
    }
    void Open(char bracket) {
        Separate();
        Put(bracket);
        ++depth;
        needComma = false;
    }
    void Close(char bracket) {
        --depth;
        // An empty container stays "{}" or "[]".
        if (indent >= 0 && needComma) NewLine(depth);
        Put(bracket);
        needComma = true;
    }
    void NewLine(int level);
    void Word(std::string_view word) {
        Separate();
        Put(word);
        needComma = true;
    }

    std::string buffer;
    size_t used = 0;
    int indent = -1;  // -1: compact
    int depth = 0;    // containers open
    bool needComma = false;
    bool afterKey = false;
};

class JsonTape;

class JsonView {
public:
    // A null value of no tape (what a missing member reads as).
    JsonView() = default;

    bool is_null() const { return Kind() == Type::Null; }
    bool is_boolean() const { return Kind() == Type::Bool; }
    bool is_number() const { return Kind() == Type::Int || Kind() == Type::Uint || Kind() == Type::Double; }
    bool is_number_integer() const { return Kind() == Type::Int || Kind() == Type::Uint; }
    bool is_number_unsigned() const { return Kind() == Type::Uint; }
    bool is_number_float() const { return Kind() == Type::Double; }
    bool is_string() const { return Kind() == Type::String; }
    bool is_object() const { return Kind() == Type::Object; }
    bool is_array() const { return Kind() == Type::Array; }

    // Members of an object, elements of an array; 0 for null, 1 for other values.
    size_t size() const;
    bool contains(std::string_view key) const;
    // Members come in text order; a name given twice is seen twice, and
    // looking it up finds the last, as a tree keeps it.
    // The member named `key`; a null view when none.
    JsonView operator[](std::string_view key) const;
    JsonView operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    // The element at `index` (counted from the first: for occasional access).
    JsonView operator[](size_t index) const;

    // bool, std::int64_t, std::uint64_t, double (numbers convert as nlohmann's
    // do) and std::string. Asking for another kind is a programming error.
    template <class T>
    T get() const;
    std::string_view str() const;

    // The value as a tree (members in name order, as a tree keeps them).
    Json ToJson() const;
    // The value's compact text.
    std::string Text() const;

    // Iterates members (key() and value()) or elements (value()).
    class Iterator {
    public:
        std::string_view key() const;
        JsonView value() const;
        Iterator& operator++();
        bool operator==(const Iterator& other) const { return index == other.index; }
        bool operator!=(const Iterator& other) const { return index != other.index; }

    private:
        friend class JsonView;
        Iterator(const JsonTape* of, uint32_t at, bool inObject) : tape(of), index(at), members(inObject) {}
        const JsonTape* tape;
        uint32_t index;  // the key of a member, or the element
        bool members;
    };
    Iterator begin() const;
    Iterator end() const;

private:
    friend class JsonTape;
    enum class Type : std::uint8_t { Null, Bool, Int, Uint, Double, String, Object, Array, Key };
    JsonView(const JsonTape* of, uint32_t at) : tape(of), index(at) {}
    Type Kind() const;

    const JsonTape* tape = nullptr;
    uint32_t index = 0;
};

class JsonTape {
public:
    // Containers nested deeper than this are refused.
    static constexpr size_t MAX_DEPTH = 512;

    // Parses `text`, which must stay alive and unchanged while the tape is
    // read. It takes what nlohmann's parser takes, bar nesting deeper than
    // MAX_DEPTH; on false the tape is empty.
    bool Parse(std::string_view text);
    // Whether the last Parse failed on nesting deeper than MAX_DEPTH.
    bool TooDeep() const { return tooDeep; }

    // The parsed value; null when nothing is parsed.
    JsonView Root() const { return entries.empty() ? JsonView() : JsonView(this, 0); }

private:
    friend class JsonView;
    using Type = JsonView::Type;
    struct Entry {
        Type type = Type::Null;
        bool owned = false;  // string text in `strings`, not in the parsed text
        uint32_t next = 0;   // index one past this value and its contents
        uint32_t count = 0;  // members or elements; string length
        union {
            bool boolean;
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            double number;
            uint32_t offset;
        };
        Entry() : integer(0) {}
    };

    class Parser;
    std::string_view Text(const Entry& e) const {
        return std::string_view((e.owned ? std::string_view(strings) : text).data() + e.offset, e.count);
    }

    std::string_view text;
    std::string strings;  // decoded strings that had escapes
    std::vector<Entry> entries;
    bool tooDeep = false;
};

// A parsed text that owns its characters. Moving it keeps its views valid
// only if they are taken again from Root().
class JsonDocument {
public:
    JsonDocument() = default;

    // Parses `text` as JsonTape::Parse does; on false the document is empty.
    bool Parse(std::string text);
    bool TooDeep() const { return tape.TooDeep(); }
    JsonView Root() const { return tape.Root(); }
    const std::string& Text() const;

    // A tree's compact text, parsed (ill-formed UTF-8 in its texts replaced).
    static JsonDocument Of(const Json& tree);

private:
    std::unique_ptr<std::string> text;  // on the heap, so the tape's views survive a move
    JsonTape tape;
};

template <>
bool JsonView::get<bool>() const;
template <>
std::int64_t JsonView::get<std::int64_t>() const;
template <>
std::uint64_t JsonView::get<std::uint64_t>() const;
template <>
double JsonView::get<double>() const;
template <>
std::string JsonView::get<std::string>() const;

}  // namespace Loomwork::Platform
