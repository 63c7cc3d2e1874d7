#include "platform/scene/scene_file.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/scene/resources.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

namespace {

const std::set<std::string> OBJECT_MEMBERS = {"id",       "name",     "tag",   "layer",      "active",   "transform",
                                              "position", "rotation", "scale", "components", "children"};

// The object member "transform" names the kind of the object's transform.
constexpr const char* TRANSFORM_KIND_NAMES[] = {"Transform", "RectTransform"};

// Resolves the references of one build: ids of the document, templates,
// instance ids (copies) and assets.
class BuildContext : public LoadContext {
public:
    BuildContext(std::string label, Runtime& rt) : LoadContext(std::move(label)), rt(rt) {}

    struct PendingComponent {
        Component* component;
        const Json* document;
        std::string path;
    };
    struct PendingRef {
        std::string path;
        std::string id;
        bool templateRef;
        RefRequest request;
    };

    Runtime& rt;
    std::unordered_map<std::string, Object*> ids;
    std::unordered_map<std::string, SceneObject*> templateRoots;
    std::vector<PendingComponent> components;
    std::vector<PendingRef> refs;
    SceneObject* owner = nullptr;  // the object whose component is being loaded

    void AddId(const Json& j, Object& object) {
        if (!j.contains("id")) return;
        auto scope = Member("id");
        const Json& id = j["id"];
        if (!id.is_string() || id.get_ref<const std::string&>().empty()) Expected("a non-empty string", id);
        if (!ids.emplace(id.get<std::string>(), &object).second)
            Fail("duplicate id \"" + id.get<std::string>() + "\"");
    }

    void Reference(const Json& j, const RefRequest& request) override {
        if (!j.is_object()) Expected(ExpectedRef(request), j);
        if (j.contains("ref") || j.contains("template")) {
            const bool isTemplate = j.contains("template");
            const Json& id = isTemplate ? j["template"] : j["ref"];
            if (j.size() != 1 || !id.is_string()) Expected(ExpectedRef(request), j);
            refs.push_back({Path(), id.get<std::string>(), isTemplate, request});
            return;
        }
        if (j.contains("instance")) {
            const Json& id = j["instance"];
            if (!id.is_number_integer()) Expected(ExpectedRef(request), j);
            Object* target = rt.FindByInstanceID(id.get<int32_t>());
            request.assign(target ? request.adapt(target) : nullptr);
            return;
        }
        if (j.contains("type")) {
            if (!request.componentType) Fail("an inline component cannot stand for " + request.typeName);
            Component& c = CreateComponent(j, *owner);
            if (!request.adapt(&c)) {
                auto scope = Member("type");
                Fail("expected a component of type " + request.typeName + ", got " + j["type"].get<std::string>());
            }
            LoadComponent(c, j);
            request.assign(request.adapt(&c));
            return;
        }
        Expected(ExpectedRef(request), j);
    }

    Object* Asset(const Json& j) override {
        if (!j.is_object() || j.size() != 1 || !j["asset"].is_string())
            Expected("an asset reference {\"asset\": \"path\"}", j);
        const std::string path = j["asset"].get<std::string>();
        Object* asset = rt.resources().Load(path);
        if (!asset) {
            auto scope = Member("asset");
            Fail("no resource \"" + path + "\" in the resources folder");
        }
        return asset;
    }

    static std::string ExpectedRef(const RefRequest& r) {
        return std::string("a reference to ") + r.typeName + " ({\"ref\": id}, {\"template\": id}" +
               (r.componentType ? ", an inline component" : "") + " or null)";
    }

    Component& CreateComponent(const Json& j, SceneObject& object) {
        if (!j.is_object()) Expected("a component object with a \"type\"", j);
        auto typeScope = Member("type");
        if (!j.contains("type") || !j["type"].is_string()) Expected("a component type name", j.value("type", Json()));
        const std::string typeName = j["type"].get<std::string>();
        if (typeName == "Transform") Fail("every object has a Transform; set position, rotation and scale on the object");
        if (typeName == "RectTransform")
            Fail("a transform is not added as a component; give the object \"transform\": \"RectTransform\"");
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        if (!type || (type->kind != TypeKind::Component && type->kind != TypeKind::Abstract))
            Fail("unknown component type \"" + typeName + "\"");
        if (type->kind == TypeKind::Abstract || !type->create)
            Fail("\"" + typeName + "\" is an abstract type; name a concrete one");
        Component* c = object.AddComponent(typeName);
        if (!c) Fail("\"" + typeName + "\" cannot be added to an object");
        return *c;
    }

    void LoadComponent(Component& c, const Json& j) {
        const TypeInfo* type = TypeRegistry::Get().Of(c);
        void* self = type->fromObject ? type->fromObject(&c) : nullptr;
        SceneObject* previousOwner = owner;
        owner = &c.sceneObject();
        AddId(j, c);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || key == "id") continue;
            auto scope = Member(key);
            if (key == "enabled") {
                auto* b = dynamic_cast<Behaviour*>(&c);
                if (!b) Fail(type->name + " cannot be enabled or disabled");
                if (!it.value().is_boolean()) Expected("a bool", it.value());
                b->SetEnabled(it.value().get<bool>());
                continue;
            }
            void* target = nullptr;
            const FieldInfo* field = type->FindField(key, self, &target);
            if (!field) Fail("unknown field of " + type->name);
            field->load(target, it.value(), *this);
        }
        owner = previousOwner;
    }

    TransformKind ReadTransformKind(const Json& j) {
        if (!j.contains("transform")) return TransformKind::Plain;
        auto scope = Member("transform");
        const Json& kind = j["transform"];
        if (kind.is_string())
            for (size_t i = 0; i < std::size(TRANSFORM_KIND_NAMES); ++i)
                if (kind.get_ref<const std::string&>() == TRANSFORM_KIND_NAMES[i]) return static_cast<TransformKind>(i);
        Expected("\"Transform\" or \"RectTransform\"", kind);
    }

    SceneObject& CreateObject(const Json& j, Scene& scene, SceneObject* parent) {
        if (!j.is_object()) Expected("an object", j);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!OBJECT_MEMBERS.count(it.key())) {
                auto scope = Member(it.key());
                Fail("unknown member of an object (expected one of id, name, tag, layer, active, transform, "
                     "position, rotation, scale, components, children)");
            }
        std::string name = "SceneObject";
        if (j.contains("name")) {
            auto scope = Member("name");
            LoadValue(name, j["name"], *this);
        }
        SceneObject& object = SceneObject::Create(std::move(name), &scene, ReadTransformKind(j));
        if (parent) object.transform().SetParent(&parent->transform(), false);
        AddId(j, object);
        if (j.contains("tag")) {
            auto scope = Member("tag");
            LoadValue(object.tag, j["tag"], *this);
        }
        if (j.contains("layer")) {
            auto scope = Member("layer");
            const Json& layer = j["layer"];
            int index = -1;
            if (layer.is_string()) {
                index = Layers::NameToLayer(layer.get<std::string>());
                if (index < 0) Expected("a layer name or number 0..31", layer);
            } else {
                LoadValue(index, layer, *this);
                if (index < 0 || index >= Layers::COUNT) Expected("a layer name or number 0..31", layer);
            }
            object.SetLayer(index);
        }
        Transform& t = object.transform();
        if (j.contains("position")) {
            auto scope = Member("position");
            Vec3 position;
            LoadValue(position, j["position"], *this);
            t.SetLocalPosition(position);
        }
        if (j.contains("rotation")) {
            auto scope = Member("rotation");
            Quat rotation;
            LoadValue(rotation, j["rotation"], *this);
            t.SetLocalRotation(rotation);
        }
        if (j.contains("scale")) {
            auto scope = Member("scale");
            Vec3 scale;
            LoadValue(scale, j["scale"], *this);
            t.SetLocalScale(scale);
        }
        if (j.contains("active")) {
            auto scope = Member("active");
            bool active = true;
            LoadValue(active, j["active"], *this);
            object.SetActive(active);
        }
        if (j.contains("components")) {
            auto scope = Member("components");
            const Json& list = j["components"];
            if (!list.is_array()) Expected("an array of components", list);
            for (size_t i = 0; i < list.size(); ++i) {
                auto item = Index(i);
                Component& c = CreateComponent(list[i], object);
                components.push_back({&c, &list[i], Path()});
            }
        }
        if (j.contains("children")) {
            auto scope = Member("children");
            const Json& list = j["children"];
            if (!list.is_array()) Expected("an array of objects", list);
            for (size_t i = 0; i < list.size(); ++i) {
                auto item = Index(i);
                CreateObject(list[i], scene, &object);
            }
        }
        return object;
    }

    void LoadComponents() {
        // Inline components may append to the list while it is walked.
        for (size_t i = 0; i < components.size(); ++i) {
            PendingComponent pending = components[i];
            SetPath(pending.path);
            LoadComponent(*pending.component, *pending.document);
        }
        SetPath({});
    }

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

void CheckTopLevel(const Json& document, LoadContext& ctx) {
    if (!document.is_object()) ctx.Expected("a scene object {\"name\", \"objects\", \"templates\"}", document);
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string& key = it.key();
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

// Writes references for a dump: inside the dumped hierarchy by local id,
// assets by path, other live objects by instance id.
class DumpContext : public SaveContext {
public:
    std::unordered_map<const Object*, std::string> local;

    void Number(const SceneObject& root) {
        const auto add = [&](const Object* o) {
            std::string id = std::to_string(local.size() + 1);
            id.insert(id.begin(), '#');
            local.emplace(o, std::move(id));
        };
        root.ForEachInHierarchy(
            [&](SceneObject& o) {
                add(&o);
                for (const auto& c : o.Components())
                    if (!dynamic_cast<Transform*>(c.get())) add(c.get());
            },
            true);
    }

    OrderedJson Reference(const Object* target) override {
        if (!target) return nullptr;
        auto it = local.find(target);
        if (it != local.end()) return OrderedJson{{"ref", it->second}};
        if (const auto* asset = dynamic_cast<const DataAsset*>(target); asset && !asset->resourcePath().empty())
            return OrderedJson{{"asset", asset->resourcePath()}};
        return OrderedJson{{"instance", target->GetInstanceID()}};
    }
};

OrderedJson DumpObject(const SceneObject& o, DumpContext& ctx) {
    OrderedJson j = OrderedJson::object();
    j["id"] = ctx.local[&o];
    j["name"] = o.name;
    j["tag"] = o.tag;
    j["layer"] = o.layer();
    j["active"] = o.activeSelf();
    if (o.transform().kind() != TransformKind::Plain)
        j["transform"] = TRANSFORM_KIND_NAMES[static_cast<size_t>(o.transform().kind())];
    SaveContext& base = ctx;
    j["position"] = SaveValue(o.transform().localPosition(), base);
    j["rotation"] = SaveValue(o.transform().localRotation(), base);
    j["scale"] = SaveValue(o.transform().localScale(), base);
    OrderedJson components = OrderedJson::array();
    for (const auto& c : o.Components()) {
        if (dynamic_cast<Transform*>(c.get()) || c->IsDestroyRequested()) continue;
        const TypeInfo* type = TypeRegistry::Get().Of(*c);
        if (!type) continue;
        OrderedJson cj = OrderedJson::object();
        cj["type"] = type->name;
        cj["id"] = ctx.local[c.get()];
        if (auto* b = dynamic_cast<const Behaviour*>(c.get())) cj["enabled"] = b->enabled();
        const OrderedJson fields = SceneLoader::DumpFields(*c, ctx);
        for (auto& [k, v] : fields.items()) cj[k] = v;
        components.push_back(std::move(cj));
    }
    j["components"] = std::move(components);
    OrderedJson children = OrderedJson::array();
    for (const auto& child : o.ChildObjects())
        if (!child->IsDestroyRequested()) children.push_back(DumpObject(*child, ctx));
    j["children"] = std::move(children);
    return j;
}

}  // namespace

Json SceneLoader::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneFileError(path + ": cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

Json SceneLoader::Parse(const std::string& text, const std::string& label) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        const std::string marker = "parse error at ";
        if (auto pos = what.find(marker); pos != std::string::npos) what = what.substr(pos + marker.size());
        throw SceneFileError(label + ": invalid JSON at " + what);
    }
}

std::string SceneLoader::SceneName(const Json& document, const std::string& path) {
    if (document.is_object() && document.contains("name") && document["name"].is_string())
        return document["name"].get<std::string>();
    return std::filesystem::path(path).stem().string();
}

std::vector<std::string> SceneLoader::ObjectIds(const Json& document) {
    std::vector<std::string> out;
    const auto idOf = [&](const Json& j) {
        if (j.is_object() && j.contains("id") && j["id"].is_string()) out.push_back(j["id"].get<std::string>());
    };
    std::function<void(const Json&)> visit = [&](const Json& objects) {
        if (!objects.is_array()) return;
        for (const Json& o : objects) {
            idOf(o);
            if (!o.is_object()) continue;
            if (o.contains("components") && o["components"].is_array())
                for (const Json& c : o["components"]) idOf(c);
            if (o.contains("children")) visit(o["children"]);
        }
    };
    if (document.is_object() && document.contains("objects")) visit(document["objects"]);
    return out;
}

void SceneLoader::Build(const Json& document, const std::string& label, Scene& scene, Runtime& rt) {
    Runtime::BuildScope building(rt);
    BuildContext ctx(label, rt);
    CheckTopLevel(document, ctx);
    Scene staging;  // templates, until the whole document is accepted
    const size_t rootsBefore = scene.roots.size();
    try {
        if (document.contains("templates")) {
            auto scope = ctx.Member("templates");
            const Json& list = document["templates"];
            for (size_t i = 0; i < list.size(); ++i) {
                auto item = ctx.Index(i);
                SceneObject& t = ctx.CreateObject(list[i], staging, nullptr);
                if (list[i].contains("id") && list[i]["id"].is_string())
                    ctx.templateRoots[list[i]["id"].get<std::string>()] = &t;
            }
        }
        if (document.contains("objects")) {
            auto scope = ctx.Member("objects");
            const Json& list = document["objects"];
            for (size_t i = 0; i < list.size(); ++i) {
                auto item = ctx.Index(i);
                ctx.CreateObject(list[i], scene, nullptr);
            }
        }
        ctx.LoadComponents();
        ctx.ResolveRefs();
    } catch (...) {
        staging.roots.clear();
        while (scene.roots.size() > rootsBefore) scene.roots.pop_back();
        throw;
    }
    // Ids of the scene's own objects and components stay findable; template ids do not.
    for (const auto& [id, object] : ctx.ids) {
        const SceneObject* owner = SceneObjectOf(object);
        if (owner && owner->scene() == &scene) scene.fileIds[id] = Ref<Object>(object);
    }
    Scene& store = rt.TemplateStore();
    for (auto& root : staging.roots) {
        root->ForEachInHierarchy([&](SceneObject& o) { o.ownerScene = &store; });
        store.roots.push_back(std::move(root));
    }
}

SceneObject& SceneLoader::BuildTemplate(const Json& object, const std::string& label, Runtime& rt) {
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
    return *root;
}

std::unique_ptr<DataAsset> SceneLoader::BuildAsset(const Json& document, const std::string& label, Runtime& rt) {
    Runtime::BuildScope building(rt);
    BuildContext ctx(label, rt);
    if (!document.is_object() || !document.contains("type") || !document["type"].is_string())
        ctx.Expected("an asset {\"type\": ..., fields...} or a template {\"template\": {...}}", document);
    const std::string typeName = document["type"].get<std::string>();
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
    made.release();
    std::unique_ptr<DataAsset> owned(asset);
    owned->name = std::filesystem::path(label).stem().string();
    void* self = type->fromObject(owned.get());
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it.key() == "type") continue;
        auto scope = ctx.Member(it.key());
        if (it.key() == "name") {
            LoadValue(owned->name, it.value(), ctx);
            continue;
        }
        void* target = nullptr;
        const FieldInfo* field = type->FindField(it.key(), self, &target);
        if (!field) ctx.Fail("unknown field of " + type->name);
        field->load(target, it.value(), ctx);
    }
    ctx.ResolveRefs();
    return owned;
}

OrderedJson SceneLoader::DumpFields(const Object& object, SaveContext& ctx) {
    OrderedJson out = OrderedJson::object();
    const TypeInfo* type = TypeRegistry::Get().Of(object);
    if (!type || !type->fromObject) return out;
    const void* self = type->fromObject(const_cast<Object*>(&object));
    type->ForEachField(self, [&](const FieldInfo& f, const void* p) { out[f.name] = f.save(p, ctx); });
    return out;
}

OrderedJson SceneLoader::Dump(const SceneObject& object) {
    DumpContext ctx;
    ctx.Number(object);
    return DumpObject(object, ctx);
}

SceneObject& SceneLoader::Clone(const SceneObject& original, Scene& target, Runtime& rt) {
    DumpContext dump;
    dump.Number(original);
    const OrderedJson text = DumpObject(original, dump);
    const Json document = Json::parse(text.dump());
    Runtime::BuildScope building(rt);
    BuildContext ctx("(copy of " + original.name + ")", rt);
    const size_t rootsBefore = target.roots.size();
    try {
        SceneObject& copy = ctx.CreateObject(document, target, nullptr);
        ctx.LoadComponents();
        ctx.ResolveRefs();
        return copy;
    } catch (...) {
        while (target.roots.size() > rootsBefore) target.roots.pop_back();
        throw;
    }
}

std::unique_ptr<DataAsset> SceneLoader::CloneAsset(const DataAsset& asset, Runtime& rt) {
    DumpContext dump;
    OrderedJson text = OrderedJson::object();
    const TypeInfo* type = TypeRegistry::Get().Of(asset);
    if (!type) return nullptr;
    text["type"] = type->name;
    text["name"] = asset.name;
    const OrderedJson fields = DumpFields(asset, dump);
    for (auto& [k, v] : fields.items()) text[k] = v;
    return BuildAsset(Json::parse(text.dump()), "(copy of " + asset.name + ")", rt);
}

void SceneLoader::Validate(const Json& document, const std::string& label, const std::string& resourcesRoot,
                           std::span<const Module* const> modules) {
    RuntimeOptions options;
    options.modules.assign(modules.begin(), modules.end());
    Runtime scratch(std::move(options));
    scratch.resources().SetRoot(resourcesRoot);
    Scene scene;
    Build(document, label, scene, scratch);
}

}  // namespace Loomwork::Platform
