#include "persistence/game_save.hpp"

#include "platform/scene_file.hpp"

namespace Loomwork::Persistence {

std::string RecordText(const SaveDataType& type, const SaveRecord& record) {
    return type.write(record).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::shared_ptr<SaveRecord> ParseRecord(const SaveDataType& type, const std::string& text, const std::string& key) {
    const Platform::Json j = Platform::SceneLoader::Parse(text, key);
    try {
        return type.read(j);
    } catch (const Platform::SceneFileError& e) {
        throw Platform::SceneFileError(key + ": " + e.what());
    }
}

}  // namespace Loomwork::Persistence
