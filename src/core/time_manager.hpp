// Time scale by layers: the slowest layer wins, and changes can be smoothed.
#pragma once

#include <map>

#include "core/singleton.hpp"

namespace Loomwork::Core {

class TimeManager : public Singleton<TimeManager> {
public:
    static constexpr int LAYER_DEFAULT = 0;
    static constexpr float PHYSICS_TIMESTEP = 0.02f;
    // Layer scales are kept within [0, MAX_TIME_SCALE].
    static constexpr float MAX_TIME_SCALE = 100;

    // One layer's scale: `to`, or a smooth step from `from` to `to` over
    // `duration` seconds from `startTime`. Smoothing runs on unscaled time,
    // so a change out of a pause (scale 0) still moves.
    class TimeData {
    public:
        TimeData(float to, float from, float duration);

        float Get() const;
        float to() const { return toValue; }
        float from() const { return fromValue; }
        float duration() const { return durationValue; }
        float startTime() const { return start; }

    private:
        float toValue;
        float fromValue;
        float durationValue;
        float start;
    };

    std::map<int, TimeData> timeScales;
    // Unscaled time until which smoothing is in progress.
    float iterateTime = 0;

    // Sets the layer at once and applies the result.
    void SetTimeScale(float timeScale, int layer = LAYER_DEFAULT);
    // Eases the layer from its current value to `timeScale` over `duration`
    // seconds; the frames apply it.
    void SetSmoothTimeScale(float timeScale, float duration, int layer = LAYER_DEFAULT);

    void Update() override;

private:
    // The minimum over the layers (1 without any) becomes the engine's time
    // scale, and the fixed step that times PHYSICS_TIMESTEP.
    void Recalculate();

    // One more recalculation is due once smoothing ends, so it lands on `to`.
    bool settling = false;
};

}  // namespace Loomwork::Core
