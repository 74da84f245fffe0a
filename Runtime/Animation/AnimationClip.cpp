#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Serialize/SafeBinaryReader.h"

RuntimeTypeRecord AnimationClip::s_TypeRecord;

namespace
{
constexpr float kClipRangeEmptyStart = std::numeric_limits<float>::infinity();

Object* CreateAnimationClipObject(MemLabelId label, ObjectCreationMode mode)
{
    (void)mode;
    void* memory = NewWithLabel(sizeof(AnimationClip), label, alignof(AnimationClip), __FILE__, __LINE__);
    return new (memory) AnimationClip(label);
}

void InitAnimationClipClass()
{
    RegisterSerializedFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterSerializedFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

uint32_t ClipAttributeHash(const core::string& text)
{
    return Crc32End(Crc32Feed(Crc32Begin(), text.c_str(), text.size()));
}

void WidenClipRange(std::pair<float, float>& range, float start, float stop)
{
    range.first = std::min(range.first, start);
    range.second = std::max(range.second, stop);
}

template<class Curve>
void WidenClipRangeByCurves(std::pair<float, float>& range, const std::vector<Curve>& curves)
{
    for (const Curve& c : curves)
        if (c.curve.GetKeyCount() != 0)
            WidenClipRange(range, c.curve.GetKey(0).time, c.curve.GetKey(c.curve.GetKeyCount() - 1).time);
}
}  // namespace

void RegisterAnimationClipClass()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterMotionClass();
    RegisterObjectClass(&AnimationClip::s_TypeRecord, {"AnimationClip", "", 74, TypeOf<Motion>(), false, false}, &CreateAnimationClipObject,
        sizeof(AnimationClip), "Animation", &InitAnimationClipClass);
}

AnimationClip::AnimationClip(MemLabelId label)
    : Motion(label), m_Allocator(4096, label), m_CachedRange(kClipRangeEmptyStart, -kClipRangeEmptyStart)
{
}

AnimationClip::~AnimationClip() = default;

void AnimationClip::CleanupBeforeDestroy()
{
    NotifyUsers(kOnDidDeleteMotion);
    Motion::CleanupBeforeDestroy();
}

void AnimationClip::AwakeFromLoad(int awakeMode)
{
    Motion::AwakeFromLoad(awakeMode);
    NotifyUsers(kOnDidModifyMotion);
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
}

void AnimationClip::SetName(const char* name)
{
    const bool changed = core::string(GetName()) != name;
    Motion::SetName(name);
    if (changed)
        NotifyUsers(kOnDidModifyMotion);
}

void AnimationClip::ClearRuntimeClip()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_Allocator.Reset();
    m_ClipBindingConstant.genericBindings.clear();
    m_ClipBindingConstant.pptrCurveMapping.clear();
}

void AnimationClip::CurvesChanged(bool clearRuntime)
{
    if (clearRuntime)
        ClearRuntimeClip();
    NotifyUsers(kOnDidModifyMotion);
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    CurvesChanged(true);
}

void AnimationClip::AddRotationCurve(const AnimationCurveQuat& curve, const core::string& path)
{
    m_RotationCurves.push_back(QuaternionCurve{curve, path});
    CurvesChanged(false);
}

void AnimationClip::AddEulerCurve(const AnimationCurveVec3& curve, const core::string& path)
{
    m_EulerCurves.push_back(Vector3Curve{curve, path});
    CurvesChanged(false);
}

void AnimationClip::AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path)
{
    m_PositionCurves.push_back(Vector3Curve{curve, path});
    CurvesChanged(false);
}

void AnimationClip::AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path)
{
    m_ScaleCurves.push_back(Vector3Curve{curve, path});
    CurvesChanged(false);
}

void AnimationClip::AddFloatCurve(const AnimationCurve& curve, const core::string& path, const RuntimeTypeRecord* type, const core::string& attribute)
{
    FloatCurve added;
    added.curve = curve;
    added.path = path;
    added.classID = type;
    added.attribute = attribute;
    m_FloatCurves.push_back(added);
    CurvesChanged(false);
}

void AnimationClip::AddPPtrCurve(const PPtrCurve& curve)
{
    m_PPtrCurves.push_back(curve);
    CurvesChanged(false);
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    auto at = std::upper_bound(m_Events.begin(), m_Events.end(), event.time,
        [](float t, const AnimationEvent& e) { return t < e.time; });
    m_Events.insert(at, event);
    NotifyUsers(kOnDidChangeMotionEvents);
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange.first <= m_CachedRange.second)
        return m_CachedRange;
    std::pair<float, float> range(kClipRangeEmptyStart, -kClipRangeEmptyStart);
    if (!m_Legacy && m_MuscleClip != nullptr)
        range = {m_MuscleClip->m_StartTime, m_MuscleClip->m_StopTime};
    WidenClipRangeByCurves(range, m_RotationCurves);
    WidenClipRangeByCurves(range, m_EulerCurves);
    WidenClipRangeByCurves(range, m_PositionCurves);
    WidenClipRangeByCurves(range, m_ScaleCurves);
    WidenClipRangeByCurves(range, m_FloatCurves);
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
            WidenClipRange(range, c.curve.front().time, c.curve.back().time + 1.0f / m_SampleRate);
    for (const AnimationEvent& e : m_Events)
        if (std::isfinite(e.time))
            WidenClipRange(range, e.time, e.time);
    if (!(range.first <= range.second))
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

float AnimationClip::GetLength() const
{
    if (m_MuscleClip == nullptr || m_MuscleClipSize == 0)
        return 0.0f;
    return m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime;
}

void AnimationClip::FireEvents(const AnimationClipEventRange& range, EventFunction fire, void* user) const
{
    const float a = range.currentTime;
    const float b = range.previousTime;
    if (a == b || m_Events.empty())
        return;
    const float length = GetLength();
    int passes = 1;
    if (a >= length && IsLooping() && length != 0.0f)
        passes = int(std::floor(a / length)) + 1;
    // Stored times are untrusted: a huge range must not spin for ever.
    passes = std::min(passes, 1 << 16);
    if (a > b && !range.backwards)
    {
        for (int i = 0; i < passes; ++i)
        {
            for (const AnimationEvent& e : m_Events)
            {
                const float t = length * float(i) + e.time;
                if (e.time == 0.0f && i == passes - 1 && passes >= 2 && !range.keepEventAtZeroInLastPass)
                    continue;
                if (t > a)
                    break;
                if (b < t)
                    fire(e, user);
            }
        }
    }
    else if (a < b)
    {
        for (int i = 0; i < passes; ++i)
        {
            for (size_t k = m_Events.size(); k-- > 0;)
            {
                const AnimationEvent& e = m_Events[k];
                const float t = e.time - length * float(i);
                if (t < b && a <= t)
                    fire(e, user);
                if (t <= a)
                    break;
            }
        }
    }
}

void AnimationClip::BuildRuntimeClip()
{
    ClearRuntimeClip();
    if (m_Legacy)
        return;
    ClipBuildRecord record;
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
    const std::pair<float, float> range = GetRange();
    record.startTime = range.first;
    record.stopTime = range.second;
    record.hasEvents = !m_Events.empty();
    record.sampleRate = m_SampleRate;
    m_HasGenericRootTransform = false;
    m_HasMotionFloatCurves = false;

    for (const FloatCurve& c : m_FloatCurves)
    {
        if (c.classID == nullptr || c.classID->persistentTypeID != kClipBuildAnimatorTypeID)
            continue;
        const int32_t index = FindMuscleIndexByHash(ClipAttributeHash(c.attribute));
        if (index >= 0 && index < 7)
        {
            m_HasMotionFloatCurves = true;
            break;
        }
    }
    // Every group stays open: the size and spacing rules choose per curve.
    const bool forceStream = false;
    for (const Vector3Curve& c : m_PositionCurves)
    {
        ::AddPositionCurve(record, c, forceStream);
        m_HasGenericRootTransform |= c.path.empty();
    }
    for (const QuaternionCurve& c : m_RotationCurves)
    {
        ::AddRotationCurve(record, c, forceStream);
        m_HasGenericRootTransform |= c.path.empty();
    }
    for (const Vector3Curve& c : m_EulerCurves)
    {
        ::AddEulerCurve(record, c, kRotationOrderZXY, forceStream);
        m_HasGenericRootTransform |= c.path.empty();
    }
    for (const Vector3Curve& c : m_ScaleCurves)
        ::AddScaleCurve(record, c, forceStream);
    for (const FloatCurve& c : m_FloatCurves)
    {
        if (c.classID == nullptr)
        {
            const core::string where = c.path.empty() ? core::string() : core::string(" (") + c.path + ")";
            DebugStringToFileFormat(__FILE__, __LINE__, kError, "Can't use curve '%s'%s in clip '%s', because curve type is invalid.",
                c.attribute.c_str(), where.c_str(), GetName());
            continue;
        }
        GenericBinding binding;
        binding.path = HashClipBindingPath(c.path);
        binding.attribute = ClipAttributeHash(c.attribute);
        binding.typeID = c.classID->persistentTypeID;
        binding.script = c.script;
        if (binding.typeID == kClipBuildAnimatorTypeID)
            binding.customType = kClipBuildAnimatorCurveCustomType;
        ::AddFloatCurve(record, c.curve, binding, forceStream);
    }
    for (const PPtrCurve& c : m_PPtrCurves)
    {
        if (c.classID == nullptr)
        {
            const core::string where = c.path.empty() ? core::string() : core::string("(") + c.path + ")";
            DebugStringToFileFormat(__FILE__, __LINE__, kError, "Can't use curve '%s' %s in clip '%s', because curve type is invalid.",
                c.attribute.c_str(), where.c_str(), GetName());
            continue;
        }
        GenericBinding binding;
        binding.path = HashClipBindingPath(c.path);
        binding.attribute = ClipAttributeHash(c.attribute);
        binding.typeID = c.classID->persistentTypeID;
        binding.script = c.script;
        binding.isPPtrCurve = 1;
        ::AddPPtrCurve(record, c, binding);
    }

    m_MuscleClip = new (m_Allocator.Allocate(sizeof(kinema::ClipMuscleConstant), 16)) kinema::ClipMuscleConstant();
    if (CountClipBuildValues(record))
    {
        AssembleClipMuscleConstant(record, *m_MuscleClip, m_Allocator, m_ClipBindingConstant);
        m_MuscleClip->m_StartTime = m_Settings.startTime;
        m_MuscleClip->m_StopTime = m_Settings.stopTime;
        m_MuscleClip->m_OrientationOffsetY = m_Settings.orientationOffsetY;
        m_MuscleClip->m_Level = m_Settings.level;
        m_MuscleClip->m_CycleOffset = m_Settings.cycleOffset;
        m_MuscleClip->m_Mirror = m_Settings.mirror;
        m_MuscleClip->m_LoopTime = m_Settings.loopTime;
        m_MuscleClip->m_LoopBlend = m_Settings.loopBlend;
        m_MuscleClip->m_LoopBlendOrientation = m_Settings.loopBlendOrientation;
        m_MuscleClip->m_LoopBlendPositionY = m_Settings.loopBlendPositionY;
        m_MuscleClip->m_LoopBlendPositionXZ = m_Settings.loopBlendPositionXZ;
        m_MuscleClip->m_KeepOriginalOrientation = m_Settings.keepOriginalOrientation;
        m_MuscleClip->m_KeepOriginalPositionY = m_Settings.keepOriginalPositionY;
        m_MuscleClip->m_KeepOriginalPositionXZ = m_Settings.keepOriginalPositionXZ;
        m_MuscleClip->m_HeightFromFeet = m_Settings.heightFromFeet;
        m_MuscleClipSize = uint32_t(kinema::WriteClipMuscleConstantBlob(*m_MuscleClip).size());
    }
    else
    {
        kinema::ResetClipMuscleConstant(*m_MuscleClip, m_Allocator);
        m_MuscleClipSize = 0;
    }
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
}
