// What a saving component offers the save system: a unique name, a plain
// record of its state, and how to reset and reload it.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/reflection/fields.hpp"
#include "platform/reflection/type_info.hpp"

namespace Loomwork::Persistence {

// Base of every saved record. Records are plain registered records
// (LOOMWORK_RECORD) deriving from this.
class SaveRecord {
public:
    virtual ~SaveRecord() = default;
};

// The record type a component saves: how to write it as JSON (compact,
// members in declaration order) and read it back.
//
// Stored records are read leniently: a member the type does not know (one
// that a later version of the game removed, or an earlier one wrote) is
// skipped, so saves outlive changes of their record types. Members of the
// wrong kind still make the record unreadable, and so does a number beyond
// the float range (records hold floats and int32s, so none is written). A
// record type may declare
//     void Stored(const Platform::JsonView& stored, Platform::LoadContext& ctx);
// which runs after the fields are read: to note which members the stored
// text held and to refuse values it cannot apply (through ctx.Fail).
struct SaveDataType {
    std::string name;          // full name, for messages
    bool serializable = true;  // false: saving raises the non-serialisable error
    // Appends the record's text. Throws std::invalid_argument when the record
    // is not of this type.
    std::function<void(const SaveRecord&, Platform::JsonWriter&)> write;
    // Throws Platform::SceneFileError when the JSON has the wrong shape.
    std::function<std::shared_ptr<SaveRecord>(const Platform::JsonView&)> read;
};

// The context stored values are read with: messages start with `label`,
// unknown members are skipped.
inline Platform::LoadContext StoredReadContext(std::string label) {
    Platform::LoadContext ctx(std::move(label));
    ctx.skipUnknownMembers = true;
    return ctx;
}

// The compact text of a stored value (a record, a key list, the profile
// table): its fields in declaration order, vectors and colours as objects.
template <class T>
std::string StoredText(const T& value) {
    Platform::JsonWriter out;
    Platform::SaveContext ctx;
    ctx.recordForm = true;
    Platform::WriteValue(value, ctx, out);
    return out.Take();
}

// Parses the text stored under `key`. Throws Platform::SceneFileError, its
// message starting with the key, for text that is not JSON.
void ParseStored(const std::string& text, const std::string& key, Platform::JsonTape& tape);

// Reads the text stored under `key` into `out`. Throws
// Platform::SceneFileError, its message starting with the key, for text that
// is not JSON or has the wrong shape.
template <class T>
void ReadStored(T& out, const std::string& text, const std::string& key) {
    Platform::JsonTape tape;
    ParseStored(text, key, tape);
    Platform::LoadContext ctx = StoredReadContext(key);
    Platform::ReadValue(out, tape.Root(), ctx);
}

// The type of a registered record T: written through its field list in record
// form (vectors and colours as objects).
template <class T>
const SaveDataType& SaveDataTypeOf() {
    static const SaveDataType type = [] {
        SaveDataType t;
        t.name = Platform::QualifiedTypeName(typeid(T));
        t.serializable = Platform::TypeOf<T>().registered;
        t.write = [](const SaveRecord& r, Platform::JsonWriter& out) {
            const T* typed = dynamic_cast<const T*>(&r);
            if (!typed)
                throw std::invalid_argument("a record of type " + Platform::QualifiedTypeName(typeid(r)) +
                                            " was handed over as " + Platform::QualifiedTypeName(typeid(T)));
            Platform::SaveContext ctx;
            ctx.recordForm = true;
            Platform::WriteValue(*typed, ctx, out);
        };
        t.read = [label = "record " + t.name](const Platform::JsonView& j) -> std::shared_ptr<SaveRecord> {
            auto record = std::make_shared<T>();
            Platform::LoadContext ctx = StoredReadContext(label);
            Platform::ReadValue(*record, j, ctx);
            if constexpr (requires { record->Stored(j, ctx); }) record->Stored(j, ctx);
            return record;
        };
        return t;
    }();
    return type;
}

// The compact JSON text of a record (invalid UTF-8 in texts is replaced, so
// writing never fails on text content).
std::string RecordText(const SaveDataType& type, const SaveRecord& record);
// Parses the text stored under `key` into a record of `type`. Throws
// Platform::SceneFileError, its message starting with the key, for text that
// is not JSON or has the wrong shape.
std::shared_ptr<SaveRecord> ParseRecord(const SaveDataType& type, const std::string& text, const std::string& key);

// Implemented by every component whose state is saved. A destroyed component
// is never called again: the save system answers for it from the name and
// record it reported when it was destroyed.
class IGameSave {
public:
    virtual ~IGameSave() = default;
    virtual std::string GetUniqueName() = 0;
    virtual const SaveDataType& GetSaveDataType() = 0;
    // Absent when there is nothing to store.
    virtual std::shared_ptr<SaveRecord> GetSaveData() = 0;
    virtual void ResetData() = 0;
    virtual void OnLoad(std::shared_ptr<SaveRecord> generic) = 0;
};

}  // namespace Loomwork::Persistence
