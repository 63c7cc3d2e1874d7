// The one host of every action-list run and every multi-frame step routine,
// so that a run does not depend on the object that started it.
#pragma once

#include "core/singleton.hpp"

namespace Loomwork::Core {

class CoroutinesManager final : public Singleton<CoroutinesManager> {
public:
    // Starts `routine` on the manager. While the application quits (no
    // manager can be had) it runs hostless, so a run started then still
    // reaches its finish before the runtime stops every routine.
    static Platform::RoutineHandle Start(Platform::Routine routine);
};

}  // namespace Loomwork::Core
