/*
 * Holds the build's scene list and settings, and translates between scene names, build indices and
 * level file names. Transfer reads or writes the fields and checks the data's version while
 * reading; AwakeFromLoad then derives the level file names from the scene list, so
 * GetLevelFileName has results only after it. Scene lookups ignore ASCII case and accept a bare
 * name, a full path or a path without the "Assets/" folder and extension.
 */
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Strings/Common/Version.h"
#include "Runtime/Strings/Format.h"

RuntimeTypeRecord BuildSettings::s_TypeRecord;

namespace
{
bool EqualNoCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool SameNoCase(const std::string& a, const char* b)
{
    // The lengths are compared first, which keeps EqualNoCase within both strings.
    return a.size() == strlen(b) && EqualNoCase(a.c_str(), b, a.size());
}

// Whether path lies in the folder prefix (a whole folder matched).
bool StartsWithFolder(const std::string& path, const std::string& prefix)
{
    // A trailing slash is left out of both lengths. "Assets/" counts as 6, so "Assets/Main"
    // matches because a slash follows at index 6, while "AssetsOld/Main" does not.
    size_t n = prefix.size();
    const bool prefixEndsWithSlash = n > 0 && prefix[n - 1] == '/';
    if (prefixEndsWithSlash)
        --n;
    size_t m = path.size();
    if (m > 0 && path[m - 1] == '/')
        --m;
    if (m < n)
        return false;
    if (n == 0)
        return true;
    if (!EqualNoCase(path.c_str(), prefix.c_str(), n))
        return false;
    if (m > n)
        return path[n] == '/';
    // Path and folder are equally long here: "Assets" matches the prefix "Assets/" but not the
    // prefix "Assets".
    return prefixEndsWithSlash;
}

std::string WithoutExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // Only a dot behind the last slash starts an extension: "Assets/v1.2/Main" stays whole,
    // "Assets/Main.zeruz" loses its ending.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path.substr(0, dot);
    return path;
}
}

bool Hash128Less::operator()(const Hash128& a, const Hash128& b) const
{
    // Plain byte order, which gives sorted containers a consistent ordering of the hashes.
    return memcmp(a.bytes, b.bytes, 16) < 0;
}

BuildSettings::BuildSettings(MemLabelId label) : GlobalGameManager(label), m_Version("1.6.0") {}

void BuildSettings::CheckVersion()
{
    // Data from engines older than this player reads is refused.
    if (VersionLess(ParseVersion(m_Version.c_str()), ParseVersion("5.0.0a1")))
    {
        ErrorString("Incompatible build settings.");
        // Only logs and sets the flag; Transfer carries on with the remaining fields.
        m_Incompatible = true;
    }
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the data in a binary stream, so a field cannot be
    // moved without changing the format.
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Transfer(buildTags, "buildTags");
    transfer.Transfer(buildGUID, "buildGUID");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    // Realigns the stream after the run of seven flags, before the strings.
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    // Runs only on reading, once m_Version holds the loaded value.
    if (transfer.IsReading())
        CheckVersion();
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}
ZERUZ_IMPLEMENT_TRANSFER(BuildSettings)

void BuildSettings::AwakeFromLoad(int awakeMode)
{
    GlobalGameManager::AwakeFromLoad(awakeMode);
    // Rebuilt from the scene list on each load and not part of Transfer: the scene at index 3 gets
    // "level3".
    levelFileNames.resize(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
        levelFileNames[i] = Format("level%d", static_cast<int>(i));
}

int BuildSettings::GetBuildIndexForScene(const core::string& nameOrPath) const
{
    const std::string query(nameOrPath.c_str());
    // Without a slash the query is a bare name, compared with each scene's file name less its
    // extension: "main" finds "Assets/Scenes/Main.zeruz". If several scenes share a name, the
    // lowest index wins.
    if (query.find('/') == std::string::npos)
    {
        for (size_t i = 0; i < scenes.size(); ++i)
        {
            std::string name(scenes[i].c_str());
            const size_t slash = name.rfind('/');
            if (slash != std::string::npos)
                name = name.substr(slash + 1);
            if (SameNoCase(WithoutExtension(name), query.c_str()))
                return static_cast<int>(i);
        }
        return -1;
    }
    // Full paths are tried over the whole list first, so an exact match wins over a shortened
    // match at a lower index.
    for (size_t i = 0; i < scenes.size(); ++i)
        if (SameNoCase(std::string(scenes[i].c_str()), query.c_str()))
            return static_cast<int>(i);
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        std::string shortPath = WithoutExtension(std::string(scenes[i].c_str()));
        // "Assets/Scenes/Main.zeruz" is compared as "Scenes/Main".
        if (StartsWithFolder(shortPath, "Assets/"))
            shortPath = shortPath.substr(shortPath.find('/') + 1);
        if (SameNoCase(shortPath, query.c_str()))
            return static_cast<int>(i);
    }
    return -1;
}

core::string BuildSettings::GetLevelFileName(int buildIndex) const
{
    // The negative test comes first, since the cast would turn -1 into a huge index. An index out
    // of range gives an empty string.
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= levelFileNames.size())
        return core::string();
    return levelFileNames[buildIndex];
}

core::string CompleteScenePath(const core::string& nameOrPath)
{
    std::string path(nameOrPath.c_str());
    // Adds only what is missing: "Scenes/Main" becomes "Assets/Scenes/Main.zeruz", and a complete
    // path comes back unchanged.
    if (!StartsWithFolder(path, "Assets/"))
        path = "Assets/" + path;
    const char kSuffix[] = ".zeruz";
    const size_t n = sizeof(kSuffix) - 1;
    // The length test keeps the pointer to the last 6 characters from landing before the start of
    // a shorter path.
    if (path.size() < n || !EqualNoCase(path.c_str() + path.size() - n, kSuffix, n))
        path += kSuffix;
    return core::string(path.c_str());
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrFromContext(kBuildSettings));
}

BuildSettings& GetBuildSettings()
{
    // The manager must already exist when this is called.
    return *GetBuildSettingsPtr();
}

void RegisterBuildSettingsClass()
{
    RegisterObjectClass(&BuildSettings::s_TypeRecord, {"BuildSettings", "", 141, TypeOf<GlobalGameManager>(), false, false},
        &ProduceObjectOfClass<BuildSettings>, sizeof(BuildSettings), "Core");
}
