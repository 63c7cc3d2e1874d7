// List variables: an ordered list of variables of one data type on a scene
// object, with an iterator, saved as "variables:list:{gid}".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "variables/local_variables.hpp"

namespace Loomwork::Variables {

class ListVariables : public LocalVariables {
public:
    LOOMWORK_NESTED_ENUM(Position, std::int32_t, Index = 0, First = 1, Last = 2, Previous = 3, Current = 4, Next = 5,
                         Random = 6)

    // Whether the list takes part in saving.
    bool save = true;
    // The data type of every element. Scene files write it "dataType": a
    // component's "type" member is its class name.
    DataType type = DataType::GameObject;
    // The working elements; built on first use (any operation, Count() for
    // one, builds them).
    std::optional<std::vector<std::unique_ptr<Variable>>> variables;

    // Registers with the save system only when `save` is on.
    void Start() override;

    // The current position.
    std::int32_t iterator() const { return currentIterator; }
    std::int32_t Count();

    using LocalVariables::Get;
    // The element at `index`, which becomes the iterator; null outside the list.
    Variable* Get(std::int32_t index);
    Variable* Get(Position position, std::int32_t index);
    // Inserts a new element (fresh name, the list's type and save flag) made
    // from `value`, at `index` clamped to [0, count]; fires the add event.
    // A value the list's type rejects raises the error and adds nothing.
    void Push(const AnyValue& value, std::int32_t index);
    void Push(const AnyValue& value, Position position, std::int32_t index);
    // Removes the element at `index` when there is one; the remove event
    // carries the list's iterator, which is not adjusted.
    void Remove(std::int32_t index);
    void Remove(Position position, std::int32_t index);

    // `value` clamped to [0, count - 1], the lower bound first (-1 for an empty
    // list unless `value` is negative).
    void SetInterator(std::int32_t value);
    void NextIterator();
    void PrevIterator();

    void RequireInit(bool force) override;
    std::string GetUniqueName() override;
    // No record when the list's type cannot be saved.
    std::shared_ptr<Persistence::SaveRecord> GetSaveData() override;
    void ResetData() override;
    // Replaces the elements with the stored ones (one remove event per old
    // element, one add event per new one). A stored element the list's type
    // rejects is skipped with a warning; a record for a type that cannot be
    // saved is ignored.
    void OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) override;

    static void Fields(Platform::FieldList<ListVariables>& f);

private:
    // The index a position reads, inserts at or removes; nullopt for values outside the enum.
    std::optional<std::int32_t> Resolve(Position position, std::int32_t index, bool forInsert);

    std::int32_t currentIterator = 0;
};

}  // namespace Loomwork::Variables
