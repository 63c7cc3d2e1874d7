/*
 * Converts a store's variables to and from their saved JSON form, and merges a loaded record into
 * live variables. The persistence layer reaches writing and reading through the callbacks in
 * Type(); reading uses a load context that turns a missing asset into null and a warning.
 * AsContainer narrows the generic record a store receives, and ApplyRecord then copies matching
 * entries into the store's map and reports each replacement through a callback. Nothing is added
 * to the map: a stored name it lacks is skipped.
 */
#include "variables/variables_record.hpp"

#include "platform/diagnostics/log.hpp"
#include "platform/scene/resources.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Variables {

namespace {

// Resolves {"asset": path} against the running game's resources; a missing or
// unreadable asset resolves to nothing instead of failing the whole record.
class RecordLoadContext : public Platform::LoadContext {
public:
    using LoadContext::LoadContext;

    Platform::Object* Asset(const Platform::JsonView& j) override {
        if (!j.is_object() || j.size() != 1 || !j["asset"].is_string())
            Expected("an asset reference {\"asset\": \"path\"}", j);
        // Without a current runtime there are no resources to load from, so the reference becomes
        // null with no warning.
        Platform::Runtime* rt = Platform::Runtime::Current();
        if (!rt) return nullptr;
        try {
            return rt->resources().Load(j["asset"].str());
        } catch (const Platform::SceneFileError& error) {
            // Only a SceneFileError is absorbed here; an exception of another type still leaves
            // the read.
            Platform::Log::Warning(error.what());
            return nullptr;
        }
    }
};

const char* const TYPE_NAME = "Loomwork.Variables.DatabaseVariables.Container";

}  // namespace

const Persistence::SaveDataType& VariablesContainer::Type() {
    // Built once, on the first call; later calls return the same object, so the reference stays
    // valid.
    static const Persistence::SaveDataType type = [] {
        Persistence::SaveDataType t;
        t.name = TYPE_NAME;
        t.serializable = true;
        t.write = [](const Persistence::SaveRecord& record, Platform::JsonWriter& out) {
            // The cast is unchecked: the record passed in must be a VariablesContainer.
            const auto& container = static_cast<const VariablesContainer&>(record);
            Platform::SaveContext ctx;
            ctx.recordForm = true;
            out.BeginObject();
            out.Key("variables");
            out.BeginArray();
            for (const Variable& v : container.variables) Variable::WriteField(v, ctx, out);
            out.EndArray();
            out.EndObject();
        };
        t.read = [](const Platform::JsonView& j) -> std::shared_ptr<Persistence::SaveRecord> {
            RecordLoadContext ctx(std::string("record ") + TYPE_NAME);
            ctx.skipUnknownMembers = true;
            auto record = std::make_shared<VariablesContainer>();
            if (!j.is_object()) ctx.Expected("an object {\"variables\": [...]}", j);
            for (auto it = j.begin(); it != j.end(); ++it) {
                auto scope = ctx.Member(it.key());
                if (it.key() != "variables") {
                    ctx.UnknownMember("unknown field of the variables record");
                    continue;
                }
                const Platform::JsonView list = it.value();
                // A null list counts like an absent one and leaves the record empty instead of
                // raising an error.
                if (list.is_null()) continue;
                if (!list.is_array()) ctx.Expected("an array of variables", list);
                // Sized before the loop so that each element can be read in place at its own
                // index.
                record->variables.resize(list.size());
                size_t i = 0;
                for (auto element = list.begin(); element != list.end(); ++element, ++i) {
                    auto index = ctx.Index(i);
                    Variable::ReadField(record->variables[i], element.value(), ctx);
                }
            }
            return record;
        };
        return t;
    }();
    return type;
}

const VariablesContainer* AsContainer(const std::shared_ptr<Persistence::SaveRecord>& generic,
                                      const std::string& store) {
    if (!generic) return nullptr;
    if (const auto* container = dynamic_cast<const VariablesContainer*>(generic.get())) return container;
    // Dereferencing inside typeid gives the record's dynamic type, so the message names what was
    // really passed.
    throw InvalidTypeError(store + ": expected a variables record, got " +
                           Platform::QualifiedTypeName(typeid(*generic)));
}

void ApplyRecord(VariableMap& map, const VariablesContainer& record, const std::string& store,
                 const Platform::Object* context, const std::function<void(const Variable&)>& changed) {
    const size_t count = record.variables.size();
    for (size_t i = 0; i < count; ++i) {
        const Variable& stored = record.variables[i];
        Variable* current = map.Find(stored.name);
        if (!current || !current->CanSave() || !current->save) continue;
        // Tested before the assignment below, which would otherwise overwrite a good live value
        // with the unresolved one.
        if (stored.HasUnresolvedValue()) {
            Platform::Log::Warning(
                store + ": the stored asset of \"" + stored.name + "\" cannot be found; the variable keeps its value",
                context);
            continue;
        }
        if (AnyValue::SameObject(current->Get(), stored.Get())) continue;
        *current = stored.Clone();
        // Runs after the assignment, so the callback sees the new value; skipped entries do not
        // reach it.
        changed(*current);
    }
}

}  // namespace Loomwork::Variables
