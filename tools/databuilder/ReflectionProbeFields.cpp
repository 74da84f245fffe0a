/*
 * Sets a reflection probe's fields from description lines, after checking that the generic Object
 * really is a ReflectionProbe. ApplyReflectionProbeField tries small tables of integer, bool and
 * float fields first, then the keys that need a setter, another width or several values. Values
 * are parsed into locals and stored only when the parse succeeded, so a refused line leaves the
 * probe as it was. Textures come separately, as objects whose instance ids are stored.
 */
#include "tools/databuilder/ReflectionProbeFields.h"

#include <cstdlib>

#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Graphics/Texture.h"

namespace
{
// Needs exactly count values, each a complete number. On failure the values before the bad one are
// already in out, so callers pass a scratch array and not the probe's own field.
bool ProbeFieldFloats(const std::vector<std::string>& values, float* out, size_t count)
{
    if (values.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(values[i].c_str(), &end);
        if (end == values[i].c_str() || *end != '\0')
            return false;
    }
    return true;
}

// Both bounds are inclusive. Text too long for a long long is clamped by strtoll to a value far
// outside the bounds used here, so it fails the range test without a look at errno.
bool ProbeFieldInt(const std::vector<std::string>& values, long long low, long long high, long long& out)
{
    if (values.size() != 1)
        return false;
    char* end = nullptr;
    out = std::strtoll(values[0].c_str(), &end, 10);
    return end != values[0].c_str() && *end == '\0' && out >= low && out <= high;
}
} // namespace

bool IsReflectionProbeObject(Object& object) { return dynamic_cast<ReflectionProbe*>(&object) != nullptr; }

// enabled 0/1, type 0/1, mode 0-2, refreshmode 0-2, timeslicing 0-2,
// resolution N, importance N, boxsize/boxoffset X Y Z, near, far,
// shadowdistance, intensity, blenddistance, cullingmask BITS, clearflags N,
// background R G B A, hdr/boxprojection/occlusion 0/1.
bool ApplyReflectionProbeField(Object& object, const std::string& key, const std::vector<std::string>& values)
{
    ReflectionProbe* p = dynamic_cast<ReflectionProbe*>(&object);
    if (p == nullptr)
        return false;
    float f[4] = {};
    long long n = 0;
    // The rows point into this one probe, so the tables are built anew on each call and can't be
    // static.
    struct IntField { const char* key; int32_t* field; long long low, high; } ints[] = {
        {"type", &p->m_Type, 0, 1}, {"mode", &p->m_Mode, 0, 2}, {"refreshmode", &p->m_RefreshMode, 0, 2},
        {"timeslicing", &p->m_TimeSlicingMode, 0, 2}, {"resolution", &p->m_Resolution, 1, 4096}};
    // A matching key returns at once, whether or not its value was good. The && keeps the store
    // from running after a failed parse: "resolution 0" returns false and m_Resolution keeps its
    // value.
    for (const IntField& i : ints)
        if (key == i.key)
            return ProbeFieldInt(values, i.low, i.high, n) && (*i.field = static_cast<int32_t>(n), true);
    struct BoolField { const char* key; bool* field; } bools[] = {
        {"hdr", &p->m_HDR}, {"boxprojection", &p->m_BoxProjection}, {"occlusion", &p->m_UseOcclusionCulling}};
    for (const BoolField& b : bools)
        if (key == b.key)
            return ProbeFieldInt(values, 0, 1, n) && (*b.field = n == 1, true);
    struct FloatField { const char* key; float* field; } floats[] = {
        {"near", &p->m_NearClip}, {"far", &p->m_FarClip}, {"shadowdistance", &p->m_ShadowDistance},
        {"intensity", &p->m_IntensityMultiplier}, {"blenddistance", &p->m_BlendDistance}};
    for (const FloatField& ff : floats)
        if (key == ff.key)
            return ProbeFieldFloats(values, f, 1) && (*ff.field = f[0], true);
    if (key == "enabled")
        return ProbeFieldInt(values, 0, 1, n) && (p->SetEnabledFlagFromData(n == 1), true);
    // 32767 is the largest int16_t, so the cast can't change the number.
    if (key == "importance")
        return ProbeFieldInt(values, 0, 32767, n) && (p->m_Importance = static_cast<int16_t>(n), true);
    // The mask is read as an unsigned decimal number: 4294967295 sets all 32 bits, while -1 is
    // below the range and refused.
    if (key == "cullingmask")
        return ProbeFieldInt(values, 0, 0xFFFFFFFFll, n) && (p->m_CullingMask.m_Bits = static_cast<uint32_t>(n), true);
    if (key == "clearflags")
        return ProbeFieldInt(values, 1, 4, n) && (p->m_ClearFlags = static_cast<uint32_t>(n), true);
    if (key == "boxsize" || key == "boxoffset")
    {
        if (!ProbeFieldFloats(values, f, 3))
            return false;
        (key == "boxsize" ? p->m_BoxSize : p->m_BoxOffset) = {f[0], f[1], f[2]};
        return true;
    }
    if (key == "background")
        return ProbeFieldFloats(values, f, 4) && (p->m_BackGroundColor = {f[0], f[1], f[2], f[3]}, true);
    return false;
}

bool SetReflectionProbeTexture(Object& probe, const std::string& key, Object& texture)
{
    // Both objects are checked before anything is written: the first must be a probe, the second
    // some kind of Texture.
    ReflectionProbe* p = dynamic_cast<ReflectionProbe*>(&probe);
    if (p == nullptr || dynamic_cast<Texture*>(&texture) == nullptr)
        return false;
    if (key == "baked")
        return p->m_BakedTexture.m_InstanceID = texture.GetInstanceID(), true;
    if (key == "custom")
        return p->m_CustomBakedTexture.m_InstanceID = texture.GetInstanceID(), true;
    return false;
}

void RegisterReflectionProbeFieldClasses() { RegisterReflectionProbeClass(); }
