// Minimal UI: the event system's state.
#pragma once

namespace Loomwork::Platform {

class UIEventSystemState {};

}  // namespace Loomwork::Platform
