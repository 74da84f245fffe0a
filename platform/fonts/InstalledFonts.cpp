/*
 * Answers font queries through fontconfig and converts its patterns into InstalledFontRecord
 * values. Both queries share one configuration, loaded on first use and kept until
 * ReleaseInstalledFonts, and both turn patterns into records through FillInstalledFontRecord. The
 * shared pointer has no lock, so calls must not overlap.
 */
#include "platform/fonts/InstalledFonts.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fontconfig/fontconfig.h>

namespace
{
FcConfig* s_InstalledFontsConfig = nullptr;

// A failed load leaves the pointer null, so the next query tries again; callers have to handle
// null.
FcConfig* InstalledFontsConfig()
{
    // One configuration until released; fontconfig keeps its own caches.
    if (s_InstalledFontsConfig == nullptr)
        s_InstalledFontsConfig = FcInitLoadConfigAndFonts();
    return s_InstalledFontsConfig;
}

// Fails only when the pattern has no family; a missing file just leaves hasPath false. The strings
// belong to the pattern, so they are copied before the caller destroys it.
bool FillInstalledFontRecord(FcPattern* pattern, InstalledFontRecord& record)
{
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr)
        return false;
    record.family = reinterpret_cast<const char*>(family);
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
    {
        record.path = reinterpret_cast<const char*>(file);
        record.hasPath = !record.path.empty();
    }
    // These defaults remain when the pattern lacks the property, which makes such a face regular
    // and upright.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    // Weights from bold upwards count as bold, so a black face does and a semi-bold one does not.
    record.bold = weight >= FC_WEIGHT_BOLD;
    record.italic = slant != FC_SLANT_ROMAN;
    return true;
}
} // namespace

std::vector<InstalledFontRecord> GetInstalledFontRecords()
{
    std::vector<InstalledFontRecord> records;
    FcConfig* config = InstalledFontsConfig();
    if (config == nullptr)
        return records;
    // An empty pattern restricts nothing, so FcFontList returns every face; the object set names
    // the properties each result carries.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_WEIGHT, FC_SLANT, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(config, all, fields);
    if (set != nullptr)
    {
        for (int i = 0; i < set->nfont; ++i)
        {
            InstalledFontRecord record;
            if (FillInstalledFontRecord(set->fonts[i], record))
                records.push_back(std::move(record));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(fields);
    FcPatternDestroy(all);
    return records;
}

InstalledFontRecord FindInstalledFontRecord(const char* family, bool bold, bool italic)
{
    InstalledFontRecord record;
    FcConfig* config = InstalledFontsConfig();
    if (config == nullptr || family == nullptr)
        return record;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Substitution adds the configured aliases to the pattern's family list, so it must run before
    // that list is read and before matching.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    // The families bound as strongly as the asked one: itself and the
    // aliases the configuration treats as the same face (metric-compatible
    // replacements); weakly bound ones are the generic defaults.
    std::vector<std::string> accepted;
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            accepted.emplace_back(reinterpret_cast<const char*>(value.u.s));
    FcResult result = FcResultNoMatch;
    // FcFontMatch tends to return some face even for an unknown family, so its answer is checked
    // against the accepted names, ignoring case.
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr)
    {
        if (result != FcResultMatch || !FillInstalledFontRecord(match, record))
            record = InstalledFontRecord();
        bool known = false;
        for (const std::string& a : accepted)
            known = known || strcasecmp(a.c_str(), record.family.c_str()) == 0;
        // Any other answer is the system's default face, not this family.
        if (!known)
            record = InstalledFontRecord();
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return record;
}

void ReleaseInstalledFonts()
{
    // The configuration goes before FcFini tears down the library's own data. Clearing the pointer
    // makes the next query load a new one.
    if (s_InstalledFontsConfig != nullptr)
        FcConfigDestroy(s_InstalledFontsConfig);
    s_InstalledFontsConfig = nullptr;
    FcFini();
}
