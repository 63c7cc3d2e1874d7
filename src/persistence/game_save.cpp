#include "persistence/game_save.hpp"

#include "platform/scene/scene_file.hpp"

namespace Loomwork::Persistence {

std::string RecordText(const SaveDataType& type, const SaveRecord& record) {
    Platform::JsonWriter out;
    type.write(record, out);
    return out.Take();
}

void ParseStored(const std::string& text, const std::string& key, Platform::JsonTape& tape) {
    if (tape.Parse(text)) return;
    if (tape.TooDeep())
        throw Platform::SceneFileError(key + ": invalid JSON: nested deeper than " +
                                       std::to_string(Platform::JsonTape::MAX_DEPTH) + " levels");
    // The JSON library's parser refuses the same texts; its message says where.
    Platform::SceneLoader::Parse(text, key);
    throw Platform::SceneFileError(key + ": invalid JSON");
}

std::shared_ptr<SaveRecord> ParseRecord(const SaveDataType& type, const std::string& text, const std::string& key) {
    Platform::JsonTape tape;
    ParseStored(text, key, tape);
    try {
        return type.read(tape.Root());
    } catch (const Platform::SceneFileError& e) {
        throw Platform::SceneFileError(key + ": " + e.what());
    }
}

}  // namespace Loomwork::Persistence
