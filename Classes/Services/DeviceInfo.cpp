#include "Classes/Services/DeviceInfo.h"

#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Strings/Format.h"
#include "platform/app/RunLoop.h"
#include "platform/foundation/Foundation.h"

namespace
{
// One cached C string: a heap copy made on first success.
struct CachedText
{
    std::atomic<const char*> value{nullptr};
};

const char* Remember(CachedText& cache, const std::string& text, bool present)
{
    if (const char* known = cache.value.load(std::memory_order_acquire))
        return known;
    if (!present)
        return nullptr;  // asked again next time
    char* copy = static_cast<char*>(ZERUZ_MALLOC(kMemString, text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    const char* expected = nullptr;
    if (!cache.value.compare_exchange_strong(expected, copy, std::memory_order_acq_rel))
    {
        ZERUZ_FREE(kMemString, copy);
        return expected;
    }
    return copy;
}

CachedText g_Vendor, g_DeviceName, g_SystemName, g_SystemVersion, g_Model, g_Language, g_Storyboard;
std::atomic<int> g_ProcessorCount{0};
std::atomic<int> g_Generation{0};
std::atomic<float> g_DPI{-1.0f};
std::atomic<int> g_OSVersion{0};
std::atomic<int> g_SystemLanguage{-1};
std::atomic<int> g_IsIPhone{-1};
std::atomic<bool> g_IdleTimerDisabled{false};
std::atomic<const DebugAlertPresenter*> g_AlertPresenter{nullptr};

int NumberAfter(const char* model, size_t prefixLength)
{
    return std::atoi(model + prefixLength);
}

bool Prefix(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}
}

extern "C" const char* GetVendorIdentifier()
{
    const std::string& id = foundation::CurrentDeviceProfile().vendorIdentifier;
    return Remember(g_Vendor, id, !id.empty());
}

extern "C" const char* GetDeviceName()
{
    const std::string& v = foundation::CurrentDeviceProfile().name;
    return Remember(g_DeviceName, v, !v.empty());
}

extern "C" const char* GetSystemName()
{
    const std::string& v = foundation::CurrentDeviceProfile().systemName;
    return Remember(g_SystemName, v, !v.empty());
}

extern "C" const char* GetSystemVersion()
{
    const std::string& v = foundation::CurrentDeviceProfile().systemVersion;
    return Remember(g_SystemVersion, v, !v.empty());
}

extern "C" const char* GetDeviceModelString()
{
    return Remember(g_Model, foundation::CurrentDeviceProfile().model, true);
}

extern "C" const char* GetPreferredLanguage()
{
    if (const char* known = g_Language.value.load(std::memory_order_acquire))
        return known;
    foundation::Value languages;
    if (!foundation::StandardUserDefaults().ObjectForKey("AppleLanguages", languages) || !languages.IsArray() ||
        languages.ArrayValue().empty() || !languages.ArrayValue()[0].IsString())
        return nullptr;
    return Remember(g_Language, languages.ArrayValue()[0].StringValue(), true);
}

extern "C" int GetShellProcessorCount()
{
    int known = g_ProcessorCount.load(std::memory_order_relaxed);
    if (known > 0)
        return known;
    long n = ::sysconf(_SC_NPROCESSORS_CONF);
    int count = n > 0 ? static_cast<int>(n) : 0;
    if (count > 0)
        g_ProcessorCount.store(count, std::memory_order_relaxed);
    return count;
}

extern "C" int GetPhysicalMemoryMB()
{
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>((static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)) >> 20);
}

extern "C" bool GetDisplayGamut()
{
    return foundation::CurrentDeviceProfile().displayGamutP3;
}

extern "C" int DeviceGenerationFromModel(const char* m)
{
    if (m == nullptr)
        return 0;
    struct Exact { const char* id; int code; };
    // Whole-identifier tests and prefixes in table order; first match wins.
    if (std::strcmp(m, "iPhone2,1") == 0) return 3;
    if (Prefix(m, "iPhone3,")) return 8;
    if (Prefix(m, "iPhone4,")) return 11;
    if (Prefix(m, "iPhone5,")) return NumberAfter(m, 8) <= 2 ? 13 : 17;
    if (Prefix(m, "iPhone6,")) return 18;
    if (Prefix(m, "iPhone7,2")) return 21;
    if (Prefix(m, "iPhone7,1")) return 22;
    if (Prefix(m, "iPhone8,1")) return 25;
    if (Prefix(m, "iPhone8,2")) return 26;
    if (Prefix(m, "iPhone8,4")) return 29;
    if (Prefix(m, "iPhone9,1") || Prefix(m, "iPhone9,3")) return 31;
    if (Prefix(m, "iPhone9,2") || Prefix(m, "iPhone9,4")) return 32;
    if (Prefix(m, "iPhone10,1") || Prefix(m, "iPhone10,4")) return 37;
    if (Prefix(m, "iPhone10,2") || Prefix(m, "iPhone10,5")) return 38;
    if (Prefix(m, "iPhone10,3") || Prefix(m, "iPhone10,6")) return 39;
    if (Prefix(m, "iPhone11,8")) return 42;
    if (Prefix(m, "iPhone11,2")) return 40;
    if (Prefix(m, "iPhone11,4") || Prefix(m, "iPhone11,6")) return 41;
    static const Exact kExact[] = {{"iPhone12,1", 48}, {"iPhone12,3", 49}, {"iPhone12,5", 50}, {"iPod4,1", 9}};
    for (const Exact& e : kExact)
        if (std::strcmp(m, e.id) == 0)
            return e.code;
    if (Prefix(m, "iPod5,")) return 14;
    if (Prefix(m, "iPod7,")) return 33;
    if (Prefix(m, "iPod9,")) return 51;
    if (Prefix(m, "iPad2,")) return NumberAfter(m, 6) <= 4 ? 10 : 15;
    if (Prefix(m, "iPad3,")) return NumberAfter(m, 6) <= 3 ? 12 : 16;
    if (Prefix(m, "iPad4,"))
    {
        int n = NumberAfter(m, 6);
        return n <= 3 ? 19 : n <= 6 ? 20 : 23;
    }
    if (Prefix(m, "iPad5,"))
    {
        int n = NumberAfter(m, 6);
        return n == 1 || n == 2 ? 28 : 24;
    }
    if (Prefix(m, "iPad6,"))
    {
        int n = NumberAfter(m, 6);
        return n == 7 || n == 8 ? 27 : n == 3 || n == 4 ? 30 : 34;
    }
    if (Prefix(m, "iPad7,"))
    {
        int n = NumberAfter(m, 6);
        return n == 1 || n == 2 ? 35 : n == 3 || n == 4 ? 36 : n == 5 || n == 6 ? 45 : 52;
    }
    if (Prefix(m, "iPad8,")) return NumberAfter(m, 6) >= 1 && NumberAfter(m, 6) <= 4 ? 43 : 44;
    if (Prefix(m, "iPhone")) return 10001;
    if (Prefix(m, "iPad")) return 10002;
    if (Prefix(m, "iPod")) return 10003;
    return 0;
}

extern "C" int GetDeviceGeneration()
{
    int known = g_Generation.load(std::memory_order_relaxed);
    if (known != 0)
        return known;
    int generation = DeviceGenerationFromModel(GetDeviceModelString());
    if (generation != 0)
        g_Generation.store(generation, std::memory_order_relaxed);
    return generation;
}

namespace
{
float DPIForGeneration(int g)
{
    switch (g)
    {
        case 3: case 15: return 163.0f;
        case 10: return 132.0f;
        case 12: case 16: case 19: case 24: case 27: case 30: case 34: case 35: case 36: case 43: case 44: case 45: case 10002:
            return 264.0f;
        case 22: case 26: case 32: case 38: return 401.0f;
        case 39: case 40: case 41: case 49: case 50: return 458.0f;
        case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28: case 29:
        case 31: case 33: case 37: case 42: case 48: case 51: case 52: case 10001: case 10003:
            return 326.0f;
        default: return 0.0f;
    }
}

const bool kUpsideDownFrom39[12] = {false, false, false, false, true, true, true, true, true, false, false, false};
}

extern "C" float GetDeviceDPI()
{
    float known = g_DPI.load(std::memory_order_relaxed);
    if (known >= 0.0f)
        return known;
    float dpi = DPIForGeneration(GetDeviceGeneration());
    g_DPI.store(dpi, std::memory_order_relaxed);
    return dpi;
}

extern "C" bool DeviceSupportsUpsideDown()
{
    int g = GetDeviceGeneration();
    return g >= 39 && g <= 50 ? kUpsideDownFrom39[g - 39] : true;
}

extern "C" int GetSupportedOrientationMask()
{
    return DeviceSupportsUpsideDown() ? 30 : 26;
}

extern "C" bool IsPencilCapableGeneration(int g)
{
    return g == 27 || g == 30 || g == 35 || g == 36;
}

core::string GetOperatingSystemDescription()
{
    const char* name = GetSystemName();
    const char* version = GetSystemVersion();
    return Format("%s %s", name != nullptr ? name : "", version != nullptr ? version : "");
}

int OSVersionNumberFromString(const char* version)
{
    int major = 0, minor = 0, patch = 0;
    if (version != nullptr)
        std::sscanf(version, "%d.%d.%d\n", &major, &minor, &patch);
    return major * 10000 + minor * 100 + patch;
}

int GetOSVersionNumber()
{
    int known = g_OSVersion.load(std::memory_order_relaxed);
    if (known != 0)
        return known;
    int number = OSVersionNumberFromString(GetSystemVersion());
    if (number != 0)
        g_OSVersion.store(number, std::memory_order_relaxed);
    return number;
}

core::string GetProcessorType()
{
    struct utsname u;
    if (::uname(&u) != 0 || u.machine[0] == 0)
        return core::string("UNKNOWN");
    return core::string(u.machine);
}

int GraphicsMemoryFromPhysicalMB(int physicalMB)
{
    if (physicalMB <= 0)
        return 0;
    int64_t rounded = 1;
    while (rounded < physicalMB)
        rounded <<= 1;
    return static_cast<int>(rounded / 4);
}

int GetGraphicsMemoryMB()
{
    return GraphicsMemoryFromPhysicalMB(GetPhysicalMemoryMB());
}

int GetSystemLanguageForInfo() { return GetSystemLanguage(); }
bool IsIPhoneForInfo() { return IsIPhone(); }
int GetFixedZeroAnswer() { return 0; }
bool GetFixedCapabilityAnswer() { return true; }

// ---- Engine iOS layer ------------------------------------------------------
int SystemLanguageFromCode(const char* code)
{
    if (code == nullptr)
        return 42;
    struct Entry { const char* code; int number; };
    static const Entry kFull[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
    for (const Entry& e : kFull)
        if (std::strncmp(code, e.code, std::strlen(e.code)) == 0)
            return e.number;
    static const Entry kTwo[] = {
        {"af", 0}, {"ar", 1}, {"eu", 2}, {"be", 3}, {"bg", 4}, {"ca", 5}, {"zh", 6}, {"hr", 31}, {"cs", 7}, {"da", 8}, {"nl", 9},
        {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18},
        {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26},
        {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
        {"tr", 37}, {"uk", 38}, {"vi", 39}};
    for (const Entry& e : kTwo)
        if (std::strncmp(code, e.code, 2) == 0)
            return e.number;
    return 42;
}

int GetSystemLanguage()
{
    int known = g_SystemLanguage.load(std::memory_order_relaxed);
    if (known != -1)
        return known;
    const char* language = GetPreferredLanguage();
    int number = language == nullptr ? 42 : SystemLanguageFromCode(language);
    g_SystemLanguage.store(number, std::memory_order_relaxed);
    return number;
}

const char* GetLaunchStoryboardName()
{
    std::string name = foundation::InfoDictionaryString("UILaunchStoryboardName");
    return Remember(g_Storyboard, name, foundation::InfoDictionaryValue("UILaunchStoryboardName") != nullptr && !name.empty());
}

bool IsIPhone()
{
    int known = g_IsIPhone.load(std::memory_order_relaxed);
    if (known != -1)
        return known != 0;
    const char* model = GetDeviceModelString();
    bool answer = model != nullptr && std::strncmp(model, "iPhone", 6) == 0;
    g_IsIPhone.store(answer ? 1 : 0, std::memory_order_relaxed);
    return answer;
}

bool IsIdleTimerEnabled()
{
    return !g_IdleTimerDisabled.load(std::memory_order_relaxed);
}

void SetIdleTimerEnabled(bool enabled)
{
    g_IdleTimerDisabled.store(!enabled, std::memory_order_relaxed);
}

int GetScreenSleepTimeout()
{
    return IsIdleTimerEnabled() ? 15 : -1;
}

void SetScreenSleepTimeout(int timeout)
{
    SetIdleTimerEnabled(timeout != -1);
}

bool HasNoBackupFlag(const char* path)
{
    unsigned char value = 0;
    return path != nullptr && ::getxattr(path, kNoBackupAttributeName, &value, 1) == 1 && value != 0;
}

bool SetFileBackupFlags(const char* path, uint32_t mask, uint32_t values)
{
    const uint32_t both = kFileFlagDontBackup | kFileFlagExcludeFromBackup;
    if ((mask & both) == 0)
        return true;
    if ((mask & kFileFlagExcludeFromBackup) != 0 || (values & both) != 0)
        return SetNoBackupFlag(path, (values & both) != 0) > 0;
    return true;
}

void SetDebugAlertPresenter(const DebugAlertPresenter* presenter)
{
    g_AlertPresenter.store(presenter, std::memory_order_release);
}

void ShowBlockingDebugAlert(const char* message, DebugAlertCallback callback)
{
    const DebugAlertPresenter* presenter = g_AlertPresenter.load(std::memory_order_acquire);
    if (presenter == nullptr)
    {
        // Nobody could ever press "Ok": never block.
        PrintConsole("Debug: %s\n", message != nullptr ? message : "");
        return;
    }
    presenter->present("Debug", message != nullptr ? message : "", "Ok");
    while (!presenter->dismissed())
    {
        if (callback != nullptr)
            callback();
        app::RunLoop* loop = app::GetMainRunLoop();
        if (loop == nullptr)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        double deadline = loop->GetClock().Now() + 0.1;
        while (loop->GetClock().Now() < deadline && !presenter->dismissed())
        {
            if (!loop->RunOnce(false))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

void ResetDeviceInfoCaches()
{
    // Earlier answers stay allocated: callers may still hold them.
    static std::mutex retiredLock;
    static std::vector<const char*>* retired = new std::vector<const char*>();
    std::lock_guard<std::mutex> guard(retiredLock);
    for (CachedText* c : {&g_Vendor, &g_DeviceName, &g_SystemName, &g_SystemVersion, &g_Model, &g_Language, &g_Storyboard})
        if (const char* old = c->value.exchange(nullptr, std::memory_order_acq_rel))
            retired->push_back(old);
    g_ProcessorCount = 0;
    g_Generation = 0;
    g_DPI = -1.0f;
    g_OSVersion = 0;
    g_SystemLanguage = -1;
    g_IsIPhone = -1;
}
