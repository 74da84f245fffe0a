// The animation asset: authored curves, events and clip settings, and the
// runtime constant the state-machine animator evaluates, built from the
// curves on demand.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/Utilities/dynamic_array.h"


struct AnimationClipSettings
{
    PPtr<Object> additiveReferencePoseClip;
    float additiveReferencePoseTime = 0.0f;
    float startTime = 0.0f;
    float stopTime = 1.0f;
    float orientationOffsetY = 0.0f;
    float level = 0.0f;
    float cycleOffset = 0.0f;
    bool hasAdditiveReferencePose = false;
    bool loopTime = false;
    bool loopBlend = false;
    bool loopBlendOrientation = false;
    bool loopBlendPositionY = false;
    bool loopBlendPositionXZ = false;
    bool keepOriginalOrientation = false;
    bool keepOriginalPositionY = true;
    bool keepOriginalPositionXZ = false;
    bool heightFromFeet = false;
    bool mirror = false;
};

// The clip's stored bounds: centre and extent.
struct AnimationClipBounds
{
    Vector3f center;
    Vector3f extent;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(extent, "m_Extent");
    }
};

// The span of play time whose events fire.
struct AnimationClipEventRange
{
    float previousTime = 0.0f;
    float currentTime = 0.0f;
    bool backwards = false;
    // Keeps a time-0 event in the last pass of a looping range.
    bool keepEventAtZeroInLastPass = false;
};

// A link in a clip's list of users (the legacy player's states playing it).
// The list head is a link too, pointing at itself while empty.
struct AnimationClipUserLink
{
    AnimationClipUserLink* previous = this;
    AnimationClipUserLink* next = this;
    void* owner = nullptr;

    AnimationClipUserLink() = default;
    explicit AnimationClipUserLink(void* o) : owner(o) {}
    AnimationClipUserLink(const AnimationClipUserLink&) = delete;
    AnimationClipUserLink& operator=(const AnimationClipUserLink&) = delete;
    ~AnimationClipUserLink() { Unlink(); }
    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        previous->next = next;
        next->previous = previous;
        previous = next = this;
    }
    // Links this at the end of the list whose head is given.
    void LinkBefore(AnimationClipUserLink& head)
    {
        Unlink();
        previous = head.previous;
        next = &head;
        head.previous->next = this;
        head.previous = this;
    }
};

class AnimationClip;
// Set by the legacy animation module: told when a clip changed (loaded, its
// curves changed) or, with a null clip, is going away.  Null when none.
typedef void (*AnimationClipChangedHook)(AnimationClip* clip, AnimationClipUserLink& users);
void SetAnimationClipChangedHook(AnimationClipChangedHook hook);

class AnimationClip : public Motion
{
    ZERUZ_OBJECT_TYPE(AnimationClip)
    ZERUZ_DECLARE_TRANSFER(AnimationClip)
public:
    explicit AnimationClip(MemLabelId label);
    ~AnimationClip() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override { m_WrapMode = 0; }
    void SetName(const char* name) override;

    void BuildRuntimeClip();
    void EnsureRuntimeClip()
    {
        if (m_MuscleClip == nullptr)
            BuildRuntimeClip();
    }
    void ClearRuntimeClip();
    void ClearCurves();

    void AddRotationCurve(const AnimationCurveQuat& curve, const core::string& path);
    void AddEulerCurve(const AnimationCurveVec3& curve, const core::string& path);
    void AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path);
    void AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path);
    // The binding's type and attribute come from the class and attribute
    // given here; a curve without a class cannot be built.
    // A curve on a script field names the script asset too.
    void AddFloatCurve(const AnimationCurve& curve, const core::string& path, const RuntimeTypeRecord* type, const core::string& attribute,
        int32_t scriptInstanceID = 0);
    void AddPPtrCurve(const PPtrCurve& curve);
    // Kept in time order.
    void AddEvent(const AnimationEvent& event);

    std::pair<float, float> GetRange();
    float GetLength() const;
    // From the runtime constant; 0 (zero) without a usable one.
    float GetAverageAngularSpeed() const;
    Vector3f GetAverageSpeed() const;
    // |average speed| x ((angular speed / 2)^2 + 1).
    float GetApparentSpeed() const;
    bool IsLooping() const { return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime; }
    bool IsLegacy() const { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    // Whether the clip drives muscles: the constant's slots from 14 on, or
    // without a constant its animator curves.
    bool IsHumanMotion() const;
    const std::vector<QuaternionCurve>& GetRotationCurves() const { return m_RotationCurves; }
    const std::vector<Vector3Curve>& GetEulerCurves() const { return m_EulerCurves; }
    const std::vector<Vector3Curve>& GetPositionCurves() const { return m_PositionCurves; }
    const std::vector<Vector3Curve>& GetScaleCurves() const { return m_ScaleCurves; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    const std::vector<AnimationEvent>& GetEvents() const { return m_Events; }

    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed) const;
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed);

    // Calls fire(event, user) for each event inside the range, in play order.
    typedef void (*EventFunction)(const AnimationEvent& event, void* user);
    void FireEvents(const AnimationClipEventRange& range, EventFunction fire, void* user) const;

    // The clip's own users (legacy animation states), apart from the
    // motion's dependent links that controllers hold.
    AnimationClipUserLink& GetClipUsers() { return m_ClipUsers; }
    AnimationClipSettings& GetSettings() { return m_Settings; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    const kinema::ClipMuscleConstant* GetRuntimeConstant() const { return m_MuscleClip; }
    uint32_t GetRuntimeConstantSize() const { return m_MuscleClipSize; }
    const AnimationClipBindingConstant& GetBindingConstant() const { return m_ClipBindingConstant; }
    const std::vector<FloatCurve>& GetFloatCurves() const { return m_FloatCurves; }
    const std::vector<PPtrCurve>& GetPPtrCurves() const { return m_PPtrCurves; }
    bool HasGenericRootTransform() const { return m_HasGenericRootTransform; }
    bool HasMotionFloatCurves() const { return m_HasMotionFloatCurves; }

private:
    void CurvesChanged(bool clearRuntime);
    void FillAdditiveReferencePose();

    kinema::memory::ChainedAllocator m_Allocator;
    AnimationClipUserLink m_ClipUsers;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_EulerCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<PPtrCurve> m_PPtrCurves;
    std::vector<AnimationEvent> m_Events;
    bool m_Legacy = false;
    AnimationClipSettings m_Settings;
    bool m_HasGenericRootTransform = false;
    bool m_HasMotionFloatCurves = false;
    kinema::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange;
    AnimationClipBounds m_Bounds;
};

void RegisterAnimationClipClass();
