/*
 * Turns save records into compact JSON text and back. Writing hands the record to its type's write
 * function. Reading parses the text onto a tape, walks the whole tree for numbers too large for a
 * float, and only then lets the type's read function build the record.
 */
#include "persistence/game_save.hpp"

#include <cmath>

#include "platform/scene/scene_file.hpp"

namespace Loomwork::Persistence {

std::string RecordText(const SaveDataType& type, const SaveRecord& record) {
    Platform::JsonWriter out;
    type.write(record, out);
    return out.Take();
}

void ParseStored(const std::string& text, const std::string& key, Platform::JsonTape& tape) {
    Platform::SceneLoader::Parse(std::string_view(text), key, tape);
}

namespace {

// Refuses a number of `value` that no float holds (1e39): no record writes
// one, so it is damage, not data. Nesting is bounded by the tape.
void CheckFloatRange(const Platform::JsonView& value, Platform::LoadContext& ctx) {
    if (value.is_number()) {
        const double d = value.get<double>();
        // The cast turns a finite double that is too large into infinity, which is the sign looked
        // for; a tiny one such as 1e-50 just rounds to zero and passes.
        if (std::isfinite(d) && std::isinf(static_cast<float>(d)))
            ctx.Expected("a number within the float range", value);
        return;
    }
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            auto scope = ctx.Member(it.key());
            CheckFloatRange(it.value(), ctx);
        }
    } else if (value.is_array()) {
        size_t i = 0;
        for (auto it = value.begin(); it != value.end(); ++it, ++i) {
            auto scope = ctx.Index(i);
            CheckFloatRange(it.value(), ctx);
        }
    }
}

}  // namespace

std::shared_ptr<SaveRecord> ParseRecord(const SaveDataType& type, const std::string& text, const std::string& key) {
    Platform::JsonTape tape;
    ParseStored(text, key, tape);
    Platform::LoadContext ctx = StoredReadContext(key);
    CheckFloatRange(tape.Root(), ctx);
    try {
        return type.read(tape.Root());
    } catch (const Platform::SceneFileError& e) {
        // Readers made by SaveDataTypeOf label their errors with the record type, so the key is
        // added here. CheckFloatRange stays outside the try because its context already starts
        // with the key.
        throw Platform::SceneFileError(key + ": " + e.what());
    }
}

}  // namespace Loomwork::Persistence
