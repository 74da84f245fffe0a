// The settings of a force field shared between the component and the update
// jobs that read them: copy on write behind an atomic reference count.
// Increments need no ordering; the decrement that reaches 0 acquires before
// the block is destroyed.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Utilities/dynamic_array.h"

struct alignas(16) ForceFieldVector4
{
    float x, y, z, w;
};

struct ForceFieldScalarSettings
{
    int32_t shape = 0;
    float startRange = 0.0f;
    float endRange = 1.0f;
    Vector3f length{0.0f, 0.0f, 0.0f};
    float gravityFocus = 0.0f;
    float rotationRandomnessX = 0.0f;
    float rotationRandomnessY = 0.0f;
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;
    int32_t vectorFieldInstanceID = 0;
    // The volume the samples were last read from.
    int32_t cachedVectorFieldInstanceID = 0;
};

class ForceFieldSettingsBlock
{
public:
    static constexpr int kCurveCount = 9;

    // Reference count 1.
    static ForceFieldSettingsBlock* Create(MemLabelId label);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys and frees the block when the count reaches 0.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // A block the caller may change: the block itself when it holds the only
    // reference, else a deep copy (count 1) for which the caller's reference
    // on the old block is given up.
    static ForceFieldSettingsBlock* Unshare(ForceFieldSettingsBlock* block);

    MemLabelId GetMemoryLabel() const { return m_Label; }

    ForceFieldScalarSettings settings;
    // directionX/Y/Z, gravity, rotationSpeed, rotationAttraction, drag,
    // vectorFieldSpeed, vectorFieldAttraction.
    MinMaxCurve curves[kCurveCount];
    dynamic_array<ForceFieldVector4> vectorField;
    int32_t vectorFieldSize[3] = {0, 0, 0};

private:
    explicit ForceFieldSettingsBlock(MemLabelId label);
    ForceFieldSettingsBlock(const ForceFieldSettingsBlock& other);
    ~ForceFieldSettingsBlock() = default;
    static void Destroy(ForceFieldSettingsBlock* block);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
};
