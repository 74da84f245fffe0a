/*
 * Keeps a clip's editable curves and events, and builds from them the compact constant that
 * playback samples. The constant lives in the clip's own arena allocator, next to a binding table
 * that says what each sampled value drives. Editing methods change the lists, drop the cached time
 * range and tell the clip's users; the constant takes in new curves only when BuildRuntimeClip
 * runs. A build widens the time range over curves and events, turns weighted curves into plain
 * ones, collects all of it in a record, assembles the constant and then derives speeds and the
 * additive reference pose. Transfer stores curves and constant side by side and cleans the curves
 * it reads.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <new>

#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Animation/kinema/cliprootmotion.h"
#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/Animation/kinema/clipmuscletransfer.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Strings/Format.h"

RuntimeTypeRecord AnimationClip::s_TypeRecord;

namespace
{
// Used as start with its negative as stop, this makes a range whose start lies above its stop,
// which marks it as empty. The first widening replaces both ends: min(inf, 0.5) is 0.5 and
// max(-inf, 2) is 2.
constexpr float kClipRangeEmptyStart = std::numeric_limits<float>::infinity();

Object* CreateAnimationClipObject(MemLabelId label, ObjectCreationMode mode)
{
    (void)mode;
    void* memory = NewWithLabel(sizeof(AnimationClip), label, alignof(AnimationClip), __FILE__, __LINE__);
    return new (memory) AnimationClip(label);
}

template<class T>
T EvaluateClipCurveForBaking(const AnimationCurveTpl<T>& curve, float time)
{
    return curve.EvaluateWithoutCache(time);
}

// Weighted segments are sampled into plain keys at the clip's rate for the
// builders, which only know plain segments.  The copies live in the list
// given, through the whole build.
template<class Record, class List>
const Record& PlainClipCurve(const Record& source, List& copies, float sampleRate)
{
    if (!IsWeightedCurve(source.curve))
        return source;
    // The copy brings path and binding fields along; only its keys are then replaced. The
    // reference returned points into the list, so the list must be of a kind that does not move
    // its elements when it grows, as a deque is.
    copies.push_back(source);
    BakeWeightedCurveSegments(source.curve, copies.back().curve, sampleRate);
    return copies.back();
}

// Key values (keys times components) the weighted curves of a list bake into.
template<class Curve>
uint64_t ClipBakedKeyValues(const std::vector<Curve>& curves, uint64_t components, float sampleRate)
{
    uint64_t values = 0;
    // The component count is what turns keys into values: 100 baked rotation keys with 4
    // components count as 400.
    for (const Curve& c : curves)
        values += CountBakedWeightedKeys(c.curve, sampleRate) * components;
    return values;
}

// Baking turns stored seconds into keys: two stored keys hours apart would
// become millions.  A clip whose weighted curves bake into more values than
// this is refused whole (about 24 minutes of weighted position at 60 frames
// a second); plain keys are bounded by the bytes that store them.
constexpr uint64_t kMaxClipBakedKeyValues = 1u << 18;

void InitAnimationClipClass()
{
    // Baking weighted segments samples curves through the engine's evaluation.
    SetCurveEvaluator(&EvaluateClipCurveForBaking<float>);
    SetCurveEvaluator(&EvaluateClipCurveForBaking<Vector3f>);
    SetCurveEvaluator(&EvaluateClipCurveForBaking<Quaternionf>);
    // Data stored under the first field name is read into the field that now carries the second
    // one.
    RegisterSerializedFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterSerializedFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

// Attributes are looked up by the CRC-32 of their exact bytes, so a difference in case or spacing
// gives another hash and finds no muscle.
uint32_t ClipAttributeHash(const core::string& text)
{
    return Crc32End(Crc32Feed(Crc32Begin(), text.c_str(), text.size()));
}

void WidenClipRange(std::pair<float, float>& range, float start, float stop)
{
    range.first = std::min(range.first, start);
    range.second = std::max(range.second, stop);
}

// Only the first and last key are looked at, so the keys must be in time order. A curve without
// keys has no times and leaves the range as it is.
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
    // Remembers that registration was done, so that later calls return early. Motion has to be
    // registered before this class because it is named as the base type below.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterMotionClass();
    RegisterObjectClass(&AnimationClip::s_TypeRecord, {"AnimationClip", "", 74, TypeOf<Motion>(), false, false}, &CreateAnimationClipObject,
        sizeof(AnimationClip), "Animation", &InitAnimationClipClass);
}

AnimationClip::AnimationClip(MemLabelId label)
    : Motion(label), m_Allocator(4096, label), m_CachedRange(kClipRangeEmptyStart, -kClipRangeEmptyStart)
{
}

AnimationClip::~AnimationClip() = default;

namespace
{
// One hook serves all clips; null means nobody listens.
AnimationClipChangedHook g_AnimationClipChangedHook = nullptr;

void CallAnimationClipChangedHook(AnimationClip* clip, AnimationClipUserLink& users)
{
    if (g_AnimationClipChangedHook != nullptr)
        g_AnimationClipChangedHook(clip, users);
}
}  // namespace

void SetAnimationClipChangedHook(AnimationClipChangedHook hook)
{
    g_AnimationClipChangedHook = hook;
}

// The order matters: the hook is called with a null clip while the users are still linked, so it
// can walk them. Then the list is emptied, the users of the motion are told, and only then does
// the base class clean up.
void AnimationClip::CleanupBeforeDestroy()
{
    CallAnimationClipChangedHook(nullptr, m_ClipUsers);
    // Each Unlink takes the first node out of the ring, so the loop ends once the head stands
    // alone. A node left linked would point into a destroyed clip.
    while (m_ClipUsers.IsLinked())
        m_ClipUsers.next->Unlink();
    NotifyUsers(kOnDidDeleteMotion);
    Motion::CleanupBeforeDestroy();
}

void AnimationClip::AwakeFromLoad(int awakeMode)
{
    Motion::AwakeFromLoad(awakeMode);
    NotifyUsers(kOnDidModifyMotion);
    // Loading replaced the curves and events, so a range cached before no longer holds. It is
    // emptied before the hook runs, so that a hook asking for the range gets a new one.
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
    CallAnimationClipChangedHook(this, m_ClipUsers);
}

void AnimationClip::SetName(const char* name)
{
    // The old name is copied before the base class overwrites it. Setting the same name again
    // sends no message.
    const bool changed = core::string(GetName()) != name;
    Motion::SetName(name);
    if (changed)
        NotifyUsers(kOnDidModifyMotion);
}

// The constant and its arrays are arena memory, so resetting the arena releases them together and
// makes every pointer into them invalid. The bindings go too, because they describe the values of
// that constant by position.
void AnimationClip::ClearRuntimeClip()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_Allocator.Reset();
    m_ClipBindingConstant.genericBindings.clear();
    m_ClipBindingConstant.pptrCurveMapping.clear();
}

// Common end of every curve edit. With clearRuntime set, the constant and its bindings are
// dropped; without it they stay as built and do not contain the edit until the next
// BuildRuntimeClip.
void AnimationClip::CurvesChanged(bool clearRuntime)
{
    if (clearRuntime)
        ClearRuntimeClip();
    NotifyUsers(kOnDidModifyMotion);
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
    CallAnimationClipChangedHook(this, m_ClipUsers);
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

// A null type is accepted and stored here; BuildRuntimeClip later reports such a curve and leaves
// it out.
void AnimationClip::AddFloatCurve(const AnimationCurve& curve, const core::string& path, const RuntimeTypeRecord* type, const core::string& attribute,
    int32_t scriptInstanceID)
{
    FloatCurve added;
    added.curve = curve;
    added.path = path;
    added.classID = type;
    added.attribute = attribute;
    added.script.m_InstanceID = scriptInstanceID;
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
    // The list is kept in time order, which FireEvents needs to stop early. upper_bound puts the
    // new event behind those with the same time, so equal events fire forwards in the order they
    // were added.
    auto at = std::upper_bound(m_Events.begin(), m_Events.end(), event.time,
        [](float t, const AnimationEvent& e) { return t < e.time; });
    m_Events.insert(at, event);
    NotifyUsers(kOnDidChangeMotionEvents);
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
}

std::pair<float, float> AnimationClip::GetRange()
{
    // An emptied cache has its start above its stop and fails this test, so no separate flag is
    // needed.
    if (m_CachedRange.first <= m_CachedRange.second)
        return m_CachedRange;
    std::pair<float, float> range(kClipRangeEmptyStart, -kClipRangeEmptyStart);
    // A built constant brings its own start and stop, which the curves below can only widen.
    // During a build the pointer is null, so the range then comes from curves and events alone.
    if (!m_Legacy && m_MuscleClip != nullptr)
        range = {m_MuscleClip->m_StartTime, m_MuscleClip->m_StopTime};
    WidenClipRangeByCurves(range, m_RotationCurves);
    WidenClipRangeByCurves(range, m_EulerCurves);
    WidenClipRangeByCurves(range, m_PositionCurves);
    WidenClipRangeByCurves(range, m_ScaleCurves);
    WidenClipRangeByCurves(range, m_FloatCurves);
    // An object reference is held rather than blended, so the last key gets one frame to be shown:
    // a last key at 2 s with 60 frames a second ends the range at about 2.017 s.
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
            WidenClipRange(range, c.curve.front().time, c.curve.back().time + 1.0f / m_SampleRate);
    for (const AnimationEvent& e : m_Events)
        if (std::isfinite(e.time))
            WidenClipRange(range, e.time, e.time);
    // Nothing widened the range, so a clip without keys and events gets one second. The negated
    // comparison also catches a NaN, which would pass a plain greater-than test.
    if (!(range.first <= range.second))
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

float AnimationClip::GetLength() const
{
    // A size of 0 marks a constant that was made but holds no clip data, so its times are not
    // used.
    if (m_MuscleClip == nullptr || m_MuscleClipSize == 0)
        return 0.0f;
    return m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr || m_MuscleClipSize == 0)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const kinema::float3& v = m_MuscleClip->m_AverageSpeed;
    return Vector3f(v.x, v.y, v.z);
}

// Linear speed is scaled up by turning: the length of the average velocity times one plus the
// square of half the angular speed. For velocity (3, 0, 4) and angular speed 2 this is 5 * (1 + 1)
// = 10. Without a built constant it is 0.
float AnimationClip::GetApparentSpeed() const
{
    const Vector3f v = GetAverageSpeed();
    const float halfAngular = GetAverageAngularSpeed() / 2.0f;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * (halfAngular * halfAngular + 1.0f);
}

// Fires the events between the previous and the current time. Moving forwards the previous time is
// excluded and the current one included, so an event on the border of two updates does not fire in
// both. A time that grows while the range is flagged as backwards fires nothing.
void AnimationClip::FireEvents(const AnimationClipEventRange& range, EventFunction fire, void* user) const
{
    const float a = range.currentTime;
    const float b = range.previousTime;
    if (a == b || m_Events.empty())
        return;
    const float length = GetLength();
    int passes = 1;
    // The current time is not wrapped, so the events are laid out once per loop passed since time
    // 0. With length 2 and current time 4.5 this gives floor(2.25) + 1 = 3 passes, which start at
    // 0, 2 and 4. A length of 0 is kept out of the division.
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
                // Moves the event into this pass. With length 2, previous time 3.5 and current
                // time 4.5, an event at 1.75 gives 1.75, 3.75 and 5.75, and fires once, for 3.75.
                const float t = length * float(i) + e.time;
                // An event at 0 in the newest pass falls on the same moment as the end of the pass
                // before it. It is held back there unless the caller asks for it.
                if (e.time == 0.0f && i == passes - 1 && passes >= 2 && !range.keepEventAtZeroInLastPass)
                    continue;
                // The events are sorted, so the rest of this pass lies later still.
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
            // Events are walked from last to first, so that they fire in the order in which
            // backwards playback meets them.
            for (size_t k = m_Events.size(); k-- > 0;)
            {
                const AnimationEvent& e = m_Events[k];
                // Passes are laid out towards negative time here. An event fires only when its
                // shifted time is at or above the current time and below the previous one.
                const float t = e.time - length * float(i);
                if (t < b && a <= t)
                    fire(e, user);
                if (t <= a)
                    break;
            }
        }
    }
}

// Rebuilds the constant from the curve lists. A legacy clip ends without a constant; any other
// ends with one, and a size of 0 tells that it is empty because there was nothing to build or the
// build was refused.
void AnimationClip::BuildRuntimeClip()
{
    ClearRuntimeClip();
    if (m_Legacy)
        return;
    ClipBuildRecord record;
    // The cached range may still include the times of the constant just dropped, so it has to be
    // computed anew for the record.
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
    const std::pair<float, float> range = GetRange();
    record.startTime = range.first;
    record.stopTime = range.second;
    record.hasEvents = !m_Events.empty();
    // A stored rate that is not a positive number would make the frame
    // counts of the dense group meaningless.
    record.sampleRate = std::isfinite(m_SampleRate) && m_SampleRate > 0.0f && m_SampleRate <= 1e4f ? m_SampleRate : 60.0f;
    m_HasGenericRootTransform = false;
    m_HasMotionFloatCurves = false;
    // Counted before anything is baked, so that an oversized clip costs no memory. At 60 frames a
    // second, one weighted rotation curve brings about 60 * 4 = 240 values for each second, and 18
    // minutes of it nearly reach the limit.
    const uint64_t baked = ClipBakedKeyValues(m_PositionCurves, 3, record.sampleRate) + ClipBakedKeyValues(m_RotationCurves, 4, record.sampleRate) +
                           ClipBakedKeyValues(m_EulerCurves, 3, record.sampleRate) + ClipBakedKeyValues(m_ScaleCurves, 3, record.sampleRate) +
                           ClipBakedKeyValues(m_FloatCurves, 1, record.sampleRate);
    const bool refused = baked > kMaxClipBakedKeyValues;
    if (refused)
        DebugStringToFile(Format("Clip '%s' is not built: its weighted curves would bake into %llu key values, more than %llu.", GetName(),
                              static_cast<unsigned long long>(baked), static_cast<unsigned long long>(kMaxClipBakedKeyValues))
                              .c_str(),
            0, __FILE__, __LINE__, kError, GetInstanceID());
    // The record keeps pointers: the copies must not move, and they live
    // through the assembly below.
    std::deque<Vector3Curve> plainVectors;
    // Growing a deque at its end leaves references to earlier elements valid; a vector would move
    // them and break the pointers in the record.
    std::deque<QuaternionCurve> plainRotations;
    std::deque<FloatCurve> plainFloats;
    // A refused clip hands no curve over and gets the empty constant.
    if (!refused)
    {

        for (const FloatCurve& c : m_FloatCurves)
        {
            if (c.classID == nullptr || c.classID->persistentTypeID != kClipBuildAnimatorTypeID)
                continue;
            // Only animator curves with a muscle index from 0 to 6 set the flag, and one is
            // enough. A negative index means that the attribute is no muscle.
            const int32_t index = FindMuscleIndexByHash(ClipAttributeHash(c.attribute));
            if (index >= 0 && index < 7)
            {
                m_HasMotionFloatCurves = true;
                break;
            }
        }
        // Every group stays open: the size and spacing rules choose per curve.
        const bool forceStream = false;
        // The leading :: in these loops selects the free builder functions, which the members of
        // the same name would otherwise hide.
        for (const Vector3Curve& source : m_PositionCurves)
        {
            const Vector3Curve& c = PlainClipCurve(source, plainVectors, record.sampleRate);
            ::AddPositionCurve(record, c, forceStream);
            // An empty path addresses the object that plays the clip. Position, rotation and Euler
            // curves on it count as root motion; scale curves do not.
            m_HasGenericRootTransform |= c.path.empty();
        }
        for (const QuaternionCurve& source : m_RotationCurves)
        {
            const QuaternionCurve& c = PlainClipCurve(source, plainRotations, record.sampleRate);
            ::AddRotationCurve(record, c, forceStream);
            m_HasGenericRootTransform |= c.path.empty();
        }
        for (const Vector3Curve& source : m_EulerCurves)
        {
            const Vector3Curve& c = PlainClipCurve(source, plainVectors, record.sampleRate);
            ::AddEulerCurve(record, c, kRotationOrderZXY, forceStream);
            m_HasGenericRootTransform |= c.path.empty();
        }
        for (const Vector3Curve& source : m_ScaleCurves)
            ::AddScaleCurve(record, PlainClipCurve(source, plainVectors, record.sampleRate), forceStream);
        for (const FloatCurve& source : m_FloatCurves)
        {
            const FloatCurve& c = PlainClipCurve(source, plainFloats, record.sampleRate);
            // One unusable curve is logged and skipped, and the rest of the clip is still built.
            if (c.classID == nullptr)
            {
                const core::string where = c.path.empty() ? core::string() : core::string(" (") + c.path + ")";
                DebugStringToFileFormat(__FILE__, __LINE__, kError, "Can't use curve '%s'%s in clip '%s', because curve type is invalid.",
                    c.attribute.c_str(), where.c_str(), GetName());
                continue;
            }
            // Through the cache: animator curves become their slot index, enum
            // fields and custom bindings are marked.
            const GenericBinding binding = GetGenericAnimationBindingCache().MakeBinding(c.path, c.classID, c.script.m_InstanceID, c.attribute, false);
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
            // Object-reference curves go through the custom bindings too
            // (a renderer's material slots).
            const GenericBinding binding = GetGenericAnimationBindingCache().MakeBinding(c.path, c.classID, c.script.m_InstanceID, c.attribute, true);
            ::AddPPtrCurve(record, c, binding);
        }
    }

    // Made even when nothing can be assembled, so that later code finds a constant to look at. The
    // arena does not run destructors, and ClearRuntimeClip relies on dropping the memory being
    // enough.
    m_MuscleClip = new (m_Allocator.Allocate(sizeof(kinema::ClipMuscleConstant), 16)) kinema::ClipMuscleConstant();
    if (CountClipBuildValues(record))
    {
        AssembleClipMuscleConstant(record, *m_MuscleClip, m_Allocator, m_ClipBindingConstant);
        // Start and stop come from the settings here, not from the curve range given to the
        // record. All settings are copied before the calculations below, which work on this same
        // constant.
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
        // Start and stop values, root frames and the humanoid deltas, then
        // the average speeds over 20 intervals.
        kinema::ComputeClipStartStop(*m_MuscleClip, kinema::IsHumanClip(*m_MuscleClip));
        kinema::ComputeClipAverageSpeed(*m_MuscleClip, 20);
        FillAdditiveReferencePose();
        // The size is that of the constant written out as a blob. It is taken last, so that the
        // reference pose filled in just above is included.
        m_MuscleClipSize = uint32_t(kinema::WriteClipMuscleConstantBlob(*m_MuscleClip).size());
    }
    else
    {
        kinema::ResetClipMuscleConstant(*m_MuscleClip, m_Allocator);
        m_MuscleClipSize = 0;
    }
    // The range cached during the build did not know the constant. With curves from 0 to 2 and
    // settings from 0.5 to 3, the next GetRange gives 0 to 3.
    m_CachedRange = {kClipRangeEmptyStart, -kClipRangeEmptyStart};
}

namespace
{
// How many values of the clip a binding drives.
uint32_t ClipBindingValueCount(const GenericBinding& b)
{
    // These counts give each binding its place in the value array, so they must agree with the
    // order in which the values are stored. Euler bindings fall under the 3 components.
    if (b.typeID != kClipBuildTransformTypeID)
        return 1;
    return b.attribute == kBindTransformRotation ? 4 : 3;
}

// The arguments are not interchangeable: a is a binding of this clip and b one of the reference. A
// quaternion rotation in a accepts an Euler rotation in b, but not the other way round.
bool ClipBindingsMatch(const GenericBinding& a, const GenericBinding& b)
{
    return a.path == b.path && a.typeID == b.typeID && a.script.m_InstanceID == b.script.m_InstanceID && a.isPPtrCurve == b.isPPtrCurve &&
           (a.attribute == b.attribute || (a.typeID == kClipBuildTransformTypeID && a.attribute == kBindTransformRotation &&
                                              b.attribute == kBindTransformEuler));
}

// Evaluates the whole clip once at the given time. A constant without a clip gives an empty
// vector, so callers must compare their indices with its size.
std::vector<float> SampleClipValues(const kinema::ClipMuscleConstant& constant, float time)
{
    std::vector<float> values;
    const kinema::Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return values;
    kinema::memory::HeapAllocator temp(kMemTempAlloc);
    kinema::ClipMemory* memory = kinema::CreateClipMemory(*clip, temp);
    kinema::ClipOutput* output = kinema::CreateClipOutput(*clip, temp);
    kinema::EvaluateClip(*clip, time, *memory, *output);
    // The values are copied out because the output is destroyed right after.
    values.assign(output->m_Values, output->m_Values + output->m_Count);
    kinema::DestroyClipOutput(output, temp);
    kinema::DestroyClipMemory(memory, temp);
    return values;
}
}  // namespace

// The reference clip's values at the reference time, one per value of this
// clip: transform and property values bound on both sides (a reference
// rotation stored as Euler angles turned into a quaternion), animator curves
// through both slot tables.  Values the reference does not animate keep this
// clip's own value at that time, so they add nothing.
void AnimationClip::FillAdditiveReferencePose()
{
    if (!m_Settings.hasAdditiveReferencePose)
        return;
    Object* o = Object::IDToPointer(m_Settings.additiveReferencePoseClip.m_InstanceID);
    AnimationClip* reference = o != nullptr && o->Is<AnimationClip>() ? static_cast<AnimationClip*>(o) : nullptr;
    if (reference == nullptr)
        return;
    // A clip that names this one back finds this constant already made.
    reference->EnsureRuntimeClip();
    // The size is written only after this call, so this clip still has size 0 here. A clip that is
    // its own reference must get through all the same, while any other clip with size 0 has
    // nothing to sample.
    if (reference->m_MuscleClip == nullptr || (reference->m_MuscleClipSize == 0 && reference != this))
        return;
    const float time = m_Settings.additiveReferencePoseTime;
    const kinema::ClipMuscleConstant& ref = *reference->m_MuscleClip;
    const std::vector<float> own = SampleClipValues(*m_MuscleClip, time);
    const std::vector<float> theirs = SampleClipValues(ref, time);
    const uint32_t count = m_MuscleClip->m_ValueArrayCount;
    kinema::AllocateBlobArray(m_MuscleClip->m_ValueArrayReferencePoseCount, m_MuscleClip->m_ValueArrayReferencePose, count, m_Allocator);
    float* pose = m_MuscleClip->m_ValueArrayReferencePose.Get();
    // Starts from this clip's own values, so that whatever finds no match below is already right.
    for (uint32_t i = 0; i < count; ++i)
        pose[i] = i < own.size() ? own[i] : 0.0f;

    const dynamic_array<GenericBinding>& mine = m_ClipBindingConstant.genericBindings;
    const dynamic_array<GenericBinding>& other = reference->m_ClipBindingConstant.genericBindings;
    // Running start of each binding's values in the reference. Position, rotation and one float
    // give 0, 3, 7 and 8, the last being the total.
    std::vector<uint32_t> otherFirst(other.size() + 1, 0);
    for (size_t j = 0; j < other.size(); ++j)
        otherFirst[j + 1] = otherFirst[j] + ClipBindingValueCount(other[j]);
    uint32_t first = 0;
    for (const GenericBinding& b : mine)
    {
        const uint32_t n = ClipBindingValueCount(b);
        if (b.typeID == kClipBuildAnimatorTypeID && b.customType == kClipBuildAnimatorCurveCustomType)
        {
            // For animator curves the attribute is a slot number, and the index table of the
            // reference gives the position of that slot's value. A negative position means that
            // the reference does not animate the slot.
            const int32_t at = b.attribute < uint32_t(kinema::ClipMuscleConstant::kMuscleSlotCount) ? ref.m_IndexArray[b.attribute] : -1;
            if (at >= 0 && size_t(at) < theirs.size() && first < count)
                pose[first] = theirs[size_t(at)];
            first += n;
            continue;
        }
        for (size_t j = 0; j < other.size(); ++j)
        {
            // Both ends are checked: the reference must have sampled all values of its binding,
            // and the pose must have room for all of this one. The first binding that passes is
            // used and ends the search.
            if (!ClipBindingsMatch(b, other[j]) || otherFirst[j] + ClipBindingValueCount(other[j]) > theirs.size() || first + n > count)
                continue;
            const float* v = theirs.data() + otherFirst[j];
            // Among matching bindings the attributes differ only when a quaternion here meets
            // Euler angles there, so 3 values are read and 4 written. An angle of 90 degrees
            // becomes about 1.571 radians.
            if (b.attribute != other[j].attribute)
            {
                // Degrees in the curves; the Euler binding keeps its order
                // in the custom-type byte.
                const float toRadians = 0.017453292f;
                const Quaternionf q = EulerToQuaternion(Vector3f(v[0] * toRadians, v[1] * toRadians, v[2] * toRadians), other[j].customType);
                pose[first] = q.x;
                pose[first + 1] = q.y;
                pose[first + 2] = q.z;
                pose[first + 3] = q.w;
            }
            else
                for (uint32_t k = 0; k < n; ++k)
                    pose[first + k] = v[k];
            break;
        }
        // Moves on whether or not a match was found; otherwise each later binding would write to
        // the wrong place.
        first += n;
    }
}

bool AnimationClip::IsHumanMotion() const
{
    // A constant gives the answer directly. Without one, as for a clip that has not been built,
    // the animator curves decide: a muscle index of 14 or more makes the motion human, while 0 to
    // 13 do not.
    if (m_MuscleClip != nullptr)
        return kinema::IsHumanClip(*m_MuscleClip);
    for (const FloatCurve& c : m_FloatCurves)
        if (c.classID != nullptr && c.classID->persistentTypeID == kClipBuildAnimatorTypeID &&
            FindMuscleIndexByHash(ClipAttributeHash(c.attribute)) > 13)
            return true;
    return false;
}

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed) const
{
    compressed.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        // Looks at the first key alone, since keys are in time order. The small tolerance lets
        // rounding errors around 0 pass, and the warning comes once per call however many curves
        // are affected.
        if (!warned && curve.GetKeyCount() != 0 && curve.GetKey(0).time < -0.00001f)
        {
            warned = true;
            // The clip is the entry's context, so the console can point at it.
            DebugStringToFile(Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative time "
                                     "keys are not supported in compressed animation clips!",
                                     GetName())
                                  .c_str(),
                              0, __FILE__, __LINE__, kLog, GetInstanceID());
        }
        CompressQuaternionCurve(m_RotationCurves[i], compressed[i]);
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed)
{
    // Clearing before the resize makes every entry a new one, so nothing of an earlier curve
    // remains. Entries keep the positions that CompressRotationCurves gave them.
    m_RotationCurves.clear();
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
        DecompressQuaternionCurve(compressed[i], m_RotationCurves[i]);
}

namespace
{
template<class T>
bool ClipKeyFinite(const KeyframeTpl<T>& key)
{
    if (!std::isfinite(key.time))
        return false;
    // Reads the value as a row of floats, so T may consist of floats only, as Vector3f with 3 and
    // Quaternionf with 4 do.
    const float* v = reinterpret_cast<const float*>(&key.value);
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Stored keys are untrusted: a key with a non-finite time or value would
// poison the range and every sample; slopes may be infinite (stepped keys).
template<class T>
void StripNonFiniteKeys(AnimationCurveTpl<T>& curve)
{
    // A first pass looks for a bad key, so that the usual curve without one is neither copied nor
    // assigned again.
    bool clean = true;
    for (int i = 0; i < curve.GetKeyCount() && clean; ++i)
        clean = ClipKeyFinite(curve.GetKey(i));
    if (clean)
        return;
    std::vector<KeyframeTpl<T>> kept;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        if (ClipKeyFinite(curve.GetKey(i)))
            kept.push_back(curve.GetKey(i));
    // The curve can end up without keys. It stays in its list, and the range scan passes over it.
    curve.Assign(kept.data(), kept.size());
}

// The two tables belong together by index: Transfer replaces an entry of the first with the entry
// at the same place in the second.
const char* const kClipOldMotionNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
const char* const kClipRootNames[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
}  // namespace

// The same code reads, writes, describes the layout and remaps references. The order of the calls
// and the Align calls are therefore the stored format, and changing them makes existing data
// unreadable without a version step. m_Compressed has to come early because it selects the branch
// for the rotation curves.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(6);
    constexpr uint32_t kStoredFlag = 16;
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kStoredFlag);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kStoredFlag);
    transfer.Align();

    // Passes that only remap references skip the rotation, Euler, position and scale curves and
    // the constant, where there are none to visit. Float curves stay in because they name a
    // script.
    constexpr bool kRemap = TransferFunction::IsRemapPPtrTransfer();
    const bool skipCompressed = (transfer.GetFlags() & 0x2000000u) != 0;
    if constexpr (!kRemap)
    {
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
            transfer.Align();
            // The form not in use is transferred as an empty list, so both fields are present in
            // the layout whichever way the rotations are stored.
            std::vector<CompressedAnimationCurve> none;
            transfer.Transfer(none, "m_CompressedRotationCurves", kHideInEditorMask);
            transfer.Align();
        }
        else
        {
            std::vector<QuaternionCurve> none;
            transfer.Transfer(none, "m_RotationCurves", kHideInEditorMask);
            transfer.Align();
            if (!skipCompressed)
            {
                std::vector<CompressedAnimationCurve> compressed;
                if constexpr (TransferFunction::IsWriting())
                    CompressRotationCurves(compressed);
                transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
                transfer.Align();
                if constexpr (TransferFunction::IsReading())
                {
                    // The safe reader can meet data without this field. Decompressing the empty
                    // list would then clear the rotation curves, so they are left alone.
                    bool present = true;
                    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
                        present = transfer.DidReadLastProperty();
                    if (present)
                        DecompressRotationCurves(compressed);
                }
            }
        }
        transfer.Transfer(m_EulerCurves, "m_EulerCurves", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
        transfer.Align();
    }
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");

    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // On a new object the constant has not been read at this point, so IsHumanMotion judges by
        // the float curves read just above. In clips that are not human, the old name "MotionT.x"
        // becomes "RootT.x", and so on for all seven.
        if (transfer.IsVersionSmallerOrEqual(4) && !IsHumanMotion())
        {
            for (FloatCurve& c : m_FloatCurves)
            {
                if (c.classID == nullptr || c.classID->persistentTypeID != kClipBuildAnimatorTypeID)
                    continue;
                for (size_t i = 0; i < 7; ++i)
                    if (c.attribute == kClipOldMotionNames[i])
                        c.attribute = kClipRootNames[i];
            }
        }
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // Up to version 5 this field decides in place of the m_Legacy read above. A missing
            // field or the value 1 makes the clip legacy; a stored 2 does not.
            int32_t animationType = 0;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = !transfer.DidReadLastProperty() || animationType == 1;
        }
    }

    if constexpr (!kRemap)
    {
        kinema::ScopedTransferAllocator scope(m_Allocator);
        transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>)
        {
            // Only the layout is wanted here, so a local object does and the clip gets no constant
            // of its own.
            kinema::ClipMuscleConstant shape;
            transfer.Transfer(shape, "m_MuscleClip");
        }
        else
        {
            if (m_MuscleClip == nullptr)
            {
                // A stored size only reserves what the bytes left could hold.
                uint32_t reserve = m_MuscleClipSize;
                // When reading, a stored size of 4,000,000 with 1,000 bytes left reserves only
                // 1,000. The arena can still grow afterwards, so a low figure does no harm.
                if constexpr (TransferFunction::IsReading())
                {
                    const CachedReader& cache = transfer.GetCachedReader();
                    const size_t at = cache.GetPosition();
                    const size_t left = cache.GetRangeEnd() > at ? cache.GetRangeEnd() - at : 0;
                    if (reserve > left)
                        reserve = uint32_t(left);
                }
                if (reserve != 0)
                    m_Allocator.Reserve(reserve);
                m_MuscleClip = new (m_Allocator.Allocate(sizeof(kinema::ClipMuscleConstant), 16)) kinema::ClipMuscleConstant();
                // A clip that was never built still has to write this field, so it is given an
                // empty constant.
                if constexpr (TransferFunction::IsWriting())
                    kinema::ResetClipMuscleConstant(*m_MuscleClip, m_Allocator);
            }
            transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
        }
    }
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_HasGenericRootTransform, "m_HasGenericRootTransform", kStoredFlag);
    transfer.Transfer(m_HasMotionFloatCurves, "m_HasMotionFloatCurves", kStoredFlag);
    transfer.Align();
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
    transfer.Align();

    // Runs after all curves are in, and only when reading, so writing never changes the clip.
    if constexpr (TransferFunction::IsReading())
    {
        for (QuaternionCurve& c : m_RotationCurves) StripNonFiniteKeys(c.curve);
        for (Vector3Curve& c : m_EulerCurves) StripNonFiniteKeys(c.curve);
        for (Vector3Curve& c : m_PositionCurves) StripNonFiniteKeys(c.curve);
        for (Vector3Curve& c : m_ScaleCurves) StripNonFiniteKeys(c.curve);
        for (FloatCurve& c : m_FloatCurves) StripNonFiniteKeys(c.curve);
        for (PPtrCurve& c : m_PPtrCurves)
        {
            // Only the time is tested, because the value of such a key is an object reference and
            // not a number.
            dynamic_array<PPtrKeyframe> kept(kMemDynamicArray);
            for (const PPtrKeyframe& key : c.curve)
                if (std::isfinite(key.time))
                    kept.push_back(key);
            c.curve = kept;
        }
        // The event list must stay in time order for the range scan.
        std::stable_sort(m_Events.begin(), m_Events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
}

ZERUZ_IMPLEMENT_TRANSFER(AnimationClip)
