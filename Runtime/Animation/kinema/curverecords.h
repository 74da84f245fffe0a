// The authored curves a clip keeps (rotation, vector, float and
// object-reference curves with the path and attribute they drive), the
// compressed form of rotation curves, and the binding table of the clip's
// runtime constant.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Math/AnimationCurveKeys.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct RuntimeTypeRecord;

// The registry's placeholder for a class ID whose class is not in the build,
// made on first use so that the ID survives reading and writing.
const RuntimeTypeRecord* GetOrCreateUnregisteredTypeRecord(int32_t persistentTypeID);

struct QuaternionCurve
{
    AnimationCurveQuat curve;
    core::string path;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Vector3Curve
{
    AnimationCurveVec3 curve;
    core::string path;
    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct FloatCurve
{
    AnimationCurve curve;
    core::string attribute;
    core::string path;
    const RuntimeTypeRecord* classID = nullptr;
    PPtr<Object> script;
    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;
    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrCurve
{
    dynamic_array<PPtrKeyframe> curve;
    core::string attribute;
    core::string path;
    const RuntimeTypeRecord* classID = nullptr;
    PPtr<Object> script;
    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct CompressedAnimationCurve
{
    core::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Times in hundredths of a second from min(0, first key time) as deltas,
// values as packed quaternions, slopes at 6 bits (in-slopes, and the
// out-slopes too when an in-slope has a NaN component).
void CompressQuaternionCurve(const QuaternionCurve& source, CompressedAnimationCurve& compressed);
// False (and an empty curve) when the packed arrays do not fit their data
// or disagree on the key count.
bool DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& destination);

struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    int32_t typeID = -1;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
    // In memory only: the attribute names an enum field of the script, so
    // its values are integers.
    uint8_t isEnum = 0;
    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings;
    dynamic_array<PPtr<Object>> pptrCurveMapping;
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
