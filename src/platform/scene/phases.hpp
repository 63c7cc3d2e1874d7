// The phases of a frame, and the table services register their frame work in.
//
// Runtime::Tick runs the phases in the order of Phase below; the phases from
// FixedUpdate to ContactDispatch run once per fixed step, as many times as
// the frame's game time allows (possibly none). A phase runs the entries
// registered to it by their order: those below 0 first, then the runtime's
// own work for the phase (the component notifications, the routines, the
// deferred destroys), then those at 0 and above; entries of equal order run
// in the order they were added. A phase without entries costs nothing but
// its own work, and most have none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/reflection/enum_table.hpp"

namespace Loomwork::Platform {

LOOMWORK_ENUM(Phase, uint8_t,
              Time,             // the frame's time advances
              SceneOperations,  // requested unloads and loads
              Starts,           // Start for components that have not started
              Input,            // the input state begins the frame, is fed, and settles
              FixedUpdate,      // per fixed step: FixedUpdate
              PhysicsStep,      // per fixed step: the physics world steps
              ContactDispatch,  // per fixed step: queued contact messages are delivered
              Update,           // Update
              Routines,         // routines resume
              Animation,        // animation is evaluated
              LateUpdate,       // LateUpdate
              UIEvents,         // UI events are processed
              EndOfFrame)       // deferred destroys
inline constexpr size_t PHASE_COUNT = static_cast<size_t>(Phase::EndOfFrame) + 1;

class PhaseTable {
public:
    struct Entry {
        int order = 0;
        std::string name;  // "input.begin": who runs, for listings
        std::function<void()> run;
    };

    // Registers `run` in `phase`. It takes part from the next frame on (the
    // first, for entries a module installs), so a frame's phases never
    // change while it runs.
    void Add(Phase phase, int order, std::string name, std::function<void()> run);

    // The entries that take part in frames, by order.
    const std::vector<Entry>& Entries(Phase phase) const { return entries[static_cast<size_t>(phase)]; }
    // Each phase with its entries and the runtime's own work at order 0
    // ("Input: input.begin, playback.feed, input.settle"), for docs and tests.
    std::vector<std::string> Describe() const;

    // Puts the entries added since the last call in place; the runtime calls
    // it before each frame.
    void Commit() {
        if (!pending.empty()) CommitPending();
    }

private:
    void CommitPending();

    std::array<std::vector<Entry>, PHASE_COUNT> entries;
    std::vector<std::pair<Phase, Entry>> pending;
};

}  // namespace Loomwork::Platform
