/*
 * Turns the quality settings' description lines into writes on a QualitySettings record, one line
 * per call of ApplyQualityField. The caller keeps the selected index between calls: a level line
 * sets it, the levelfield lines after it write to that level, and nolevels puts it back to -1.
 * Field names are looked up in a table of member pointers, and the pointer's type decides how the
 * value's text is parsed. Order therefore matters: a levelfield line needs a level line before it.
 */
#include "tools/databuilder/QualityFields.h"

#include <cstdlib>
#include <variant>

#include "Runtime/Graphics/QualitySettings.h"

namespace
{
using QualityFieldPointer = std::variant<int QualitySetting::*, float QualitySetting::*, bool QualitySetting::*>;

// Pairs the name used in a description with the member it sets. The variant carries the member's
// type, so a new int, float or bool field needs only a table row, while another type needs a new
// alternative and a branch in ApplyQualityField.
struct QualityFieldName
{
    const char* name;
    QualityFieldPointer field;
};

const QualityFieldName kQualityFieldNames[] = {
    {"pixelLightCount", &QualitySetting::pixelLightCount},
    {"shadows", &QualitySetting::shadows},
    {"shadowResolution", &QualitySetting::shadowResolution},
    {"shadowProjection", &QualitySetting::shadowProjection},
    {"shadowCascades", &QualitySetting::shadowCascades},
    {"shadowDistance", &QualitySetting::shadowDistance},
    {"shadowNearPlaneOffset", &QualitySetting::shadowNearPlaneOffset},
    {"shadowCascade2Split", &QualitySetting::shadowCascade2Split},
    {"shadowmaskMode", &QualitySetting::shadowmaskMode},
    {"blendWeights", &QualitySetting::blendWeights},
    {"textureQuality", &QualitySetting::textureQuality},
    {"anisotropicTextures", &QualitySetting::anisotropicTextures},
    {"antiAliasing", &QualitySetting::antiAliasing},
    {"vSyncCount", &QualitySetting::vSyncCount},
    {"softParticles", &QualitySetting::softParticles},
    {"softVegetation", &QualitySetting::softVegetation},
    {"realtimeReflectionProbes", &QualitySetting::realtimeReflectionProbes},
    {"billboardsFaceCameraPosition", &QualitySetting::billboardsFaceCameraPosition},
    {"lodBias", &QualitySetting::lodBias},
    {"maximumLODLevel", &QualitySetting::maximumLODLevel},
    {"particleRaycastBudget", &QualitySetting::particleRaycastBudget},
    {"streamingMipmapsActive", &QualitySetting::streamingMipmapsActive},
    {"streamingMipmapsAddAllCameras", &QualitySetting::streamingMipmapsAddAllCameras},
    {"streamingMipmapsMemoryBudget", &QualitySetting::streamingMipmapsMemoryBudget},
    {"streamingMipmapsRenderersPerFrame", &QualitySetting::streamingMipmapsRenderersPerFrame},
    {"streamingMipmapsMaxLevelReduction", &QualitySetting::streamingMipmapsMaxLevelReduction},
    {"streamingMipmapsMaxFileIORequests", &QualitySetting::streamingMipmapsMaxFileIORequests},
    {"asyncUploadTimeSlice", &QualitySetting::asyncUploadTimeSlice},
    {"asyncUploadBufferSize", &QualitySetting::asyncUploadBufferSize},
    {"asyncUploadPersistentBuffer", &QualitySetting::asyncUploadPersistentBuffer},
    {"resolutionScalingFixedDPIFactor", &QualitySetting::resolutionScalingFixedDPIFactor},
};

// Takes the whole text as a decimal int and leaves out untouched on failure. Empty text stops at
// its start and "4x" stops at the x, so both fail. strtoll clamps a number too large for it to the
// end of the long long range, which the int bounds then refuse, as they do "3000000000".
bool ParseQualityInt(const std::string& text, int& out)
{
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = int(v);
    return true;
}

// As with integers, the number must fill the whole text: "1.5" passes, "1.5f" and empty text do
// not.
bool ParseQualityFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// Puts a name back together with single blanks: the values "Very" and "High" give "Very High".
std::string JoinQualityName(const std::vector<std::string>& values)
{
    std::string s;
    for (size_t i = 0; i < values.size(); ++i)
        s += (i ? " " : "") + values[i];
    return s;
}
}

bool ApplyQualityField(QualitySettings& settings, int& selected, const std::string& key, const std::vector<std::string>& values,
    std::string& error)
{
    int n = 0;
    if (key == "nolevels" && values.empty())
    {
        // The selection has to go with the list, or a later levelfield would carry an index into
        // levels that no longer exist.
        settings.m_QualitySettings.clear();
        selected = -1;
        return true;
    }
    // The index is stored without a look at the level list, so this line may come before the
    // levels it counts.
    if (key == "current" && values.size() == 1 && ParseQualityInt(values[0], n))
        return settings.m_CurrentQuality = n, true;
    if (key == "strippedlod" && values.size() == 1 && ParseQualityInt(values[0], n))
        return settings.m_StrippedMaximumLODLevel = n, true;
    if (key == "level" && !values.empty())
    {
        const std::string name = JoinQualityName(values);
        // With equal names the first level in the list wins. A name already present is selected
        // again and keeps the fields set so far.
        for (size_t i = 0; i < settings.m_QualitySettings.size(); ++i)
            if (name == settings.m_QualitySettings[i].name.c_str())
                return selected = int(i), true;
        QualitySetting level;
        level.name = name.c_str();
        settings.m_QualitySettings.push_back(level);
        // An index, unlike a pointer to the record, stays valid when a later push_back moves the
        // levels.
        selected = int(settings.m_QualitySettings.size()) - 1;
        return true;
    }
    if (key == "levelfield" && values.size() == 2)
    {
        if (selected < 0 || selected >= int(settings.m_QualitySettings.size()))
            return error = "'levelfield' before any 'level'", false;
        QualitySetting& level = settings.m_QualitySettings[size_t(selected)];
        for (const QualityFieldName& f : kQualityFieldNames)
        {
            if (values[0] != f.name)
                continue;
            // get_if gives null unless the row holds this kind of pointer, so one of the three
            // branches fits each row. The comma expression stores the message and yields false,
            // and it runs only when the parse failed.
            if (auto* i = std::get_if<int QualitySetting::*>(&f.field))
                return ParseQualityInt(values[1], level.*(*i)) || (error = "'" + values[1] + "' is no integer", false);
            if (auto* x = std::get_if<float QualitySetting::*>(&f.field))
                return ParseQualityFloat(values[1], level.*(*x)) || (error = "'" + values[1] + "' is no number", false);
            if (auto* b = std::get_if<bool QualitySetting::*>(&f.field); b != nullptr && (values[1] == "0" || values[1] == "1"))
                return level.*(*b) = values[1] == "1", true;
            // Reached only for a bool field whose value is neither "0" nor "1"; words such as
            // "true" end here too.
            return error = "'" + values[1] + "' is no 0 or 1", false;
        }
        return error = "no quality level field '" + values[0] + "'", false;
    }
    return false;
}
