/*
 * Turns resource paths into shared objects. Load looks in the built assets, then the live
 * templates, then the documents held in memory, and last in the files under the root. A document
 * or file goes through Build, which stores the result so that later loads return the same pointer.
 * Assets are owned here; templates are held only by Ref, so they can end while their entry
 * remains.
 */
#include "platform/scene/resources.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/reflection/fields.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"

namespace Loomwork::Platform {

namespace fs = std::filesystem;

Resources::~Resources() = default;

bool Resources::IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos || path.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The test is `<=` so that a trailing slash is caught: for "a/" the second round starts at 2,
    // the size, finds an empty part and refuses the path.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::string Resources::FileFor(std::string_view path) const {
    return (fs::path(root.empty() ? "." : root) / (std::string(path) + ".json")).string();
}

bool Resources::Exists(std::string_view path) const {
    if (!IsSafePath(path)) return false;
    const std::string key(path);
    if (assets.count(key) || templates.count(key) || documents.count(key)) return true;
    std::error_code ec;
    return !root.empty() && fs::is_regular_file(FileFor(path), ec);
}

Object* Resources::Load(std::string_view path) {
    if (!IsSafePath(path)) return nullptr;
    const std::string key(path);
    if (auto it = assets.find(key); it != assets.end()) return it->second.get();
    if (auto it = templates.find(key); it != templates.end()) {
        if (it->second) return it->second.get();
        // The template object is gone, so its entry is dropped and the lookup goes on to build it
        // again from its document or file.
        templates.erase(it);
    }
    if (auto it = documents.find(key); it != documents.end()) return Build(key, it->second.Root(), key);
    if (root.empty()) return nullptr;
    const std::string file = FileFor(path);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    const JsonDocument document = SceneLoader::ReadFile(file);
    return Build(key, document.Root(), file);
}

Object* Resources::Build(const std::string& path, const JsonView& document, const std::string& label) {
    // Building can load other resources, so a path met again while still in `loading` is a cycle,
    // as when a loads b and b loads a. The throw comes before this call's `done` exists, leaving
    // the entry for the outer build to erase.
    if (!loading.insert(path).second) throw SceneFileError(label + ": the resource refers to itself");
    struct Done {
        std::unordered_set<std::string>& set;
        const std::string& key;
        ~Done() { set.erase(key); }
    } done{loading, path};
    Runtime& rt = Runtime::Require();
    if (document.is_object() && document.contains("template")) {
        if (document.size() != 1) throw SceneFileError(label + ": a template file holds only {\"template\": {...}}");
        SceneObject& t = SceneLoader::BuildTemplate(document["template"], label, rt);
        templates[path] = Ref<SceneObject>(&t);
        return &t;
    }
    std::unique_ptr<DataAsset> asset = SceneLoader::BuildAsset(document, label, rt);
    asset->path = path;
    DataAsset* raw = asset.get();
    // Stored only once built: if BuildAsset throws, nothing is cached and the next Load tries
    // again.
    assets[path] = std::move(asset);
    return raw;
}

std::unique_ptr<DataAsset> Resources::LoadCopy(std::string_view path) {
    // A path that holds a template fails this cast and gives null, as a missing one does.
    auto* asset = dynamic_cast<DataAsset*>(Load(path));
    if (!asset) return nullptr;
    std::unique_ptr<DataAsset> copy = SceneLoader::CloneAsset(*asset, Runtime::Require());
    if (copy) copy->path = asset->path;
    return copy;
}

DataAsset* Resources::Add(std::string path, std::unique_ptr<DataAsset> asset) {
    asset->path = path;
    DataAsset* raw = asset.get();
    // Replacing an asset destroys the earlier one, so pointers Load returned for this path must no
    // longer be used.
    assets[std::move(path)] = std::move(asset);
    return raw;
}

void Resources::AddDocument(std::string path, const Json& document) {
    // Read only when Load finds no built instance, so one already cached for the path stays in
    // use.
    documents[std::move(path)] = JsonDocument::Of(document);
}

std::vector<std::string> Resources::List() const {
    std::vector<std::string> out;
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        std::string rel = fs::relative(it->path(), root, ec).generic_string();
        // Cuts the five characters of ".json": "items/sword.json" becomes "items/sword", the form
        // Load takes.
        rel.resize(rel.size() - 5);
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace Loomwork::Platform
