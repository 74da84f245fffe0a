#include "Classes/Services/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Classes/Services/DeviceInfo.h"

namespace
{
std::mutex g_FontLock;  // fontconfig's configuration is not shared across threads here
FcConfig* g_Config = nullptr;

FcConfig* Config()
{
    if (g_Config == nullptr)
        g_Config = FcInitLoadConfigAndFonts();
    return g_Config;
}

core::string StringOf(FcPattern* p, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || value == nullptr)
        return core::string();
    return core::string(reinterpret_cast<const char*>(value));
}

SystemFontInfo InfoOf(FcPattern* p)
{
    SystemFontInfo info;
    info.name = StringOf(p, FC_POSTSCRIPT_NAME);
    info.family = StringOf(p, FC_FAMILY);
    info.style = StringOf(p, FC_STYLE);
    core::string path = StringOf(p, FC_FILE);
    if (path.size() < 256)
        info.path = path;
    int weight = 0, slant = 0;
    if (FcPatternGetInteger(p, FC_WEIGHT, 0, &weight) == FcResultMatch)
        info.bold = weight >= FC_WEIGHT_BOLD;
    if (FcPatternGetInteger(p, FC_SLANT, 0, &slant) == FcResultMatch)
        info.italic = slant != FC_SLANT_ROMAN;
    return info;
}

bool SystemVersionAtLeast13()
{
    const char* version = GetSystemVersion();
    return version != nullptr && std::atof(version) >= 13.0;
}

// Best face of a family, or null.  When the family is binding, only a face of
// that family counts, or of a family the configuration binds as strongly as
// the asked one (its metric-compatible same-face replacements, so a family
// that is not installed is answered by its configured stand-in); weakly
// bound families are the generic defaults and do not count.
FcPattern* Match(const char* family, bool bold, bool italic, bool familyMandatory)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::vector<std::string> accepted;
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            accepted.emplace_back(reinterpret_cast<const char*>(value.u.s));
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(Config(), pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return nullptr;
    if (familyMandatory)
    {
        bool same = false;
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            for (const std::string& a : accepted)
                same = same || ::strcasecmp(reinterpret_cast<const char*>(name), a.c_str()) == 0;
        if (!same)
        {
            FcPatternDestroy(match);
            return nullptr;
        }
    }
    return match;
}

SystemFontInfo UIFontLocked()
{
    // The user-interface font is the configuration's default sans face.
    FcPattern* match = Match("sans-serif", false, false, false);
    if (match == nullptr)
        return SystemFontInfo();
    SystemFontInfo info = InfoOf(match);
    FcPatternDestroy(match);
    info.name = "System Font";
    info.family = "System Font";
    return info;
}
}

SystemFontInfo GetSystemUIFontInfo()
{
    std::lock_guard<std::mutex> guard(g_FontLock);
    return UIFontLocked();
}

SystemFontInfo FindSystemFont(const core::string& family, bool bold, bool italic)
{
    if (SystemVersionAtLeast13() && (family == "SFUI-Regular" || family == "System Font"))
        return GetSystemUIFontInfo();
    std::lock_guard<std::mutex> guard(g_FontLock);
    if (family.empty())
        return SystemFontInfo();
    FcPattern* match = Match(family.c_str(), bold, italic, true);
    if (match == nullptr)
        return SystemFontInfo();
    SystemFontInfo info = InfoOf(match);
    FcPatternDestroy(match);
    return info;
}

std::vector<SystemFontInfo> EnumerateSystemFonts()
{
    std::vector<SystemFontInfo> fonts;
    {
        std::lock_guard<std::mutex> guard(g_FontLock);
        FcPattern* all = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_FILE, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* set = FcFontList(Config(), all, objects);
        if (set != nullptr)
        {
            // Families in order, then each family's faces in order.
            std::vector<SystemFontInfo> listed;
            for (int i = 0; i < set->nfont; ++i)
                listed.push_back(InfoOf(set->fonts[i]));
            std::stable_sort(listed.begin(), listed.end(), [](const SystemFontInfo& a, const SystemFontInfo& b) {
                int c = std::strcmp(a.family.c_str(), b.family.c_str());
                return c != 0 ? c < 0 : std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
            });
            for (SystemFontInfo& f : listed)
                if (!f.name.empty())
                    fonts.push_back(std::move(f));
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(all);
    }
    if (SystemVersionAtLeast13())
        fonts.push_back(GetSystemUIFontInfo());
    return fonts;
}

void ResetSystemFontConfiguration()
{
    std::lock_guard<std::mutex> guard(g_FontLock);
    if (g_Config != nullptr)
        FcConfigDestroy(g_Config);
    g_Config = nullptr;
}

void ReleaseSystemFonts()
{
    ResetSystemFontConfiguration();
    FcFini();
}
