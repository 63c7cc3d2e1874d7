// Stored assets loaded by resource path from the resources folder: data assets
// (`{"type": "DatabaseGeneral", ...fields}`) and object templates
// (`{"template": {...an object as in scene files...}}`), one JSON file each at
// <root>/<path>.json. Paths are resolved only inside the root.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/json_text.hpp"
#include "platform/reflection/object.hpp"

namespace Loomwork::Platform {

class SceneObject;

// An editor-authored data object loaded at run time.
class DataAsset : public Object {
public:
    // The resource path it was loaded from; empty for instances made in code.
    const std::string& resourcePath() const { return path; }

private:
    friend class Resources;
    std::string path;
};

class Resources {
public:
    Resources() = default;
    ~Resources();

    void SetRoot(std::string directory) { root = std::move(directory); }
    const std::string& Root() const { return root; }

    // The one shared instance for `path`: a DataAsset, or the root object of a
    // stored template. Null when there is no such resource (also for paths
    // that would leave the root). A file that exists but is malformed throws
    // SceneFileError naming it.
    Object* Load(std::string_view path);
    template <class T>
    T* Load(std::string_view path) {
        return dynamic_cast<T*>(Load(path));
    }
    // A fresh copy of the data asset at `path`, owned by the caller; null when missing.
    std::unique_ptr<DataAsset> LoadCopy(std::string_view path);
    template <class T>
    std::unique_ptr<T> LoadCopy(std::string_view path) {
        std::unique_ptr<DataAsset> copy = LoadCopy(path);
        if (auto* t = dynamic_cast<T*>(copy.get())) {
            copy.release();
            return std::unique_ptr<T>(t);
        }
        return nullptr;
    }

    // Makes `asset` the shared instance for `path` (defaults for missing
    // resources); returns it.
    DataAsset* Add(std::string path, std::unique_ptr<DataAsset> asset);
    // Supplies a resource document in memory, in place of a file (tests).
    void AddDocument(std::string path, const Json& document);

    bool Exists(std::string_view path) const;
    // Relative, '/'-separated, without "." or ".." parts, empty parts or backslashes.
    static bool IsSafePath(std::string_view path);
    // Every resource path under the root, sorted (for validation).
    std::vector<std::string> List() const;

private:
    std::string FileFor(std::string_view path) const;
    Object* Build(const std::string& path, const JsonView& document, const std::string& label);

    std::string root;
    std::unordered_map<std::string, std::unique_ptr<DataAsset>> assets;
    std::unordered_map<std::string, Ref<SceneObject>> templates;
    std::unordered_map<std::string, JsonDocument> documents;
    std::unordered_set<std::string> loading;
};

}  // namespace Loomwork::Platform
