/*
 * Supplies the simulated device: it registers the device types' fields, fills in default facts for
 * each platform kind and lets game code read them. DeviceInfo keeps one set of facts, which
 * SetPlatform replaces as a whole. The static Device and Screen accessors look that object up in
 * the current runtime on each call, so they need a runtime and see changed facts at once.
 */
#include "platform/input/device.hpp"

#include <stdexcept>

#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

void CameraDevice::Fields(FieldList<CameraDevice>& f) {
    LOOMWORK_FIELD(f, name);
    LOOMWORK_FIELD(f, isFrontFacing);
}

// A fact missing from this list cannot be reached by its field name, so a new member needs a line
// here as well.
void DeviceFacts::Fields(FieldList<DeviceFacts>& f) {
    LOOMWORK_FIELD(f, operatingSystemFamily);
    LOOMWORK_FIELD(f, operatingSystem);
    LOOMWORK_FIELD(f, deviceModel);
    LOOMWORK_FIELD(f, deviceName);
    LOOMWORK_FIELD(f, deviceType);
    LOOMWORK_FIELD(f, screenWidth);
    LOOMWORK_FIELD(f, screenHeight);
    LOOMWORK_FIELD(f, screenDpi);
    LOOMWORK_FIELD(f, batteryLevel);
    LOOMWORK_FIELD(f, batteryStatus);
    LOOMWORK_FIELD(f, internetReachability);
    LOOMWORK_FIELD(f, supportsAccelerometer);
    LOOMWORK_FIELD(f, supportsGyroscope);
    LOOMWORK_FIELD(f, supportsVibration);
    LOOMWORK_FIELD(f, supportsLocationService);
    LOOMWORK_FIELD(f, supportsAudio);
    LOOMWORK_FIELD(f, cameraDevices);
}

// Starts from the member defaults, so both kinds keep the same screen size and each branch sets
// only what differs.
DeviceFacts DeviceFacts::For(PlatformKind platform) {
    DeviceFacts d;
    if (platform == PlatformKind::Mobile) {
        d.operatingSystemFamily = OperatingSystemFamily::Android;
        d.operatingSystem = "Android OS 14 / API-34 (UP1A.231005.007/10754064)";
        d.deviceModel = "Loomwork Phone";
        d.deviceName = "Phone";
        d.deviceType = DeviceType::Handheld;
        d.screenDpi = 440;
        d.batteryLevel = 1;
        d.batteryStatus = BatteryStatus::Full;
        d.supportsAccelerometer = d.supportsGyroscope = d.supportsVibration = d.supportsLocationService = true;
        d.cameraDevices = {{"Camera 0", false}, {"Camera 1", true}};
    } else {
        // The sensor flags are not set here and keep their default of false. Battery level -1 goes
        // with the status Unknown.
        d.operatingSystemFamily = OperatingSystemFamily::Linux;
        d.operatingSystem = "Linux 6.1 Debian GNU/Linux 12 (bookworm) 64bit";
        d.deviceModel = "Loomwork PC";
        d.deviceName = "PC";
        d.deviceType = DeviceType::Desktop;
        d.screenDpi = 96;
        d.batteryLevel = -1;
        d.batteryStatus = BatteryStatus::Unknown;
        d.cameraDevices = {{"Webcam", true}};
    }
    d.supportsAudio = true;
    d.internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    return d;
}

void DeviceInfo::SetPlatform(PlatformKind platform) {
    kind = platform;
    // Assigns the whole struct, so facts changed earlier are lost. Choose the platform first and
    // adjust single facts afterwards.
    facts = DeviceFacts::For(platform);
}

// Matches the exact lower-case names. An unknown name throws before anything is assigned, so the
// current platform and facts stay as they were.
void DeviceInfo::SetPlatform(std::string_view name) {
    if (name == "mobile")
        SetPlatform(PlatformKind::Mobile);
    else if (name == "desktop")
        SetPlatform(PlatformKind::Desktop);
    else
        throw std::invalid_argument("unknown platform \"" + std::string(name) + "\" (expected mobile or desktop)");
}

std::string DeviceInfo::platformName() const { return kind == PlatformKind::Mobile ? "mobile" : "desktop"; }

namespace {
// Nothing is cached between calls, so the accessors follow whichever runtime is current.
DeviceInfo& Current() { return Runtime::Require().services().Get<DeviceInfo>(); }
const DeviceFacts& Facts() { return Current().facts; }
}  // namespace

PlatformKind Device::platform() { return Current().platform(); }
bool Device::isMobilePlatform() { return platform() == PlatformKind::Mobile; }
OperatingSystemFamily Device::operatingSystemFamily() { return Facts().operatingSystemFamily; }
// Text and the camera list are returned as copies, so a value held by game code does not change or
// dangle when the platform is set again.
std::string Device::operatingSystem() { return Facts().operatingSystem; }
std::string Device::deviceModel() { return Facts().deviceModel; }
std::string Device::deviceName() { return Facts().deviceName; }
DeviceType Device::deviceType() { return Facts().deviceType; }
float Device::batteryLevel() { return Facts().batteryLevel; }
BatteryStatus Device::batteryStatus() { return Facts().batteryStatus; }
NetworkReachability Device::internetReachability() { return Facts().internetReachability; }
bool Device::supportsAccelerometer() { return Facts().supportsAccelerometer; }
bool Device::supportsGyroscope() { return Facts().supportsGyroscope; }
bool Device::supportsVibration() { return Facts().supportsVibration; }
bool Device::supportsLocationService() { return Facts().supportsLocationService; }
bool Device::supportsAudio() { return Facts().supportsAudio; }
std::vector<CameraDevice> Device::cameraDevices() { return Facts().cameraDevices; }

int Screen::width() { return Facts().screenWidth; }
int Screen::height() { return Facts().screenHeight; }
float Screen::dpi() { return Facts().screenDpi; }

}  // namespace Loomwork::Platform
