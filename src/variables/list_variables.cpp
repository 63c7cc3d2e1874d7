/*
 * Keeps an ordered vector of owned variables, built from the authored references at first use, and
 * edits it by index or by position. Position calls become indices through Resolve, except that
 * reading Previous or Next steps the iterator and wraps. Push and Remove report to
 * VariablesManager after the vector has changed, and loading replays a record through these same
 * two methods so listeners follow it.
 */
#include "variables/list_variables.hpp"

#include "platform/base/random.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "variables/peers.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Variables {

void ListVariables::Fields(Platform::FieldList<ListVariables>& f) {
    LOOMWORK_FIELD(f, save);
    // A component's "type" member names its class, so the field is written "dataType".
    f("dataType", &ListVariables::type);
}

void ListVariables::Start() {
    Initialize(false);
    if (save && InPlay()) Peers::RegisterSave(*this);
}

// Fills this class's own vector; the base's private map of the same name stays unset. Duplicate
// names are kept here, and the iterator is not reset by a rebuild.
void ListVariables::RequireInit(bool force) {
    if (initalized && !force) return;
    initalized = true;
    variables.emplace();
    for (const Ref<MBVariable>& reference : references)
        if (reference) variables->push_back(std::make_unique<Variable>(reference->variable));
}

std::int32_t ListVariables::Count() {
    Initialize(false);
    return static_cast<std::int32_t>(variables->size());
}

// A failed read leaves the iterator where it was. The list owns the result, which stays valid
// across inserts but not after its removal or a forced rebuild.
Variable* ListVariables::Get(std::int32_t index) {
    const std::int32_t count = Count();
    if (index < 0 || index >= count) return nullptr;
    currentIterator = index;
    return (*variables)[static_cast<size_t>(index)].get();
}

// Results are not limited to the list; the callers deal with that. For an empty list, Last reads
// as -1, which Get and Remove ignore, but inserts at 0. Previous with the iterator at 0 gives -1,
// so Push inserts at the front.
std::optional<std::int32_t> ListVariables::Resolve(Position position, std::int32_t index, bool forInsert) {
    const std::int32_t count = Count();
    switch (position) {
        case Position::Index: return index;
        case Position::First: return 0;
        case Position::Last: return forInsert ? count : count - 1;
        case Position::Previous: return currentIterator - 1;
        case Position::Current: return currentIterator;
        case Position::Next: return currentIterator + 1;
        // Range excludes the maximum and gives 0 for an empty list.
        case Position::Random: return Platform::Runtime::Require().random().Range(0, count);
    }
    return std::nullopt;
}

Variable* ListVariables::Get(Position position, std::int32_t index) {
    // Stepping wraps where Resolve would not: with three elements and the iterator at 2, Next
    // reads index 0 rather than 3.
    if (position == Position::Previous) {
        PrevIterator();
        return Get(currentIterator);
    }
    if (position == Position::Next) {
        NextIterator();
        return Get(currentIterator);
    }
    const std::optional<std::int32_t> at = Resolve(position, index, false);
    return at ? Get(*at) : nullptr;
}

void ListVariables::Push(const AnyValue& value, std::int32_t index) {
    Initialize(false);
    std::string elementName = Platform::GuidN(Platform::Runtime::Require().random().NewGuid());
    // The element is finished before it touches the vector, so an error thrown by Update leaves
    // the list unchanged.
    auto element = std::make_unique<Variable>();
    // Named after the list while converting, so a rejected value says where it went.
    element->name = "list on \"" + sceneObject().name + "\"";
    element->type = type;
    element->Update(value);
    element->name = std::move(elementName);
    element->save = save;
    const std::int32_t count = static_cast<std::int32_t>(variables->size());
    // With three elements, -2 becomes 0 and 7 becomes 3, which appends; the event carries this
    // clamped index.
    const std::int32_t at = index < 0 ? 0 : (index > count ? count : index);
    variables->insert(variables->begin() + at, std::move(element));
    VariablesManager::NotifyListAdded(*this, at, value);
}

void ListVariables::Push(const AnyValue& value, Position position, std::int32_t index) {
    if (const std::optional<std::int32_t> at = Resolve(position, index, true)) Push(value, *at);
}

void ListVariables::Remove(std::int32_t index) {
    const std::int32_t count = Count();
    if (index < 0 || index >= count) return;
    // Copied out before the erase, because the event needs the value once the element is gone.
    const AnyValue previous = (*variables)[static_cast<size_t>(index)]->Get();
    variables->erase(variables->begin() + index);
    VariablesManager::NotifyListRemoved(*this, currentIterator, previous);
}

void ListVariables::Remove(Position position, std::int32_t index) {
    if (const std::optional<std::int32_t> at = Resolve(position, index, false)) Remove(*at);
}

void ListVariables::SetInterator(std::int32_t value) {
    const std::int32_t count = Count();
    currentIterator = value < 0 ? 0 : (value > count - 1 ? count - 1 : value);
}

void ListVariables::NextIterator() {
    const std::int32_t count = Count();
    currentIterator += 1;
    // Testing with >= also brings back an iterator left beyond the end by removals. An empty list
    // gives 0.
    if (currentIterator >= count) currentIterator = 0;
}

void ListVariables::PrevIterator() {
    const std::int32_t count = Count();
    currentIterator -= 1;
    // An empty list gives -1 here, which Get answers with null.
    if (currentIterator < 0) currentIterator = count - 1;
}

std::string ListVariables::GetUniqueName() { return "variables:list:" + GetID(); }

std::shared_ptr<Persistence::SaveRecord> ListVariables::GetSaveData() {
    // A list whose elements can never be stored keeps no record, so loading
    // never empties its authored elements.
    if (!Variable::CanSave(type)) return nullptr;
    auto record = std::make_shared<VariablesContainer>();
    if (!save || !variables) return record;
    // The list's own save flag decides for all elements; an authored element's flag is not
    // consulted.
    for (const auto& element : *variables)
        if (element->CanSave()) record->variables.push_back(element->Clone());
    return record;
}

void ListVariables::ResetData() { RequireInit(true); }

void ListVariables::OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) {
    // A list that takes no part in saving keeps its authored elements even if a record arrives.
    if (!generic || !save || isBeingDestroyed) return;
    const std::string store = GetUniqueName();
    const VariablesContainer* record = AsContainer(generic, store);
    if (!Variable::CanSave(type)) return;
    // As many removes as there were elements: a listener that adds while the
    // list empties cannot keep this loop going.
    for (std::int32_t n = Count(); n > 0 && Count() > 0; --n) Remove(Position::First, 0);
    const size_t stored = record->variables.size();
    for (size_t i = 0; i < stored; ++i) {
        const Variable& element = record->variables[i];
        if (element.HasUnresolvedValue()) {
            Platform::Log::Warning(store + ": the stored asset of element " + std::to_string(i) +
                                       " cannot be found; the element is skipped",
                                   this);
            continue;
        }
        try {
            // Clamping closes gaps left by skipped elements: if stored element 1 is skipped,
            // element 2 is pushed at 2 into a list of one and lands at index 1, so the order
            // holds.
            Push(element.Get(), static_cast<std::int32_t>(i));
        } catch (const std::runtime_error& error) {
            Platform::Log::Warning(store + ": stored element " + std::to_string(i) + " skipped: " + error.what(), this);
        }
    }
}

}  // namespace Loomwork::Variables
