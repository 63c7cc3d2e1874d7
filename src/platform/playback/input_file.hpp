// Input files: a timeline of input events for a headless run
// (`loomwork run --input FILE.json`; the format is in docs/input-format.md).
//
//   { "events": [
//       { "frame": 0, "device": { "batteryLevel": 0.2 } },
//       { "frame": 10, "keyDown": "Space" },
//       { "time": 0.5, "touch": 0, "phase": "Began", "position": [200, 300] },
//       { "frame": 30, "click": "start-button" } ] }
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/reflection/fields.hpp"

namespace Loomwork::Platform {

class Runtime;

class InputTimeline {
public:
    // Both throw SceneFileError naming the file, the event and what was
    // expected: `input.json: events[3].phase: expected one of "Began", ...`.
    static InputTimeline Load(const std::string& path);
    static InputTimeline Parse(const JsonView& document, const std::string& label);
    static InputTimeline Parse(const Json& document, const std::string& label);

    // A click event's object id and where the file names it
    // ("input.json: events[3].click"), for checking against the scenes.
    struct ClickTarget {
        std::string id;
        std::string where;
    };
    const std::vector<ClickTarget>& clickTargets() const { return clicks; }
    size_t size() const { return byFrame.size() + byTime.size(); }

    // Applies the events due in the runtime's current frame, in file order:
    // an event at `frame` N in frame N, one at `time` T in the first frame
    // whose game time at its start reaches T. Traces the applied events.
    void Feed(Runtime& rt);
    // Feeds `timeline` to the runtime in each frame's input phase.
    static void Install(Runtime& rt, InputTimeline timeline);

private:
    struct Event {
        size_t index = 0;
        int64_t frame = 0;
        double time = 0;
        std::string where;   // "input.json: events[3]"
        std::string source;  // the event without its frame or time, for the trace
        std::function<void(Runtime&, const std::string& where)> apply;
    };

    std::string label;
    std::vector<Event> byFrame;  // sorted by frame, then file order
    std::vector<Event> byTime;   // sorted by time, then file order
    std::vector<ClickTarget> clicks;
    size_t nextFrame = 0;
    size_t nextTime = 0;
};

}  // namespace Loomwork::Platform
