// Scene files: building objects from their JSON through the type registry,
// deep copies (instantiation) and dumps in the same form.
//
// Documents are read from their parsed text (JsonDocument). Code that builds
// a document as a tree in C++ may hand the tree instead; it is read through
// its text.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/reflection/fields.hpp"
#include "platform/scene/module.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Platform {

class Runtime;
class DataAsset;

class SceneLoader {
public:
    // Reads and parses a JSON file; throws SceneFileError naming the file.
    static JsonDocument ReadFile(const std::string& path);
    // Parses a text; throws SceneFileError "label: invalid JSON at ..." naming the place.
    static JsonDocument Parse(std::string text, const std::string& label);
    // The same into `tape`, for a text that outlives it.
    static void Parse(std::string_view text, const std::string& label, JsonTape& tape);
    // The name a scene file registers under: its "name" member, else the file's stem.
    static std::string SceneName(const JsonView& document, const std::string& path);

    // The ids a scene document gives its objects and their components (its
    // templates' ids not included). Reads only well-formed parts.
    static std::vector<std::string> ObjectIds(const JsonView& document);

    // Builds a scene document's objects into `scene`, its templates into the
    // runtime's template store. Throws SceneFileError; nothing of a rejected
    // document stays behind.
    static void Build(const JsonView& document, const std::string& label, Scene& scene, Runtime& rt);
    static void Build(const Json& document, const std::string& label, Scene& scene, Runtime& rt);
    // Builds one object document (a template) into the template store.
    static SceneObject& BuildTemplate(const JsonView& object, const std::string& label, Runtime& rt);
    static std::unique_ptr<DataAsset> BuildAsset(const JsonView& document, const std::string& label, Runtime& rt);

    // A deep copy of `original` in `target`, made through the field lists:
    // references inside the copy point into the copy, others stay as they were.
    static SceneObject& Clone(const SceneObject& original, Scene& target, Runtime& rt);
    static std::unique_ptr<DataAsset> CloneAsset(const DataAsset& asset, Runtime& rt);
    // The copy of a data asset's fields into a new asset of its type, with
    // the references of `ctx` (an inline asset inside what is being copied).
    static std::unique_ptr<DataAsset> CopyAsset(const DataAsset& asset, CopyContext& ctx);

    // The object in scene-file form, ids "#1", "#2", ... for the objects and
    // components inside it: as compact text, and as a tree.
    static std::string DumpText(const SceneObject& object);
    static OrderedJson Dump(const SceneObject& object);
    // A component's or asset's authored fields, as members of an open object.
    static void WriteFields(const Object& object, SaveContext& ctx, JsonWriter& out);

    // Validates a document without running anything: builds it into a scratch
    // runtime made of `modules`. Throws SceneFileError.
    static void Validate(const JsonView& document, const std::string& label, const std::string& resourcesRoot,
                         std::span<const Module* const> modules);
    static void Validate(const Json& document, const std::string& label, const std::string& resourcesRoot,
                         std::span<const Module* const> modules);
};

}  // namespace Loomwork::Platform
