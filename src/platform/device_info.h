// Facts about the device and the application, for the login record, the settings' first-run
// language and the safe-area layout. Detect() reads what this machine offers without a window;
// the engine layer then sets the screen size and safe area (and may refine the rest).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumen {

enum class NetworkReachability : int32_t { None = 0, MobileData = 1, LocalNetwork = 2 };
enum class AppPlatform : int32_t { Unknown = 0, Android = 1, IPhone = 2, Linux = 3, Windows = 4, MacOS = 5 };
enum class InstallMode : int32_t { Unknown = 0, Store = 1, Developer = 2, Manual = 3 };

struct ScreenRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct DeviceInfo {
    static constexpr const char* kDeviceIdPath = "device_id";

    std::string deviceModel;
    /// The user-visible name of the machine.
    std::string deviceName;
    /// A GUID made on first run and kept in the data folder.
    std::string deviceUniqueIdentifier;
    /// Name and version, e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0".
    std::string operatingSystem;
    std::string appVersion;
    /// The application's store identifier.
    std::string appIdentifier = "com.lumenhall.lumen";
    /// The store or installer that put the application on the device.
    std::string installerName = "manual";
    AppPlatform platform = AppPlatform::Linux;
    InstallMode installMode = InstallMode::Manual;
    /// Assumed reachable; requests find out otherwise.
    NetworkReachability network = NetworkReachability::LocalNetwork;
    /// Two-letter code of the system language ("ru"); empty when the locale names none.
    std::string systemLanguage;
    /// Its English name ("Russian"), "Unknown" when not known.
    std::string systemLanguageName = "Unknown";

    /// Pixels; set by the engine layer from the window (these defaults are a portrait phone).
    int32_t screenWidth = 720;
    int32_t screenHeight = 1280;
    /// The part of the screen not covered by notches and rounded corners, in pixels from the
    /// bottom left.
    ScreenRect safeArea{0, 0, 720, 1280};

    /// Reads the machine, the locale and the device id (making and storing it the first time).
    static DeviceInfo Detect();

    /// The language of the locale in LC_ALL, else LC_MESSAGES, else LANG (the first one set
    /// wins): "ru_RU.UTF-8" gives "ru"; "C", "POSIX" or nothing gives "".
    static std::string SystemLanguageFromEnvironment();
    /// "ru" → "Russian"; "Unknown" for codes not in the table.
    static std::string LanguageName(std::string_view code);
    /// The stored id, or a new GUID stored at that path (a path as Files takes it).
    static std::string LoadOrCreateDeviceId(std::string_view path = kDeviceIdPath);
};

}  // namespace lumen
