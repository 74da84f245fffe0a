/*
 * Answers questions about the running application: its bundle identity and versions, how it was
 * installed, which images are loaded and what text the clipboard holds. Identity strings and the
 * install mode live in one shared cache, built by the static initializer or by the first
 * GetApplicationInfoCache call, whichever comes first. The install mode comes from the embedded
 * provisioning profile: its property list is cut out of the file's bytes, parsed, then classified.
 * The image list and clipboard text are fetched afresh on each call.
 */
#include "Classes/Services/ApplicationInfo.h"

#include <link.h>

#include <cstring>

#include "Classes/Services/DeviceInfo.h"
#include "Classes/Services/PlayerPrefs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/foundation/Foundation.h"

namespace
{
std::atomic<ApplicationInfoCache*> g_Cache{nullptr};
std::mutex g_CacheLock;

// Both the initializer and the getter come here, so the pointer is tested again under the lock and
// the later caller keeps the existing cache. The release store pairs with the getter's acquire
// load, so a thread that sees the pointer also sees a constructed object.
void CreateCache(void*)
{
    std::lock_guard<std::mutex> guard(g_CacheLock);
    if (g_Cache.load(std::memory_order_acquire) == nullptr)
        g_Cache.store(ZERUZ_NEW(ApplicationInfoCache, kMemDefault), std::memory_order_release);
}

// References handed out by GetApplicationInfoCache end here and must not be used afterwards.
void DestroyCache(void*)
{
    std::lock_guard<std::mutex> guard(g_CacheLock);
    ZERUZ_DELETE(g_Cache.exchange(nullptr), kMemDefault);
}

ZERUZ_STATIC_INITIALIZER(s_ApplicationInfoCache, CreateCache, DestroyCache, 0, nullptr);

// Empty doubles as "not fetched yet", so an empty value is not remembered and is looked up again
// on the next call.
core::string Cached(core::string& cache, const std::string& value)
{
    if (cache.empty())
        cache = EngineStringFromNSString(&value);
    return core::string(cache);
}

// Maps each byte to the code point of the same number, so arbitrary binary becomes well-formed
// UTF-8 while ASCII tags stay searchable. Byte 0xE9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and 0xE9 &
// 0x3F is 0x29.
std::string LatinToUTF8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
    {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
}

ApplicationInfoCache& GetApplicationInfoCache()
{
    if (ApplicationInfoCache* cache = g_Cache.load(std::memory_order_acquire))
        return *cache;
    CreateCache(nullptr);
    return *g_Cache.load(std::memory_order_acquire);
}

core::string ApplicationInfoCache::GetBundleIdentifier()
{
    // Arguments are evaluated before Cached runs, so testing for empty first is what spares the
    // bundle lookup once the value is held.
    return m_BundleIdentifier.empty() ? Cached(m_BundleIdentifier, foundation::BundleIdentifier()) : core::string(m_BundleIdentifier);
}

core::string ApplicationInfoCache::GetBundleVersion()
{
    return m_BundleVersion.empty() ? Cached(m_BundleVersion, foundation::InfoDictionaryString("CFBundleVersion")) : core::string(m_BundleVersion);
}

core::string ApplicationInfoCache::GetShortVersion()
{
    if (!m_ShortVersion.empty())
        return core::string(m_ShortVersion);
    std::string value = foundation::InfoDictionaryString("CFBundleShortVersionString");
    // The fallback depends on the key being absent, not on its text being empty: a key that is
    // present but empty does not fall back.
    if (foundation::InfoDictionaryValue("CFBundleShortVersionString") == nullptr)
        value = foundation::InfoDictionaryString("CFBundleVersion");
    return Cached(m_ShortVersion, value);
}

core::string ApplicationInfoCache::GetInstallerName()
{
    if (!m_InstallerName.empty())
        return core::string(m_InstallerName);
    return Cached(m_InstallerName, GetInstallMode() == kInstallModeStore ? "Apple Store" : "");
}

uint32_t ApplicationInfoCache::GetInstallMode()
{
    // The profile is read and parsed once; threads arriving meanwhile wait for that result. A
    // missing profile is passed on as null.
    std::call_once(m_InstallModeOnce, [this] {
        std::optional<foundation::Value> profile = GetProvisioningProfile();
        m_InstallMode.store(InstallModeFromProfile(profile ? &*profile : nullptr), std::memory_order_release);
    });
    return m_InstallMode.load(std::memory_order_acquire);
}

// The order of tests decides: ProvisionsAllDevices wins over a device list. A profile listing two
// devices is a developer build when get-task-allow is true, and ad hoc when it is false or
// missing. No profile, or an empty device list, counts as a store install.
uint32_t InstallModeFromProfile(const foundation::Value* profile)
{
    if (profile == nullptr || !profile->IsDictionary())
        return kInstallModeStore;
    const foundation::Value* all = profile->Find("ProvisionsAllDevices");
    if (all != nullptr && all->BoolValue())
        return kInstallModeEnterprise;
    const foundation::Value* devices = profile->Find("ProvisionedDevices");
    if (devices != nullptr && devices->IsArray() && !devices->ArrayValue().empty())
    {
        const foundation::Value* entitlements = profile->Find("Entitlements");
        const foundation::Value* taskAllow = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
        return taskAllow != nullptr && taskAllow->BoolValue() ? kInstallModeDeveloperBuild : kInstallModeAdhoc;
    }
    return kInstallModeStore;
}

std::optional<foundation::Value> ProvisioningProfileFromBytes(const std::string& bytes)
{
    std::string text = LatinToUTF8(bytes);
    size_t begin = text.find("<plist");
    if (begin == std::string::npos)
        return std::nullopt;
    size_t end = text.find("</plist>", begin);
    if (end == std::string::npos || end == begin)
        return std::nullopt;
    // The substring stops before the closing tag, so the tag is added back. With begin 60 and end
    // 900, 840 characters are taken and the 8 of the tag appended.
    std::string plist = text.substr(begin, end - begin) + "</plist>";
    foundation::Value value;
    std::string error;
    if (!foundation::ParsePropertyList(plist, value, error) || !value.IsDictionary())
        return std::nullopt;
    return value;
}

std::optional<foundation::Value> GetProvisioningProfile()
{
    std::string path = foundation::PathForResource("embedded", "mobileprovision");
    std::string bytes;
    if (path.empty() || !foundation::ReadWholeFile(path, bytes))
        return std::nullopt;
    return ProvisioningProfileFromBytes(bytes);
}

core::string GetExecutablePath()
{
    std::string path = foundation::ExecutablePath();
    return EngineStringFromNSString(&path);
}

std::vector<core::string> GetLoadedImageNames()
{
    std::vector<std::string> paths;
    // The callback must be a plain function pointer, so the lambda captures nothing and gets the
    // vector through arg. Unnamed entries, as the main program can be, are skipped; returning 0
    // keeps the iteration going.
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* arg) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0)
                static_cast<std::vector<std::string>*>(arg)->push_back(info->dlpi_name);
            return 0;
        },
        &paths);
    std::string executable = foundation::ExecutablePath();
    std::vector<core::string> names;
    for (const std::string& p : paths)
        if (p != executable)
            names.push_back(EngineStringFromNSString(&p));
    return names;
}

bool IsARKitLoaded()
{
    // The search is case-sensitive and covers the whole path. The list is rebuilt on each call, so
    // a library loaded later is noticed.
    for (const core::string& name : GetLoadedImageNames())
        if (std::strstr(name.c_str(), "ARKit") != nullptr)
            return true;
    return false;
}

core::string GetClipboardText()
{
    std::string text;
    // A failed read returns a string made from the memory label alone, so callers get no separate
    // sign of failure.
    if (!foundation::PasteboardGetText(text))
        return core::string(kMemString);
    return EngineStringFromNSString(&text);
}

void SetClipboardText(const core::string& text)
{
    foundation::PasteboardSetText(NSStringFromEngineString(text));
}
