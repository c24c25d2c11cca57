/*
 * Gathers facts about a Linux machine from uname, the DMI files under /sys, /etc/os-release, the
 * host name and the locale variables. Detect fills a DeviceInfo from these, with a fallback for
 * each source that gives nothing, so missing files do not make it fail. The device id is the one
 * fact that is also written: it is read from its file, or made and stored when absent or
 * malformed.
 */
#include "platform/device_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "platform/crypto.h"
#include "platform/debug_log.h"
#include "platform/files.h"

#ifndef LUMEN_VERSION
#define LUMEN_VERSION "0.0.0"
#endif

namespace lumen {
namespace {

// The casts to unsigned char matter: isspace is undefined for negative values, which bytes of
// UTF-8 text can be where char is signed.
std::string Trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    return s.substr(b);
}

// A file that is missing or unreadable gives an empty string, which Detect takes as "not known".
std::string ReadFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    return Trim(line);
}

std::string OsReleaseName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests the prefix only; the 12 below is the length of
        // "PRETTY_NAME=".
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// Lower-case hex digits only: an id stored in capitals counts as malformed and is replaced by
// LoadOrCreateDeviceId.
bool IsGuid(const std::string& text) {
    static const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(text, form);
}

}  // namespace

std::string DeviceInfo::SystemLanguageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty text counts as unset, so the next one is tried.
        if (!value || !*value) continue;
        std::string locale = value;
        std::string code;
        for (char c : locale) {
            if (c == '_' || c == '.' || c == '@' || c == '-') break;
            code.push_back(char(std::tolower(static_cast<unsigned char>(c))));
        }
        bool letters = code.size() >= 2 && code.size() <= 3;
        for (char c : code) letters = letters && c >= 'a' && c <= 'z';
        // The first variable with a value decides even when it names no language: LC_ALL=C with
        // LANG=ru_RU.UTF-8 gives "", not "ru".
        return letters ? code : std::string();  // "C" and "POSIX" name no language
    }
    return {};
}

std::string DeviceInfo::LanguageName(std::string_view code) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"en", "English"},    {"ru", "Russian"}, {"de", "German"},  {"es", "Spanish"},   {"tr", "Turkish"},
        {"pt", "Portuguese"}, {"fr", "French"},  {"it", "Italian"}, {"uk", "Ukrainian"}, {"be", "Belarusian"},
        {"kk", "Kazakh"},     {"pl", "Polish"},  {"nl", "Dutch"},   {"ja", "Japanese"},  {"zh", "Chinese"},
        {"ko", "Korean"},     {"ar", "Arabic"},  {"cs", "Czech"},   {"sv", "Swedish"},   {"fi", "Finnish"},
    };
    for (const auto& [c, name] : kNames) {
        if (code == c) return name;
    }
    return "Unknown";
}

std::string DeviceInfo::LoadOrCreateDeviceId(std::string_view path) {
    if (auto stored = Files::ReadText(path)) {
        // Trimmed first, so a line break at the end of the file does not make a good id malformed.
        std::string id = Trim(*stored);
        if (IsGuid(id)) return id;
        DebugLog::Warning("device: the stored device id is malformed; making a new one");
    }
    // The new id must have the form IsGuid accepts, or the next run would reject it and make
    // another.
    std::string id = Crypto::NewGuid();
    if (Status written = Files::WriteAtomic(path, id); !written) {
        DebugLog::Warning("device: " + written.error() + "; the device id lasts for this run only");
    }
    return id;
}

DeviceInfo DeviceInfo::Detect() {
    DeviceInfo info;
    utsname u{};
    const bool haveUname = ::uname(&u) == 0;

    std::string vendor = ReadFirstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    std::string product = ReadFirstLine("/sys/devices/virtual/dmi/id/product_name");
    if (!product.empty()) {
        info.deviceModel = vendor.empty() ? product : vendor + " " + product;
    } else {
        info.deviceModel = haveUname ? std::string(u.machine) + " PC" : "PC";
    }

    char host[256] = {};
    // One byte less than the buffer is offered, so the last zero stays and a cut-off name is still
    // terminated.
    if (::gethostname(host, sizeof host - 1) == 0 && host[0])
        info.deviceName = host;
    else
        info.deviceName = "unknown";

    std::string os = OsReleaseName();
    std::string kernel = haveUname ? std::string(u.sysname) + " " + u.release : "Linux";
    info.operatingSystem = os.empty() ? kernel : os + ", " + kernel;

    info.appVersion = LUMEN_VERSION;
    info.systemLanguage = SystemLanguageFromEnvironment();
    // Needs systemLanguage from the line before; an empty code becomes "Unknown".
    info.systemLanguageName = LanguageName(info.systemLanguage);
    info.deviceUniqueIdentifier = LoadOrCreateDeviceId();
    return info;
}

}  // namespace lumen
