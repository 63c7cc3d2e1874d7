// A map that scene files and saved records can store: enumerated in insertion
// order, stored as an object with text keys, or as two parallel arrays.
#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/reflection/fields.hpp"

namespace Loomwork::Core {

// Raised when a missing key is read: a read never inserts.
class KeyNotFoundError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// How keys are written as object member names in files.
template <class K, class = void>
struct DictionaryKeyText;

template <>
struct DictionaryKeyText<std::string> {
    static std::string Write(const std::string& key) { return key; }
    static std::optional<std::string> Read(const std::string& text) { return text; }
    static std::string Description() { return "a text"; }
};

template <class K>
struct DictionaryKeyText<K, std::enable_if_t<std::is_integral_v<K> && !std::is_same_v<K, bool>>> {
    static std::string Write(K key) { return std::to_string(key); }
    static std::optional<K> Read(const std::string& text) {
        K value{};
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
        return value;
    }
    static std::string Description() { return "an integer"; }
};

// KeyText reads and writes the keys' member names (a class with static
// Write(key), Read(text) -> optional key, and Description()).
template <class K, class V, class KeyText = DictionaryKeyText<K>>
class SerializableDictionaryBase {
public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    // The live map, in insertion order.
    std::vector<value_type> dictionary;
    // The storage form: two parallel arrays, present only around storing and
    // loading (absent when the map is empty).
    std::optional<std::vector<K>> keys;
    std::optional<std::vector<V>> values;

    size_t Count() const { return dictionary.size(); }
    bool ContainsKey(const K& key) const { return Find(key) != nullptr; }

    // Adds a new key; a key already present is an error, as a map's Add is.
    void Add(K key, V value) {
        if (ContainsKey(key)) throw std::invalid_argument("an entry with the same key already exists");
        Insert(std::move(key), std::move(value));
    }
    // Adds or replaces.
    void Set(K key, V value) {
        if (V* existing = Find(key))
            *existing = std::move(value);
        else
            Insert(std::move(key), std::move(value));
    }
    bool Remove(const K& key) {
        auto it = index.find(key);
        if (it == index.end()) return false;
        const size_t at = it->second;
        dictionary.erase(dictionary.begin() + static_cast<std::ptrdiff_t>(at));
        index.erase(it);
        for (auto& [k, i] : index)
            if (i > at) --i;
        return true;
    }
    void Clear() {
        dictionary.clear();
        index.clear();
    }

    bool TryGetValue(const K& key, V& out) const {
        const V* v = Find(key);
        if (!v) return false;
        out = *v;
        return true;
    }
    // The value for `key`; a missing key raises KeyNotFoundError.
    const V& At(const K& key) const {
        const V* v = Find(key);
        if (!v) throw KeyNotFoundError("the key is not in the map");
        return *v;
    }
    V& At(const K& key) { return const_cast<V&>(std::as_const(*this).At(key)); }
    // Null when missing.
    const V* Find(const K& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &dictionary[it->second].second;
    }
    V* Find(const K& key) { return const_cast<V*>(std::as_const(*this).Find(key)); }

    // The indexer: reading a missing key raises KeyNotFoundError (it never
    // inserts); assigning adds or replaces.
    class Entry {
    public:
        operator const V&() const { return map.At(key); }
        const V& get() const { return map.At(key); }
        Entry& operator=(V value) {
            map.Set(key, std::move(value));
            return *this;
        }

    private:
        friend class SerializableDictionaryBase;
        Entry(SerializableDictionaryBase& owner, K entryKey) : map(owner), key(std::move(entryKey)) {}
        SerializableDictionaryBase& map;
        K key;
    };
    Entry operator[](K key) { return Entry(*this, std::move(key)); }
    const V& operator[](const K& key) const { return At(key); }

    std::vector<K> Keys() const {
        std::vector<K> out;
        out.reserve(dictionary.size());
        for (const auto& [k, v] : dictionary) out.push_back(k);
        return out;
    }
    std::vector<V> Values() const {
        std::vector<V> out;
        out.reserve(dictionary.size());
        for (const auto& [k, v] : dictionary) out.push_back(v);
        return out;
    }
    const_iterator begin() const { return dictionary.begin(); }
    const_iterator end() const { return dictionary.end(); }

    // Before storing: the arrays from the map, or absent for an empty map.
    void OnBeforeSerialize() {
        if (dictionary.empty()) {
            keys.reset();
            values.reset();
            return;
        }
        keys = Keys();
        values = Values();
    }
    // After loading: when both arrays exist the map is rebuilt from them
    // pairwise (a key without a value gets a default value; a repeated key
    // keeps its first value), then the arrays are dropped.
    void OnAfterDeserialize() {
        if (keys && values) {
            Clear();
            for (size_t i = 0; i < keys->size(); ++i)
                if (!ContainsKey((*keys)[i])) Insert((*keys)[i], i < values->size() ? (*values)[i] : V{});
        }
        keys.reset();
        values.reset();
    }

    // Files write the map as an object with text keys,
    //   {"-1": {"type": "IgniterStart"}, "1": {...}},
    // or in the storage form {"keys": [...], "values": [...]}. In the object
    // form two members naming the same key are an error; in the storage form
    // a repeated key keeps its first value. Values are loaded in place in the
    // map, so references resolved after the load land in their entries.
    static void ReadField(SerializableDictionaryBase& map, const Platform::JsonView& j, Platform::LoadContext& ctx) {
        if (!j.is_object()) ctx.Expected("an object of key: value members", j);
        map.Clear();
        map.keys.reset();
        map.values.reset();
        if (IsStorageForm(j)) {
            std::vector<K> storedKeys;
            {
                auto scope = ctx.Member("keys");
                Platform::ReadValue(storedKeys, j["keys"], ctx);
            }
            const Platform::JsonView storedValues = j["values"];
            map.dictionary.reserve(storedKeys.size());
            auto scope = ctx.Member("values");
            auto value = storedValues.begin();
            for (size_t i = 0; i < storedKeys.size(); ++i) {
                const bool present = value != storedValues.end();
                if (!map.ContainsKey(storedKeys[i])) {
                    map.Insert(storedKeys[i], V{});
                    if (present) {
                        auto item = ctx.Index(i);
                        Platform::ReadValue(map.dictionary.back().second, value.value(), ctx);
                    }
                }
                if (present) ++value;
            }
            return;
        }
        map.dictionary.reserve(j.size());
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto scope = ctx.Member(it.key());
            std::optional<K> key = KeyText::Read(std::string(it.key()));
            if (!key) ctx.Fail("expected " + KeyText::Description() + " as the key");
            if (map.ContainsKey(*key)) ctx.Fail("the key " + KeyText::Write(*key) + " appears twice");
            map.Insert(std::move(*key), V{});
            Platform::ReadValue(map.dictionary.back().second, it.value(), ctx);
        }
    }
    static void WriteField(const SerializableDictionaryBase& map, Platform::SaveContext& ctx,
                           Platform::JsonWriter& out) {
        out.BeginObject();
        for (const auto& [k, v] : map.dictionary) {
            out.Key(KeyText::Write(k));
            Platform::WriteValue(v, ctx, out);
        }
        out.EndObject();
    }
    // The entries, their values copied; the storage form is left empty.
    static void CopyField(SerializableDictionaryBase& map, const SerializableDictionaryBase& original,
                          Platform::CopyContext& ctx) {
        map.Clear();
        map.keys.reset();
        map.values.reset();
        map.dictionary.reserve(original.dictionary.size());
        for (const auto& [k, v] : original.dictionary) {
            map.Insert(k, V{});
            Platform::CopyValue(map.dictionary.back().second, v, ctx);
        }
    }

private:
    static bool IsStorageForm(const Platform::JsonView& j) {
        return j.size() == 2 && j.contains("keys") && j.contains("values") && j["keys"].is_array() &&
               j["values"].is_array();
    }
    void Insert(K key, V value) {
        index.emplace(key, dictionary.size());
        dictionary.emplace_back(std::move(key), std::move(value));
    }

    std::unordered_map<K, size_t> index;
};

}  // namespace Loomwork::Core
