/*
 * Gives components a text id to save under, and finds the ones in a scene document that lack it.
 * CreateGuid is reached from both Awake and OnValidate and keeps an id that is already set.
 * MissingIdWarnings works on the JSON alone, without building objects: it descends from the root
 * lists through the children and asks the type registry which components derive from GlobalID, so
 * those types must be registered beforehand.
 */
#include "persistence/global_id.hpp"

#include "platform/base/random.hpp"
#include "platform/scene/register.hpp"

namespace Loomwork::Persistence {

const std::string& GlobalID::GetID() const {
    // Static, so that the returned reference stays valid when no id is set.
    static const std::string none;
    return gid ? *gid : none;
}

void GlobalID::CreateGuid() {
    // An empty string counts as unset here, the same rule CheckObject applies to an authored gid.
    if (gid && !gid->empty()) return;
    // Not from the game's seeded source: with the same seed, a changed scene
    // would hand one object's saved record to another.
    gid = Platform::GuidD(Platform::NewUniqueGuid());
}

void GlobalID::Fields(Platform::FieldList<GlobalID>& f) { LOOMWORK_FIELD(f, gid); }

namespace {

using Platform::JsonView;

// Walks an object, its components and its children.
void CheckObject(const JsonView& object, const std::string& path, const std::string& label,
                 std::vector<std::string>& warnings) {
    if (!object.is_object()) return;
    const Platform::TypeInfo& saving = Platform::TypeOf<GlobalID>();
    if (const JsonView components = object["components"]; components.is_array()) {
        for (size_t i = 0; i < components.size(); ++i) {
            const JsonView component = components[i];
            if (!component.is_object() || !component["type"].is_string()) continue;
            const std::string type(component["type"].str());
            const Platform::TypeInfo* info = Platform::TypeRegistry::Get().Find(type);
            // An unregistered type name is passed over without a warning, as is a type that does
            // not derive from GlobalID.
            if (!info || !info->IsA(saving)) continue;
            if (const JsonView gid = component["gid"]; gid.is_string() && !gid.str().empty()) continue;
            // The path counts from zero: the second component of the first root object's first
            // child is reported at objects[0].children[0].components[1].
            warnings.push_back(label + ": " + path + ".components[" + std::to_string(i) + "]: " + type +
                               " has no \"gid\": what it saves goes under an id made anew on every run, so no "
                               "later run finds it");
        }
    }
    if (const JsonView children = object["children"]; children.is_array())
        for (size_t i = 0; i < children.size(); ++i)
            CheckObject(children[i], path + ".children[" + std::to_string(i) + "]", label, warnings);
}

}  // namespace

std::vector<std::string> MissingIdWarnings(const JsonView& document, const std::string& label) {
    std::vector<std::string> warnings;
    if (!document.is_object()) return warnings;
    for (const char* list : {"objects", "templates"}) {
        const JsonView objects = document[list];
        if (!objects.is_array()) continue;
        for (size_t i = 0; i < objects.size(); ++i)
            CheckObject(objects[i], std::string(list) + "[" + std::to_string(i) + "]", label, warnings);
    }
    return warnings;
}

}  // namespace Loomwork::Persistence
