/*
 * Builds object hierarchies and data assets from JSON, writes hierarchies back out as JSON, and
 * copies them. A build runs in passes that share one BuildContext: objects and components are
 * created first, then component fields are read, then references by id are resolved, so a
 * reference may point forward in the document. Any error is thrown with the path of the offending
 * member, and a failed build takes back the root objects it added. Templates are held in a staging
 * scene and reach the runtime's template store only once everything has succeeded. Dumps and
 * copies likewise register all objects before touching fields.
 */
#include "platform/scene/scene_file.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/scene/resources.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

namespace {

// CreateObject refuses any member outside this set, so a new object member has to be added here as
// well as in the code that reads it. The transparent comparator lets the set be searched with the
// iterator's key without building a std::string.
const std::set<std::string, std::less<>> OBJECT_MEMBERS = {
    "id", "name", "tag", "layer", "active", "transform", "position", "rotation", "scale", "components", "children"};

// The object member "transform" names the kind of the object's transform.
constexpr const char* TRANSFORM_KIND_NAMES[] = {"Transform", "RectTransform"};

// Resolves the references of one build: ids of the document, templates,
// instance ids (copies) and assets.
class BuildContext : public LoadContext {
public:
    BuildContext(std::string label, Runtime& runtime) : LoadContext(std::move(label)), rt(runtime) {}

    // A component that exists but whose fields are unread. The path is stored because the scopes
    // that produced it have ended by the time LoadComponents reports an error.
    struct PendingComponent {
        Component* component;
        JsonView document;
        std::string path;
    };
    // A reference by id waiting for ResolveRefs. The templateRef flag chooses the lookup table:
    // templateRoots when true, ids when false.
    struct PendingRef {
        std::string path;
        std::string id;
        bool templateRef;
        RefRequest request;
    };

    Runtime& rt;
    // Objects, components and templates of one build all share this map, so a template and a scene
    // object cannot use the same id.
    std::unordered_map<std::string, Object*> ids;
    // Holds only templates that have an id and sit directly in the "templates" array; a child
    // inside a template cannot be reached with {"template": id}.
    std::unordered_map<std::string, SceneObject*> templateRoots;
    std::vector<PendingComponent> components;
    std::vector<PendingRef> refs;
    SceneObject* owner = nullptr;  // the object whose component is being loaded

    // The id is optional, and nothing is recorded without one. A second use of an id fails the
    // build, because a reference to it would be ambiguous.
    void AddId(const JsonView& j, Object& object) {
        if (!j.contains("id")) return;
        auto scope = Member("id");
        const JsonView id = j["id"];
        if (!id.is_string() || id.str().empty()) Expected("a non-empty string", id);
        if (!ids.emplace(std::string(id.str()), &object).second) Fail("duplicate id \"" + std::string(id.str()) + "\"");
    }

    // Handles four forms. "ref" and "template" are only queued, since their target may not exist
    // yet; "instance" and an inline component with "type" are settled at once. The order of the
    // tests decides which form an object with several of these members takes.
    void Reference(const JsonView& j, const RefRequest& request) override {
        if (!j.is_object()) Expected(ExpectedRef(request), j);
        if (j.contains("ref") || j.contains("template")) {
            const bool isTemplate = j.contains("template");
            const JsonView id = isTemplate ? j["template"] : j["ref"];
            // The size check rejects extra members, including an object that holds both "ref" and
            // "template".
            if (j.size() != 1 || !id.is_string()) Expected(ExpectedRef(request), j);
            refs.push_back({Path(), std::string(id.str()), isTemplate, request});
            return;
        }
        if (j.contains("instance")) {
            const JsonView id = j["instance"];
            if (!id.is_number_integer()) Expected(ExpectedRef(request), j);
            Object* target = rt.FindByInstanceID(static_cast<int32_t>(id.get<std::int64_t>()));
            // An instance id with no live object assigns null instead of failing, unlike an
            // unknown "ref" or "template" id, which stops the build.
            request.assign(target ? request.adapt(target) : nullptr);
            return;
        }
        if (j.contains("type")) {
            if (!request.componentType) Fail("an inline component cannot stand for " + request.typeName);
            // The inline component is added to the object whose component is being read, so it
            // becomes a sibling of the component that refers to it.
            Component& c = CreateComponent(j, *owner);
            // The type is checked before the fields are read, so a wrong type is reported at
            // "type" and not as some unknown field.
            if (!request.adapt(&c)) {
                auto scope = Member("type");
                Fail("expected a component of type " + request.typeName + ", got " + std::string(j["type"].str()));
            }
            // Fields are loaded right here and not through the components list. This makes
            // LoadComponent recursive, as an inline component may itself contain inline
            // components.
            LoadComponent(c, j);
            request.assign(request.adapt(&c));
            return;
        }
        Expected(ExpectedRef(request), j);
    }

    // Assets are loaded immediately, since they come from the runtime's resources and not from the
    // document being built. The object must have "asset" as its single member, and a resource that
    // cannot be loaded is an error, never a null.
    Object* Asset(const JsonView& j) override {
        if (!j.is_object() || j.size() != 1 || !j["asset"].is_string())
            Expected("an asset reference {\"asset\": \"path\"}", j);
        const std::string resource(j["asset"].str());
        Object* asset = rt.resources().Load(resource);
        if (!asset) {
            auto scope = Member("asset");
            Fail("no resource \"" + resource + "\" in the resources folder");
        }
        return asset;
    }

    static std::string ExpectedRef(const RefRequest& r) {
        return std::string("a reference to ") + r.typeName + " ({\"ref\": id}, {\"template\": id}" +
               (r.componentType ? ", an inline component" : "") + " or null)";
    }

    // Adds an empty component and leaves its fields to LoadComponent. Callers rely on the result
    // being usable, so every refusal is thrown from here.
    Component& CreateComponent(const JsonView& j, SceneObject& object) {
        if (!j.is_object()) Expected("a component object with a \"type\"", j);
        // Stays open to the end of the method, so all the errors below are reported at the "type"
        // member.
        auto typeScope = Member("type");
        if (!j["type"].is_string()) Expected("a component type name", j["type"]);
        const std::string typeName(j["type"].str());
        if (typeName == "Transform")
            Fail("every object has a Transform; set position, rotation and scale on the object");
        if (typeName == "RectTransform")
            Fail("a transform is not added as a component; give the object \"transform\": \"RectTransform\"");
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        // Abstract types pass this test on purpose: the next one gives them a message of their own
        // instead of calling them unknown.
        if (!type || (type->kind != TypeKind::Component && type->kind != TypeKind::Abstract))
            Fail("unknown component type \"" + typeName + "\"");
        if (type->kind == TypeKind::Abstract || !type->create)
            Fail("\"" + typeName + "\" is an abstract type; name a concrete one");
        Component* c = object.AddComponent(typeName);
        if (!c) Fail("\"" + typeName + "\" cannot be added to an object");
        return *c;
    }

    // Writes the document's members into an existing component, in document order. Fields the
    // document leaves out are not touched and keep the values they had after creation.
    void LoadComponent(Component& c, const JsonView& j) {
        const TypeInfo* type = TypeRegistry::Get().Of(c);
        void* self = type->fromObject ? type->fromObject(&c) : nullptr;
        // Saved and put back at the end because Reference can call this method again for an inline
        // component; the outer component still needs its own owner for the fields that follow.
        SceneObject* previousOwner = owner;
        owner = &c.sceneObject();
        AddId(j, c);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string_view key = it.key();
            if (key == "type" || key == "id") continue;
            auto scope = Member(key);
            // Handled apart from the registered fields, because it goes through SetEnabled and is
            // valid only for a Behaviour.
            if (key == "enabled") {
                auto* b = dynamic_cast<Behaviour*>(&c);
                if (!b) Fail(type->name + " cannot be enabled or disabled");
                if (!it.value().is_boolean()) Expected("a bool", it.value());
                b->SetEnabled(it.value().get<bool>());
                continue;
            }
            void* target = nullptr;
            // The lookup yields two things: the field's description and, through target, the
            // address that read writes to.
            const FieldInfo* field = type->FindField(key, self, &target);
            if (!field) Fail("unknown field of " + type->name);
            field->read(target, it.value(), *this);
        }
        owner = previousOwner;
    }

    TransformKind ReadTransformKind(const JsonView& j) {
        if (!j.contains("transform")) return TransformKind::Plain;
        auto scope = Member("transform");
        const JsonView kind = j["transform"];
        // The position in TRANSFORM_KIND_NAMES is cast to the enum, so the names must stay in the
        // order of TransformKind. "RectTransform" is at index 1 and gives the kind with value 1.
        // DumpObject indexes the same array the other way.
        if (kind.is_string())
            for (size_t i = 0; i < std::size(TRANSFORM_KIND_NAMES); ++i)
                if (kind.str() == TRANSFORM_KIND_NAMES[i]) return static_cast<TransformKind>(i);
        Expected("\"Transform\" or \"RectTransform\"", kind);
    }

    // Creates one object with its own members and empty components, then recurses into its
    // children. Component fields wait for LoadComponents, so when those are read every object of
    // the document already exists.
    SceneObject& CreateObject(const JsonView& j, Scene& scene, SceneObject* parent) {
        if (!j.is_object()) Expected("an object", j);
        // Unknown members are refused before anything is created, so a misspelt name is an error
        // and not a setting that is silently ignored.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!OBJECT_MEMBERS.count(it.key())) {
                auto scope = Member(it.key());
                Fail(
                    "unknown member of an object (expected one of id, name, tag, layer, active, transform, "
                    "position, rotation, scale, components, children)");
            }
        std::string name = "SceneObject";
        if (j.contains("name")) {
            auto scope = Member("name");
            ReadValue(name, j["name"], *this);
        }
        SceneObject& object = SceneObject::Create(std::move(name), &scene, ReadTransformKind(j));
        // Parented before the pose members below are applied. Those set local values, so a child
        // at position 1, 0, 0 ends up relative to its parent and not to the scene.
        if (parent) object.transform().SetParent(&parent->transform(), false);
        AddId(j, object);
        if (j.contains("tag")) {
            auto scope = Member("tag");
            ReadValue(object.tag, j["tag"], *this);
        }
        if (j.contains("layer")) {
            auto scope = Member("layer");
            const JsonView layer = j["layer"];
            // A string is looked up by name and a negative result means there is no such layer.
            // Any other value is read as a number and has to lie from 0 to Layers::COUNT - 1, so
            // -1 and Layers::COUNT are both refused.
            int index = -1;
            if (layer.is_string()) {
                index = Layers::NameToLayer(layer.str());
                if (index < 0) Expected("a layer name or number 0..31", layer);
            } else {
                ReadValue(index, layer, *this);
                if (index < 0 || index >= Layers::COUNT) Expected("a layer name or number 0..31", layer);
            }
            object.SetLayer(index);
        }
        Transform& t = object.transform();
        if (j.contains("position")) {
            auto scope = Member("position");
            Vec3 position;
            ReadValue(position, j["position"], *this);
            t.SetLocalPosition(position);
        }
        if (j.contains("rotation")) {
            auto scope = Member("rotation");
            Quat rotation;
            ReadValue(rotation, j["rotation"], *this);
            t.SetLocalRotation(rotation);
        }
        if (j.contains("scale")) {
            auto scope = Member("scale");
            Vec3 scale;
            ReadValue(scale, j["scale"], *this);
            t.SetLocalScale(scale);
        }
        // Applied before components and children are made, so they are added to an object that
        // already has its active flag from the document.
        if (j.contains("active")) {
            auto scope = Member("active");
            bool active = true;
            ReadValue(active, j["active"], *this);
            object.SetActive(active);
        }
        if (j.contains("components")) {
            auto scope = Member("components");
            const JsonView list = j["components"];
            if (!list.is_array()) Expected("an array of components", list);
            size_t i = 0;
            for (auto it = list.begin(); it != list.end(); ++it, ++i) {
                auto item = Index(i);
                Component& c = CreateComponent(it.value(), object);
                // Path() is taken while the item scope is open, so it includes the index of this
                // component in its list.
                components.push_back({&c, it.value(), Path()});
            }
        }
        if (j.contains("children")) {
            auto scope = Member("children");
            const JsonView list = j["children"];
            if (!list.is_array()) Expected("an array of objects", list);
            size_t i = 0;
            for (auto it = list.begin(); it != list.end(); ++it, ++i) {
                auto item = Index(i);
                CreateObject(it.value(), scene, &object);
            }
        }
        return object;
    }

    // Reads fields in the order the components were created: an object's own before those of its
    // children, and templates before scene objects, since Build creates templates first. Run it
    // after all CreateObject calls and before ResolveRefs, because reading fields is what fills
    // refs.
    void LoadComponents() {
        // Inline components may append to the list while it is walked.
        for (size_t i = 0; i < components.size(); ++i) {
            PendingComponent pending = components[i];
            SetPath(pending.path);
            LoadComponent(*pending.component, pending.document);
        }
        // Leaves no component's path behind, so a later error is not reported at the last
        // component loaded.
        SetPath({});
    }

    // Looks up each queued id and assigns the target to the waiting field. It must run last, when
    // ids and templateRoots are complete; an id missing even then is an error.
    void ResolveRefs() {
        for (PendingRef& ref : refs) {
            SetPath(ref.path);
            Object* target = nullptr;
            if (ref.templateRef) {
                auto it = templateRoots.find(ref.id);
                if (it == templateRoots.end()) Fail("no template with id \"" + ref.id + "\"");
                target = it->second;
            } else {
                auto it = ids.find(ref.id);
                if (it == ids.end()) Fail("no object or component with id \"" + ref.id + "\"");
                target = it->second;
            }
            // adapt turns the found object into what the field asks for, or gives null if it
            // cannot. The block below only chooses the clearest message: the request's own if it
            // has one, then a missing component on an object, then a plain mismatch of kinds.
            Object* adapted = ref.request.adapt(target);
            if (!adapted) {
                if (ref.request.mismatch) Fail(ref.request.mismatch(ref.id, *target));
                const std::string& kind = target->GetTypeName();
                if (dynamic_cast<SceneObject*>(target))
                    Fail("object \"" + ref.id + "\" has no component of type " + ref.request.typeName);
                Fail("expected a reference to " + ref.request.typeName + ", but \"" + ref.id + "\" is " +
                     (kind.empty() ? "another kind" : "a " + kind));
            }
            ref.request.assign(adapted);
        }
        SetPath({});
    }
};

// Checks only the outer shape, so that Build can walk the arrays without further tests. All three
// members are optional, and an empty object is accepted as a scene.
void CheckTopLevel(const JsonView& document, LoadContext& ctx) {
    if (!document.is_object()) ctx.Expected("a scene object {\"name\", \"objects\", \"templates\"}", document);
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string_view key = it.key();
        auto scope = ctx.Member(key);
        if (key == "name") {
            if (!it.value().is_string()) ctx.Expected("a string", it.value());
        } else if (key == "objects" || key == "templates") {
            if (!it.value().is_array()) ctx.Expected("an array of objects", it.value());
        } else {
            ctx.Fail("unknown member of a scene (expected name, objects or templates)");
        }
    }
}

// Writes references for a dump: inside the dumped hierarchy by local id (a
// transform by its object's, as scene files name it), assets by path, other
// live objects by instance id.
class DumpContext : public SaveContext {
public:
    std::unordered_map<const Object*, std::string> local;

    // Gives ids in walking order, with one counter for objects and components. A root with one
    // component besides its transform gets #1 and the component #2; the next object visited gets
    // #3. A transform shares its object's id and uses no number. Components that DumpObject later
    // skips are counted too, so the written ids can have gaps.
    void Number(const SceneObject& root) {
        int next = 1;
        const auto add = [&](const Object* o) {
            std::string id = std::to_string(next++);
            id.insert(id.begin(), '#');
            return local.emplace(o, std::move(id)).first->second;
        };
        root.ForEachInHierarchy(
            [&](SceneObject& o) {
                local.emplace(&o.transform(), add(&o));
                for (const auto& c : o.Components())
                    if (!dynamic_cast<Transform*>(c.get())) add(c.get());
            },
            true);
    }

    // The local table is searched first, so anything inside the dumped hierarchy is written as
    // "ref". A data asset without a resource path falls through to "instance", which means
    // something only while that object is alive in the runtime.
    void Reference(const Object* target, JsonWriter& out) override {
        if (!target) {
            out.Null();
            return;
        }
        out.BeginObject();
        if (auto it = local.find(target); it != local.end()) {
            out.Key("ref");
            out.String(it->second);
        } else if (const auto* asset = dynamic_cast<const DataAsset*>(target);
                   asset && !asset->resourcePath().empty()) {
            out.Key("asset");
            out.String(asset->resourcePath());
        } else {
            out.Key("instance");
            out.Int(target->GetInstanceID());
        }
        out.EndObject();
    }
};

// Number must have run on the root with the same context. The ids come from operator[], which
// would quietly insert an empty string for an object that was not numbered.
void DumpObject(const SceneObject& o, DumpContext& ctx, JsonWriter& out) {
    out.BeginObject();
    out.Key("id");
    out.String(ctx.local[&o]);
    out.Key("name");
    out.String(o.name);
    out.Key("tag");
    out.String(o.tag);
    out.Key("layer");
    out.Int(o.layer());
    out.Key("active");
    out.Bool(o.activeSelf());
    // The plain kind is left out because ReadTransformKind takes a missing "transform" as Plain.
    if (o.transform().kind() != TransformKind::Plain) {
        out.Key("transform");
        out.String(TRANSFORM_KIND_NAMES[static_cast<size_t>(o.transform().kind())]);
    }
    out.Key("position");
    WriteValue(o.transform().localPosition(), ctx, out);
    out.Key("rotation");
    WriteValue(o.transform().localRotation(), ctx, out);
    out.Key("scale");
    WriteValue(o.transform().localScale(), ctx, out);
    out.Key("components");
    out.BeginArray();
    for (const auto& c : o.Components()) {
        // The transform is already written as position, rotation and scale on the object, and
        // CreateComponent would refuse it in this list. Components about to be destroyed are left
        // out.
        if (dynamic_cast<Transform*>(c.get()) || c->IsDestroyRequested()) continue;
        const TypeInfo* type = TypeRegistry::Get().Of(*c);
        if (!type) continue;
        out.BeginObject();
        out.Key("type");
        out.String(type->name);
        out.Key("id");
        out.String(ctx.local[c.get()]);
        if (auto* b = dynamic_cast<const Behaviour*>(c.get())) {
            out.Key("enabled");
            out.Bool(b->enabled());
        }
        SceneLoader::WriteFields(*c, ctx, out);
        out.EndObject();
    }
    out.EndArray();
    out.Key("children");
    out.BeginArray();
    for (const auto& child : o.ChildObjects())
        if (!child->IsDestroyRequested()) DumpObject(*child, ctx, out);
    out.EndArray();
    out.EndObject();
}

// A copy of an object and its children. Every object and component is made
// first and recorded in the context, then the components' fields are copied,
// so that references inside the copy find their targets.
class CopyBuilder {
public:
    CopyBuilder(std::string copyLabel, Scene& target) : label(std::move(copyLabel)), scene(target) {}

    // Creates the whole copied hierarchy without component fields. Each original is paired with
    // its copy in ctx, and each component pair is queued for CopyComponents, which must be called
    // afterwards by the owner of the builder.
    SceneObject& CopyObject(const SceneObject& original, SceneObject* parent) {
        SceneObject& copy = SceneObject::Create(original.name, &scene, original.transform().kind());
        // The parent is set first because CopyPose writes local values, which are relative to that
        // parent.
        if (parent) copy.transform().SetParent(&parent->transform(), false);
        ctx.Add(&original, &copy);
        ctx.Add(&original.transform(), &copy.transform());
        copy.tag = original.tag;
        copy.SetLayer(original.layer());
        CopyPose(original.transform(), copy.transform());
        copy.SetActive(original.activeSelf());
        for (const auto& c : original.Components()) {
            // The copy received its transform when it was created, so adding one here would
            // duplicate it. Components and children waiting to be destroyed are not copied.
            if (dynamic_cast<Transform*>(c.get()) || c->IsDestroyRequested()) continue;
            const TypeInfo* type = TypeRegistry::Get().Of(*c);
            if (!type) continue;
            Component* made = copy.AddComponent(*type);
            if (!made) throw SceneFileError(label + ": \"" + type->name + "\" cannot be added to an object");
            ctx.Add(c.get(), made);
            components.push_back({c.get(), made, type});
        }
        for (const auto& child : original.ChildObjects())
            if (!child->IsDestroyRequested()) CopyObject(*child, &copy);
        return copy;
    }

    // Runs once the full hierarchy is copied. Only then does ctx know every pair, so a field that
    // refers to a later sibling or child can be pointed at its copy.
    void CopyComponents() {
        for (const Pending& p : components) {
            if (auto* b = dynamic_cast<Behaviour*>(p.copy))
                b->SetEnabled(static_cast<const Behaviour*>(p.original)->enabled());
            // A type without fromObject offers no address to copy fields from, so only its enabled
            // flag is carried over.
            if (!p.type->fromObject) continue;
            void* original = p.type->fromObject(const_cast<Component*>(p.original));
            // The destination comes before the source.
            CopyFields(*p.type, p.type->fromObject(p.copy), original, ctx);
        }
    }

private:
    struct Pending {
        const Component* original;
        Component* copy;
        const TypeInfo* type;
    };

    static void CopyPose(const Transform& from, Transform& to) {
        to.SetLocalPosition(from.localPosition());
        to.SetLocalRotation(from.localRotation());
        to.SetLocalScale(from.localScale());
    }

    std::string label;
    Scene& scene;
    CopyContext ctx;
    std::vector<Pending> components;
};

// Throws the error of a text that does not parse: the JSON library's
// message, which says where.
[[noreturn]] void InvalidJson(std::string_view text, const std::string& label, bool tooDeep) {
    // Tested first because excessive depth is a limit of JsonTape, not a syntax error that parsing
    // the text again would be sure to report.
    if (tooDeep)
        throw SceneFileError(label + ": invalid JSON: nested deeper than " + std::to_string(JsonTape::MAX_DEPTH) +
                             " levels");
    try {
        // The text is parsed a second time purely for the exception, whose message gives the
        // position that the first parser does not supply here.
        [[maybe_unused]] const Json accepted = Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        const std::string marker = "parse error at ";
        if (auto pos = what.find(marker); pos != std::string::npos) what = what.substr(pos + marker.size());
        throw SceneFileError(label + ": invalid JSON at " + what);
    }
    // Reached when the second parser accepts text that the first one refused; the function must
    // still throw, as it is declared not to return.
    throw SceneFileError(label + ": invalid JSON");
}

// A tree built in code, read through its text.
JsonDocument DocumentOf(const Json& tree, const std::string& label) {
    JsonDocument document = JsonDocument::Of(tree);
    // The text is empty because the message for excessive depth does not use it.
    if (document.TooDeep()) InvalidJson({}, label, true);
    return document;
}

}  // namespace

// The path doubles as the label in error messages. Binary mode passes the bytes on without newline
// translation.
JsonDocument SceneLoader::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneFileError(path + ": cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(std::move(text).str(), path);
}

JsonDocument SceneLoader::Parse(std::string text, const std::string& label) {
    JsonDocument document;
    if (!document.Parse(std::move(text))) InvalidJson(document.Text(), label, document.TooDeep());
    return document;
}

// Fills a tape owned by the caller instead of returning a document, with the same errors as the
// overload above.
void SceneLoader::Parse(std::string_view text, const std::string& label, JsonTape& tape) {
    if (!tape.Parse(text)) InvalidJson(text, label, tape.TooDeep());
}

// Falls back to the file name without folder or extension: "levels/intro.json" gives "intro". A
// "name" that is not a string also falls back here, while Build rejects it.
std::string SceneLoader::SceneName(const JsonView& document, const std::string& path) {
    if (document.is_object() && document["name"].is_string()) return std::string(document["name"].str());
    return std::filesystem::path(path).stem().string();
}

// Lists ids depth first: an object, then its components, then its children. It does not validate:
// malformed entries are skipped and duplicates are kept. Templates and components written inline
// in a field are not visited.
std::vector<std::string> SceneLoader::ObjectIds(const JsonView& document) {
    std::vector<std::string> out;
    const auto idOf = [&](const JsonView& j) {
        if (j.is_object() && j["id"].is_string()) out.push_back(std::string(j["id"].str()));
    };
    std::function<void(const JsonView&)> visit = [&](const JsonView& objects) {
        if (!objects.is_array()) return;
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            const JsonView o = it.value();
            idOf(o);
            if (!o.is_object()) continue;
            const JsonView components = o["components"];
            if (components.is_array())
                for (auto c = components.begin(); c != components.end(); ++c) idOf(c.value());
            visit(o["children"]);
        }
    };
    if (document.is_object()) visit(document["objects"]);
    return out;
}

void SceneLoader::Build(const Json& document, const std::string& label, Scene& scene, Runtime& rt) {
    // Kept in a local because the view from Root() is read throughout the build.
    const JsonDocument text = DocumentOf(document, label);
    Build(text.Root(), label, scene, rt);
}

// Adds the document's objects to the scene or, on failure, throws and leaves its list of roots as
// it was. Roots already in the scene are kept in both cases.
void SceneLoader::Build(const JsonView& document, const std::string& label, Scene& scene, Runtime& rt) {
    Runtime::BuildScope building(rt);
    BuildContext ctx(label, rt);
    CheckTopLevel(document, ctx);
    Scene staging;  // templates, until the whole document is accepted
    // New roots are appended, so the count marks where this build's objects start and how far the
    // catch block has to pop.
    const size_t rootsBefore = scene.roots.size();
    try {
        if (document.contains("templates")) {
            auto scope = ctx.Member("templates");
            const JsonView list = document["templates"];
            size_t i = 0;
            for (auto it = list.begin(); it != list.end(); ++it, ++i) {
                auto item = ctx.Index(i);
                SceneObject& t = ctx.CreateObject(it.value(), staging, nullptr);
                // A repeated id cannot overwrite an entry here, since AddId has already failed the
                // build inside CreateObject.
                if (it.value()["id"].is_string()) ctx.templateRoots[std::string(it.value()["id"].str())] = &t;
            }
        }
        if (document.contains("objects")) {
            auto scope = ctx.Member("objects");
            const JsonView list = document["objects"];
            size_t i = 0;
            for (auto it = list.begin(); it != list.end(); ++it, ++i) {
                auto item = ctx.Index(i);
                ctx.CreateObject(it.value(), scene, nullptr);
            }
        }
        // Runs after both arrays have been created, so a template's component may refer to a scene
        // object and the other way round.
        ctx.LoadComponents();
        ctx.ResolveRefs();
    } catch (...) {
        staging.roots.clear();
        while (scene.roots.size() > rootsBefore) scene.roots.pop_back();
        throw;
    }
    // Ids of the scene's own objects and components stay findable; template ids do not.
    for (const auto& [id, object] : ctx.ids) {
        // Templates still belong to the staging scene at this point, so the comparison filters
        // them out. If the scene already has an entry under the same id, the newer object replaces
        // it.
        const SceneObject* owner = SceneObjectOf(object);
        if (owner && owner->scene() == &scene) scene.fileIds[id] = Ref<Object>(object);
    }
    Scene& store = rt.TemplateStore();
    for (auto& root : staging.roots) {
        // Every object in the hierarchy is redirected, not just the root, because staging is
        // destroyed when this function returns. Moving the owning pointers leaves the objects at
        // their addresses, so resolved references stay valid.
        root->ForEachInHierarchy([&](SceneObject& o) { o.ownerScene = &store; });
        store.roots.push_back(std::move(root));
    }
}

// Builds one object as a template with the same passes as Build. References by "ref" work within
// the template, but templateRoots stays empty here, so a {"template": id} reference fails.
SceneObject& SceneLoader::BuildTemplate(const JsonView& object, const std::string& label, Runtime& rt) {
    Runtime::BuildScope building(rt);
    BuildContext ctx(label, rt);
    Scene staging;
    SceneObject* root = nullptr;
    try {
        {
            // Only around the creation: loading the components sets the path
            // of each one itself, and clears it when done.
            auto scope = ctx.Member("template");
            root = &ctx.CreateObject(object, staging, nullptr);
        }
        ctx.LoadComponents();
        ctx.ResolveRefs();
    } catch (...) {
        staging.roots.clear();
        throw;
    }
    Scene& store = rt.TemplateStore();
    for (auto& r : staging.roots) {
        r->ForEachInHierarchy([&](SceneObject& o) { o.ownerScene = &store; });
        store.roots.push_back(std::move(r));
    }
    // The object is now owned by the template store; moving its pointer there did not change its
    // address.
    return *root;
}

// Creates a data asset and reads its fields directly, without the object and component passes. The
// caller owns the result, and an error on the way destroys the partly filled asset.
std::unique_ptr<DataAsset> SceneLoader::BuildAsset(const JsonView& document, const std::string& label, Runtime& rt) {
    Runtime::BuildScope building(rt);
    BuildContext ctx(label, rt);
    if (!document.is_object() || !document["type"].is_string())
        ctx.Expected("an asset {\"type\": ..., fields...} or a template {\"template\": {...}}", document);
    const std::string typeName(document["type"].str());
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type || type->kind != TypeKind::Asset || !type->create) {
        auto scope = ctx.Member("type");
        ctx.Fail("unknown asset type \"" + typeName + "\"");
    }
    std::unique_ptr<Object> made = type->create();
    auto* asset = dynamic_cast<DataAsset*>(made.get());
    if (!asset) {
        auto scope = ctx.Member("type");
        ctx.Fail("\"" + typeName + "\" is not a data asset type");
    }
    // Ownership is given up only after the cast has succeeded; until then made still frees an
    // object of the wrong type when Fail throws.
    made.release();
    std::unique_ptr<DataAsset> owned(asset);
    // A default taken from the label, so "items/sword.json" is named "sword" unless the document
    // has a "name" member, which overwrites it in the loop.
    owned->name = std::filesystem::path(label).stem().string();
    void* self = type->fromObject(owned.get());
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it.key() == "type") continue;
        auto scope = ctx.Member(it.key());
        if (it.key() == "name") {
            ReadValue(owned->name, it.value(), ctx);
            continue;
        }
        void* target = nullptr;
        const FieldInfo* field = type->FindField(it.key(), self, &target);
        if (!field) ctx.Fail("unknown field of " + type->name);
        field->read(target, it.value(), ctx);
    }
    ctx.ResolveRefs();
    return owned;
}

void SceneLoader::WriteFields(const Object& object, SaveContext& ctx, JsonWriter& out) {
    const TypeInfo* type = TypeRegistry::Get().Of(object);
    if (!type || !type->fromObject) return;
    // The qualifier is needed: inside this member function a plain WriteFields would find the
    // class's own and hide the free function. The const_cast is there because fromObject takes a
    // non-const pointer.
    Platform::WriteFields(*type, type->fromObject(const_cast<Object*>(&object)), ctx, out);
}

std::string SceneLoader::DumpText(const SceneObject& object) {
    DumpContext ctx;
    // Has to come before DumpObject, which looks up the ids and may meet references to objects
    // further down the hierarchy.
    ctx.Number(object);
    JsonWriter out;
    DumpObject(object, ctx, out);
    return out.Take();
}

// Goes through the text so that there is a single writer; OrderedJson keeps the members in the
// order they were written.
OrderedJson SceneLoader::Dump(const SceneObject& object) { return OrderedJson::parse(DumpText(object)); }

// The copy becomes a new root of the target scene, even if the original has a parent. If copying
// fails, the roots added so far are removed before the error is passed on.
SceneObject& SceneLoader::Clone(const SceneObject& original, Scene& target, Runtime& rt) {
    Runtime::BuildScope building(rt);
    CopyBuilder copy("(copy of " + original.name + ")", target);
    const size_t rootsBefore = target.roots.size();
    try {
        SceneObject& root = copy.CopyObject(original, nullptr);
        copy.CopyComponents();
        return root;
    } catch (...) {
        while (target.roots.size() > rootsBefore) target.roots.pop_back();
        throw;
    }
}

// Returns null, without throwing, for a type that is unregistered, cannot be created or is not a
// data asset. Only the name and the registered fields are copied here. The caller supplies ctx, so
// one context can serve several copies.
std::unique_ptr<DataAsset> SceneLoader::CopyAsset(const DataAsset& asset, CopyContext& ctx) {
    const TypeInfo* type = TypeRegistry::Get().Of(asset);
    if (!type || !type->create || !type->fromObject) return nullptr;
    std::unique_ptr<Object> made = type->create();
    auto* copy = dynamic_cast<DataAsset*>(made.get());
    if (!copy) return nullptr;
    made.release();
    std::unique_ptr<DataAsset> owned(copy);
    owned->name = asset.name;
    CopyFields(*type, type->fromObject(owned.get()), type->fromObject(const_cast<DataAsset*>(&asset)), ctx);
    return owned;
}

std::unique_ptr<DataAsset> SceneLoader::CloneAsset(const DataAsset& asset, Runtime& rt) {
    Runtime::BuildScope building(rt);
    // A fresh context has no pairs recorded, so this copy starts without any known from other
    // copies.
    CopyContext ctx;
    return CopyAsset(asset, ctx);
}

void SceneLoader::Validate(const Json& document, const std::string& label, const std::string& resourcesRoot,
                           std::span<const Module* const> modules) {
    const JsonDocument text = DocumentOf(document, label);
    Validate(text.Root(), label, resourcesRoot, modules);
}

// Checks a document by really building it in a throwaway runtime with the given modules and
// resources. Success is a normal return; a problem surfaces as the exception Build throws.
void SceneLoader::Validate(const JsonView& document, const std::string& label, const std::string& resourcesRoot,
                           std::span<const Module* const> modules) {
    RuntimeOptions options;
    options.modules.assign(modules.begin(), modules.end());
    Runtime scratch(std::move(options));
    // Set before Build, which loads asset references while it reads fields.
    scratch.resources().SetRoot(resourcesRoot);
    // Declared after scratch, so it is destroyed first and its objects never outlive the runtime
    // they were built with.
    Scene scene;
    Build(document, label, scene, scratch);
}

}  // namespace Loomwork::Platform
