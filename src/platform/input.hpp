// Input state fed per frame (keys, mouse, touches, axes, accelerometer).
#pragma once

#include <cstdint>

namespace Loomwork::Platform {

class InputState {
public:
    // Starts a frame: clears what was "this frame only" (downs, ups, deltas).
    void NewFrame(int64_t frame) { currentFrame = frame; }
    int64_t frame() const { return currentFrame; }

private:
    int64_t currentFrame = 0;
};

}  // namespace Loomwork::Platform
