/*
 * Loads, saves, copies and runs the listener calls authored on an event. A call stores its target
 * and an operation name, not a function; Resolve looks the name up in the target's registered type
 * chain at each invocation. Loading uses the same lookup to pick the object or component that has
 * the operation, so what is stored as the target is what InvokePersistentCalls later resolves
 * against. An object argument is treated as a reference, like the target, when calls are saved or
 * copied.
 */
#include "platform/scene/event_hook.hpp"

#include "platform/diagnostics/log.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

namespace {
// Whether an event's argument suits a method. A method without a parameter takes anything, and int
// and float stand in for each other; an empty argument suits only the former.
bool Accepts(MethodArgKind kind, const MethodArg& arg) {
    switch (kind) {
        case MethodArgKind::None: return true;
        case MethodArgKind::Bool: return std::holds_alternative<bool>(arg);
        case MethodArgKind::Int:
        case MethodArgKind::Float: return std::holds_alternative<int>(arg) || std::holds_alternative<float>(arg);
        case MethodArgKind::String: return std::holds_alternative<std::string>(arg);
        case MethodArgKind::Object: return std::holds_alternative<Ref<Object>>(arg);
    }
    return false;
}

// The registered type of `target` that declares `method`, and the adjusted pointer.
const MethodInfo* Resolve(Object& target, std::string_view method, void** self) {
    const TypeInfo* type = TypeRegistry::Get().Of(target);
    if (!type) return nullptr;
    // Methods expect a pointer to the class that declares them, so the Object pointer is first
    // converted to the concrete type and then one base at a time. Without `fromObject` it stays
    // null, which is why callers that invoke also check `self`.
    void* p = type->fromObject ? type->fromObject(&target) : nullptr;
    for (const TypeInfo* t = type; t; t = t->base) {
        for (const MethodInfo& m : t->methods)
            if (m.name == method) {
                *self = p;
                return &m;
            }
        if (!t->toBase || !p) break;
        p = t->toBase(p);
    }
    return nullptr;
}
}  // namespace

void InvokePersistentCalls(const std::vector<PersistentCall>& calls, const MethodArg& eventArg) {
    // Copy: a call may change the hook it belongs to.
    const std::vector<PersistentCall> snapshot = calls;
    for (const PersistentCall& call : snapshot) {
        Object* target = call.target.get();
        // Tested just before each call, because an earlier call in the list may have destroyed
        // this target.
        if (!target || target->IsDestroyRequested()) continue;
        void* self = nullptr;
        const MethodInfo* method = Resolve(*target, call.method, &self);
        if (!method || !self) continue;
        // An authored constant wins over the event's argument. Otherwise the event's is passed if
        // it fits: an int event reaches a Float method, but for a String method `call.arg` is used
        // instead.
        const MethodArg& arg = call.hasArg ? call.arg : (Accepts(method->arg, eventArg) ? eventArg : call.arg);
        try {
            method->invoke(self, arg);
        } catch (const std::exception& e) {
            // One failing listener is logged and the remaining ones still run.
            Log::Error(e.what(), target);
        }
    }
}

void ReadPersistentCalls(std::vector<PersistentCall>& calls, const JsonView& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.Expected("a list of calls [{\"target\": {\"ref\": id}, \"method\": name}]", j);
    calls.clear();
    // Sized once up front: the `assign` callback below keeps a reference to its element, which
    // would dangle if the vector grew before the reference is assigned.
    calls.resize(j.size());
    size_t i = 0;
    for (auto element = j.begin(); element != j.end(); ++element, ++i) {
        auto scope = ctx.Index(i);
        const JsonView item = element.value();
        if (!item.is_object() || !item.contains("target") || !item["method"].is_string())
            ctx.Expected("a call {\"target\": {\"ref\": id}, \"method\": name}", item);
        for (auto it = item.begin(); it != item.end(); ++it)
            if (it.key() != "target" && it.key() != "method" && it.key() != "arg") {
                auto member = ctx.Member(it.key());
                ctx.Fail("unknown member of a call (expected target, method, arg)");
            }
        PersistentCall& call = calls[i];
        call.method = item["method"].str();
        if (item.contains("arg")) {
            auto member = ctx.Member("arg");
            const JsonView a = item["arg"];
            // Integers are tested before other numbers, so 3 is stored as an int and 3.5 as a
            // float. An explicit null sets this back to false, as if no argument had been written.
            call.hasArg = true;
            // clang-format off
            if (a.is_boolean()) call.arg = a.get<bool>();
            else if (a.is_number_integer()) call.arg = static_cast<int>(a.get<std::int64_t>());
            else if (a.is_number()) call.arg = static_cast<float>(a.get<double>());
            else if (a.is_string()) call.arg = std::string(a.str());
            else if (a.is_null()) call.hasArg = false;
            else ctx.Expected("a bool, number or string", a);
            // clang-format on
        }
        auto member = ctx.Member("target");
        RefRequest request;
        request.typeName = "an object or component with the operation \"" + call.method + "\"";
        // Copied into the callbacks, so they do not depend on this loop's variables.
        const std::string method = call.method;
        // The operation must exist on what the target names: on the object
        // itself or on one of its components.
        request.adapt = [method](Object* o) -> Object* {
            void* self = nullptr;
            // The named object itself comes first, then its components in order; the first with
            // the operation becomes the target. `self` is only an output that Resolve requires and
            // is not used here.
            if (Resolve(*o, method, &self)) return o;
            if (auto* obj = dynamic_cast<SceneObject*>(o))
                for (const auto& c : obj->Components())
                    if (Resolve(*c, method, &self)) return c.get();
            return nullptr;
        };
        // Two wordings: for a scene object the components were searched too, for anything else
        // only the thing itself.
        request.mismatch = [method](const std::string& id, const Object& found) {
            if (dynamic_cast<const SceneObject*>(&found))
                return "object \"" + id + "\" has no component with the operation \"" + method + "\"";
            return "\"" + id + "\" is a " + found.GetTypeName() + ", which has no operation \"" + method + "\"";
        };
        request.assign = [&call](Object* o) { call.target = Ref<Object>(o); };
        ctx.Reference(item["target"], request);
    }
}

void WritePersistentCalls(const std::vector<PersistentCall>& calls, SaveContext& ctx, JsonWriter& out) {
    out.BeginArray();
    for (const PersistentCall& call : calls) {
        out.BeginObject();
        out.Key("target");
        ctx.Reference(call.target.get(), out);
        out.Key("method");
        out.String(call.method);
        // An argument that is absent or empty is left out, and reading the call back then leaves
        // `hasArg` untouched.
        if (call.hasArg && !std::holds_alternative<std::monostate>(call.arg)) {
            out.Key("arg");
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    // clang-format off
                    if constexpr (std::is_same_v<V, Ref<Object>>) ctx.Reference(v.get(), out);
                    else if constexpr (std::is_same_v<V, bool>) out.Bool(v);
                    else if constexpr (std::is_same_v<V, int>) out.Int(v);
                    else if constexpr (std::is_same_v<V, float>) out.Double(v);
                    else if constexpr (std::is_same_v<V, std::string>) out.String(v);
                    // clang-format on
                },
                call.arg);
        }
        out.EndObject();
    }
    out.EndArray();
}

void CopyPersistentCalls(std::vector<PersistentCall>& calls, const std::vector<PersistentCall>& original,
                         CopyContext& ctx) {
    calls = original;
    for (PersistentCall& call : calls) {
        // After the plain copy the calls still point at the original's objects; each live target
        // goes through the copy context to get the one the copy should use. Absent targets are
        // left as they are.
        if (Object* target = call.target.get()) call.target = Ref<Object>(ctx.Map(target));
        if (auto* arg = std::get_if<Ref<Object>>(&call.arg))
            if (Object* o = arg->get()) *arg = Ref<Object>(ctx.Map(o));
    }
}

}  // namespace Loomwork::Platform
