// The classes the tests build scenes with: steps and checks that write to the
// runtime's journal what ran, and a component that saves one number. They are
// registered by TEST_MODULE (support/runtime_fixture.hpp).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/action.hpp"
#include "core/condition.hpp"
#include "persistence/game_save.hpp"
#include "persistence/save_load_manager.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/runtime.hpp"
#include "support/runtime_fixture.hpp"

namespace Loomwork::Core::Testing {

using namespace Loomwork::Platform;

// What the recording steps and checks wrote, in order (the current runtime's journal).
inline std::vector<std::string>& Seen() { return Loomwork::Testing::JournalLines(); }

// Instant: writes its label, with the target's name ("label@target") and the
// frame ("#3") when asked.
class RecordStep final : public IAction {
public:
    std::string label;
    bool withTarget = false;
    bool withFrame = false;

    bool OnInstantExecute(const ActionContext& context) override {
        std::string line = label;
        if (withTarget) line += "@" + (context.target ? context.target->name : std::string("none"));
        if (withFrame) line += "#" + std::to_string(Time::frameCount());
        Seen().push_back(std::move(line));
        return true;
    }
    static void Fields(FieldList<RecordStep>& f) {
        LOOMWORK_FIELD(f, label);
        LOOMWORK_FIELD(f, withTarget);
        LOOMWORK_FIELD(f, withFrame);
    }
};

// Multi-frame: writes its label, then yields each of `yields` in turn (an
// integer, or nothing for -999999: a bare next-frame wait), then ends.
class YieldStep final : public IAction {
public:
    std::string label;
    std::vector<int> yields = {0};
    bool stopped = false;

    Routine OnExecute(ActionContext) override {
        Seen().push_back(label);
        for (int v : yields) {
            if (v == -999999)
                co_yield {};
            else
                co_yield v;
        }
    }
    void OnStop() override { stopped = true; }
    static void Fields(FieldList<YieldStep>& f) {
        LOOMWORK_FIELD(f, label);
        LOOMWORK_FIELD(f, yields);
    }
};

// Multi-frame: waits `seconds` of game time as a wait object and ends on it.
class SecondsStep final : public IAction {
public:
    float seconds = 0.5f;

    Routine OnExecute(ActionContext) override { co_yield WaitForSeconds{seconds}; }
    static void Fields(FieldList<SecondsStep>& f) { LOOMWORK_FIELD(f, seconds); }
};

// Raises an error, at once or from inside its routine after one frame.
class ThrowStep final : public IAction {
public:
    bool inRoutine = false;

    bool OnInstantExecute(const ActionContext&) override {
        if (!inRoutine) throw std::runtime_error("variable \"speed\" holds text");
        return false;
    }
    Routine OnExecute(ActionContext) override {
        co_yield {};
        throw std::runtime_error("formula failed");
    }
    static void Fields(FieldList<ThrowStep>& f) { LOOMWORK_FIELD(f, inRoutine); }
};

// A check with a fixed answer that writes its label when checked.
class RecordCheck final : public ICondition {
public:
    std::string label;
    bool answer = true;
    bool fail = false;

    bool OnCheck(const ConditionContext&) override {
        Seen().push_back(label);
        if (fail) throw std::runtime_error("list variable is empty");
        return answer;
    }
    static void Fields(FieldList<RecordCheck>& f) {
        LOOMWORK_FIELD(f, label);
        LOOMWORK_FIELD(f, answer);
        LOOMWORK_FIELD(f, fail);
    }
};

}  // namespace Loomwork::Core::Testing

namespace Loomwork::Testing {

using Core::SaveLoadManager;
using Persistence::SaveRecord;

struct CounterRecord : SaveRecord {
    int value = 0;
    static void Fields(Platform::FieldList<CounterRecord>& f) { LOOMWORK_FIELD(f, value); }
};

// Saves one number under `uniqueName`; registers when it starts and reports
// its destruction, like every saving component.
class SavedCounter : public Platform::Behaviour, public Persistence::IGameSave {
public:
    std::string uniqueName = "counter";
    int value = 0;
    bool saveNothing = false;
    int resets = 0;
    int loads = 0;

    void Start() override { SaveLoadManager::Instance()->Initialize(this); }
    void OnDestroy() override {
        if (SaveLoadManager* m = SaveLoadManager::instance.get()) m->OnDestroyIGameSave(this);
    }

    std::string GetUniqueName() override { return uniqueName; }
    const Persistence::SaveDataType& GetSaveDataType() override { return Persistence::SaveDataTypeOf<CounterRecord>(); }
    std::shared_ptr<SaveRecord> GetSaveData() override {
        if (saveNothing) return nullptr;
        auto r = std::make_shared<CounterRecord>();
        r->value = value;
        return r;
    }
    void ResetData() override {
        value = 0;
        ++resets;
    }
    void OnLoad(std::shared_ptr<SaveRecord> generic) override {
        if (auto r = std::dynamic_pointer_cast<CounterRecord>(generic)) value = r->value;
        ++loads;
    }

    static void Fields(Platform::FieldList<SavedCounter>& f) {
        LOOMWORK_FIELD(f, uniqueName);
        LOOMWORK_FIELD(f, value);
    }
};

}  // namespace Loomwork::Testing
