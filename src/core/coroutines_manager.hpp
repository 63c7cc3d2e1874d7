// The one host of every action-list run and every multi-frame step routine,
// so that a run does not depend on the object that started it.
#pragma once

#include "core/singleton.hpp"

namespace Loomwork::Core {

class CoroutinesManager final : public Singleton<CoroutinesManager> {
public:
    // List runs now running steps on the call stack: a step that starts a
    // list from inside its own start nests one deeper. Kept by IActionsList,
    // which refuses starts nested too deep.
    struct ListNesting {
        int depth = 0;
        // The list of the innermost run (null once freed): its executingIndex
        // names the step that made a start.
        const Platform::Component* list = nullptr;
        // A start was refused in this call chain: every further start is
        // refused until the chain unwinds, so a list that starts itself twice
        // cannot branch out into exponentially many starts.
        bool refused = false;
    };

    // Starts `routine` on the manager. While the application quits (no
    // manager can be had) it runs hostless, so a run started then still
    // reaches its finish before the runtime stops every routine.
    static Platform::RoutineHandle StartRoutine(Platform::Routine routine);

    ListNesting listNesting;
};

}  // namespace Loomwork::Core
