#include "persistence/game_save.hpp"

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
