// Device facts: platform kind, screen, battery, network, sensors.
#pragma once

#include <string>

namespace Loomwork::Platform {

class DeviceInfo {
public:
    void SetPlatform(std::string kind) { platform = std::move(kind); }
    const std::string& Platform() const { return platform; }

private:
    std::string platform = "mobile";
};

}  // namespace Loomwork::Platform
