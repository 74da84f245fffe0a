// Baking curves into the two sampled forms of a clip: the streamed clip
// (time-sorted cubic segments) and the dense clip (rows at a sample rate).
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Math/AnimationCurveKeys.h"

namespace kinema
{
// Time of the key that holds a curve's first value before its first key.
constexpr float kStreamedClipBeginTime = -3.4028235e38f;

struct StreamedKey
{
    float time;
    int32_t curveIndex;
    float coeff[4];
};

class StreamedClipBuilder
{
public:
    static StreamedClipBuilder* Create(int32_t curveCount, size_t expectedKeyCount);
    static void Destroy(StreamedClipBuilder* builder);

    void AddFloatCurve(int32_t curveIndex, const AnimationCurve& curve);
    void AddVector3Curve(int32_t firstIndex, const AnimationCurveVec3& curve);
    void AddQuaternionCurve(int32_t firstIndex, const AnimationCurveQuat& curve);
    // Key 0 at the stream's begin time, key i > 0 at times[i].
    void AddConstantKeys(int32_t curveIndex, const float* times, const float* values, size_t count);
    // Writes the sorted frames and the terminating frame into the clip.
    static void Finish(StreamedClipBuilder& builder, StreamedClip& clip, RuntimeBaseAllocator& alloc);

    const std::vector<StreamedKey>& Keys() const { return m_Keys; }

private:
    StreamedClipBuilder() = default;
    template<class T>
    void AddCurve(int32_t firstIndex, const AnimationCurveTpl<T>& curve);

    std::vector<StreamedKey> m_Keys;
    int32_t m_CurveCount = 0;
};

namespace DenseClipBuilder
{
// Frame count max(2, ceil((end - begin) x rate) + 1); zeroed samples.
void Init(DenseClip& clip, uint32_t curveCount, RuntimeBaseAllocator& alloc, float beginTime, float endTime, float sampleRate);
// Each frame i gets the clamped curve at begin + i / rate in its columns
// from the first index on.
void AddFloatCurve(DenseClip& clip, uint32_t firstIndex, AnimationCurve& curve);
void AddVector3Curve(DenseClip& clip, uint32_t firstIndex, AnimationCurveVec3& curve);
void AddQuaternionCurve(DenseClip& clip, uint32_t firstIndex, AnimationCurveQuat& curve);
}  // namespace DenseClipBuilder
}  // namespace kinema
