// A stable text id for components that save state on scene objects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/json_text.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Persistence {

class GlobalID : public Platform::Behaviour {
public:
    // Assigned once and then kept, so the same object has the same id on every
    // run. Ids are written into scene files by the authoring tools; an empty
    // one is filled in at awake, differently on every run (so what such a
    // component saves is found by no later run, and never by another object).
    std::optional<std::string> gid;

    const std::string& GetID() const;
    // Sets a new random id (36-character hyphenated lower-case form) when none is set.
    void CreateGuid();
    // Called when the component is destroyed; derived classes add their step.
    virtual void OnDestroyGID() {}

    void Awake() override { CreateGuid(); }
    // The authoring tools' validation step: gives the component its id.
    void OnValidate() { CreateGuid(); }
    void OnDestroy() override { OnDestroyGID(); }
    void OnApplicationQuit() override { exitingApplication = true; }

    static void Fields(Platform::FieldList<GlobalID>& f);

protected:
    bool exitingApplication = false;
};

// One warning for each saving component of a scene document (on its objects,
// their children and its templates) without an authored gid, naming it and its
// JSON path: what it saves goes under an id made anew on every run, so no
// later run finds it.
std::vector<std::string> MissingIdWarnings(const Platform::JsonView& document, const std::string& label);

}  // namespace Loomwork::Persistence
