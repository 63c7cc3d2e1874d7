// Device facts: platform kind, operating system, model, screen, battery,
// network and sensors. Headless runs report the defaults of the runner's
// `--platform` (mobile unless told otherwise); the input file changes any
// fact at any frame ({"frame": 30, "device": {"batteryLevel": 0.1}}).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"

namespace Loomwork::Platform {

LOOMWORK_ENUM(PlatformKind, int, Mobile = 0, Desktop = 1)

LOOMWORK_ENUM(OperatingSystemFamily, int, Other = 0, MacOS = 1, Windows = 2, Linux = 3, Android = 4, IOS = 5)

LOOMWORK_ENUM(DeviceType, int, Unknown = 0, Handheld = 1, Console = 2, Desktop = 3)

LOOMWORK_ENUM(BatteryStatus, int, Unknown = 0, Charging = 1, Discharging = 2, NotCharging = 3, Full = 4)

LOOMWORK_ENUM(NetworkReachability, int, NotReachable = 0, ReachableViaCarrierDataNetwork = 1,
              ReachableViaLocalAreaNetwork = 2)

struct CameraDevice {
    std::string name;
    bool isFrontFacing = false;

    static void Fields(FieldList<CameraDevice>& f);
};

// Everything about the device except its platform kind, which the run fixes.
// The operating-system text keeps the form game logic parses: Android
// "Android OS 14 / API-34 (...)", iOS "iOS 17.2".
struct DeviceFacts {
    OperatingSystemFamily operatingSystemFamily = OperatingSystemFamily::Android;
    std::string operatingSystem;
    std::string deviceModel;
    std::string deviceName;
    DeviceType deviceType = DeviceType::Handheld;
    int screenWidth = 1920;
    int screenHeight = 1080;
    float screenDpi = 0;
    float batteryLevel = 1;  // fraction of full charge; -1 when there is no battery
    BatteryStatus batteryStatus = BatteryStatus::Unknown;
    NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    bool supportsAccelerometer = false;
    bool supportsGyroscope = false;
    bool supportsVibration = false;
    bool supportsLocationService = false;
    bool supportsAudio = true;
    std::vector<CameraDevice> cameraDevices;

    // A mobile run: an Android phone on Wi-Fi, 1920x1080 at 440 dpi, fully
    // charged, with every sensor and a rear and a front camera. A desktop run:
    // a Linux PC, 1920x1080 at 96 dpi, no battery (-1), audio only, one
    // front-facing webcam.
    static DeviceFacts For(PlatformKind platform);

    static void Fields(FieldList<DeviceFacts>& f);
};

class DeviceInfo {
public:
    DeviceInfo() { SetPlatform(PlatformKind::Mobile); }

    // Sets the platform kind and resets every fact to its defaults.
    void SetPlatform(PlatformKind kind);
    // "mobile" or "desktop"; throws std::invalid_argument otherwise.
    void SetPlatform(std::string_view kind);
    PlatformKind platform() const { return kind; }
    // "mobile" or "desktop".
    std::string platformName() const;

    DeviceFacts facts;

private:
    PlatformKind kind = PlatformKind::Mobile;
};

// Device facts as game code reads them, from the current runtime.
struct Device {
    static PlatformKind platform();
    static bool isMobilePlatform();
    static OperatingSystemFamily operatingSystemFamily();
    static std::string operatingSystem();
    static std::string deviceModel();
    static std::string deviceName();
    static DeviceType deviceType();
    static float batteryLevel();
    static BatteryStatus batteryStatus();
    static NetworkReachability internetReachability();
    static bool supportsAccelerometer();
    static bool supportsGyroscope();
    static bool supportsVibration();
    static bool supportsLocationService();
    static bool supportsAudio();
    static std::vector<CameraDevice> cameraDevices();
};

struct Screen {
    static int width();
    static int height();
    static float dpi();
};

}  // namespace Loomwork::Platform
