/*
 * Moves a clip's curves, compressed rotation curves and binding table through serialization, and
 * packs rotation curves into integer, quaternion and float arrays and back. The order of calls
 * inside a Transfer method is the stored order of its fields, so reordering them changes the
 * format. Rotation, vector and float curves send their keys through TransferClipCurve, which picks
 * its path at compile time from the transfer type and the key type. CompressQuaternionCurve and
 * DecompressQuaternionCurve share one layout of time deltas, values and slopes, so a change to one
 * needs its mirror in the other.
 */
#include "Runtime/Animation/kinema/curverecords.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Serialize/TransferImplementation.h"

// Gives null when there is no registry, so a caller has to expect a null record even for a valid
// ID.
const RuntimeTypeRecord* GetOrCreateUnregisteredTypeRecord(int32_t persistentTypeID)
{
    RuntimeTypeRegistry* registry = GetRuntimeTypeRegistry();
    return registry != nullptr ? registry->GetOrCreatePlaceholderType(persistentTypeID) : nullptr;
}

namespace
{
// The class record of a stored ID: none for -1, the registered class, or the
// placeholder that keeps an ID absent from the build.
const RuntimeTypeRecord* CurveTypeRecordForID(int32_t id)
{
    // Tested before both lookups, because the fallback would otherwise be asked to make a
    // placeholder for -1.
    if (id == -1)
        return nullptr;
    if (const RuntimeTypeRecord* type = FindTypeByPersistentTypeID(id))
        return type;
    return GetOrCreateUnregisteredTypeRecord(id);
}

// Truncates rather than rounds: a time 0.019 s past the base is 1.9 hundredths and becomes tick 1.
uint32_t HundredthsSince(float time, float base)
{
    const float ticks = (time - base) * 100.0f;
    // Times of a sorted curve are not below the base; huge or NaN ones are
    // kept inside the 32-bit range.
    if (!(ticks > 0.0f))
        return 0;
    // 4294967040 is the largest float below 2^32. Converting a float of 2^32 or more to uint32_t
    // is undefined, so the limit is tested before the cast.
    return ticks >= 4294967040.0f ? 4294967040u : uint32_t(ticks);
}
}  // namespace

namespace
{
// A curve of a clip's lists.  The streamed reader takes the keys as one raw
// block (their stored form is their memory form), once the count fits the
// bytes left, so a stored count never allocates more than the data holds.
template<class TransferFunction, class T>
void TransferClipCurve(TransferFunction& transfer, AnimationCurveTpl<T>& curve)
{
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryReader>)
    {
        typedef KeyframeTpl<T> Key;
        CachedReader& cache = transfer.GetCachedReader();
        int32_t stored = 0;
        transfer.TransferBasicData(stored);
        // Measured after the count has been read. A position already past the range end counts as
        // nothing left, which keeps the unsigned subtraction from wrapping.
        const size_t at = cache.GetPosition();
        const size_t left = cache.GetRangeEnd() > at ? cache.GetRangeEnd() - at : 0;
        // A zero or negative count, or a reader that is already out of bounds, is taken as an
        // empty list.
        size_t count = stored > 0 && !cache.IsOutOfBounds() ? size_t(stored) : 0;
        // The product is formed in 64 bits so that a large count cannot wrap to a small size. If a
        // key took 40 bytes, a count of 3 with 100 bytes left would need 120 and be refused.
        if (uint64_t(count) * sizeof(Key) > left)
        {
            // The full size is still requested from the reader, but the count drops to zero, so
            // neither an allocation nor a read of that size follows.
            cache.RequireBytes(uint64_t(count) * sizeof(Key));
            count = 0;
        }
        // The old keys go first, so a refused count leaves an empty curve and not the previous
        // one.
        curve.m_Curve.clear();
        curve.m_Curve.resize_initialized(count);
        if (count > 0)
            cache.ReadDirect(curve.m_Curve.data(), count * sizeof(Key));
        // Runs for an empty list too, since the wrap modes follow at an aligned position either
        // way.
        transfer.Align();
        transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity");
        transfer.Transfer(curve.m_RotationOrder, "m_RotationOrder");
        // The keys were written straight into m_Curve, so anything cached from the old ones has to
        // be dropped.
        curve.InvalidateCache();
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator> && !std::is_same_v<T, float>)
    {
        // Rotation and vector curves mark their key list and wrap modes as
        // hidden, and every quaternion as a vector node.
        constexpr uint32_t kHidden = kHideInEditorMask;
        constexpr uint32_t kValueFlags = std::is_same_v<T, Quaternionf> ? uint32_t(kTransferAsArrayEntryFlag) : 0u;
        // The nodes nest as curve, m_Curve, Array, data and then the key's fields. Each Begin
        // needs its End in reverse order, and the field order has to agree with the raw key block
        // that the streamed branch reads.
        transfer.BeginTransfer("curve", AnimationCurveTpl<T>::GetTypeString(), &curve, 0);
        transfer.SetVersion(2);
        transfer.BeginTransfer("m_Curve", "vector", &curve.m_Curve, kHidden);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", &size, 0);
        // One default key is enough, because a type tree describes the element type once, whatever
        // the count.
        KeyframeTpl<T> key;
        transfer.BeginTransfer("data", KeyframeTpl<T>::GetTypeString(), &key, 0);
        transfer.SetVersion(3);
        transfer.Transfer(key.time, "time");
        transfer.Transfer(key.value, "value", kValueFlags);
        transfer.Transfer(key.inSlope, "inSlope", kValueFlags);
        transfer.Transfer(key.outSlope, "outSlope", kValueFlags);
        transfer.Transfer(key.weightedMode, "weightedMode");
        transfer.Transfer(key.inWeight, "inWeight", kValueFlags);
        transfer.Transfer(key.outWeight, "outWeight", kValueFlags);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        // Belongs to the list just closed and matches the alignment before the wrap modes in the
        // streamed branch.
        transfer.Align();
        transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity", kHidden);
        transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity", kHidden);
        transfer.Transfer(curve.m_RotationOrder, "m_RotationOrder", kHidden);
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(curve, "curve");
}
}  // namespace

template<class TransferFunction>
void QuaternionCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TransferClipCurve(transfer, curve);
    transfer.Transfer(path, "path");
}

template<class TransferFunction>
void Vector3Curve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TransferClipCurve(transfer, curve);
    transfer.Transfer(path, "path");
}

// The float key type is excluded from the hand-built type tree branch, so its tree comes from the
// curve's own transfer.
template<class TransferFunction>
void FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TransferClipCurve(transfer, curve);
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    // Held in memory as PPtr<Object>, but described in the stored type as a MonoScript reference.
    transfer.TransferWithTypeString(script, "script", "PPtr<MonoScript>");
}

template<class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(time, "time");
    transfer.TransferWithTypeString(value, "value", "PPtr<Object>");
}

template<class TransferFunction>
void PPtrCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    // Aligned after the list, so that the flag does not reach its elements.
    transfer.Transfer(curve, "curve");
    transfer.Align();
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.TransferWithTypeString(script, "script", "PPtr<MonoScript>");
}

template<class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(m_Path, "m_Path");
    transfer.Transfer(m_Times, "m_Times");
    transfer.TransferWithTypeString(m_Values, "m_Values", "PackedBitVector");
    transfer.Transfer(m_Slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}

template<class TransferFunction>
void GenericBinding::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(path, "path");
    transfer.Transfer(attribute, "attribute");
    transfer.TransferWithTypeString(script, "script", "PPtr<Object>");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Older bindings stored the class record itself.
        const RuntimeTypeRecord* type = CurveTypeRecordForID(typeID);
        // The record found from the current typeID goes in, the transfer may replace it, and the
        // result is turned back into an ID, with null becoming -1. Writing and reading can
        // therefore share this branch.
        transfer.Transfer(type, "classID");
        typeID = type != nullptr ? type->persistentTypeID : -1;
    }
    else
        transfer.Transfer(typeID, "typeID");
    transfer.Transfer(customType, "customType");
    transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    transfer.Align();
}

template<class TransferFunction>
void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Align();
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    transfer.Align();
}

// Weights, weighted modes and the rotation order are not stored. Out-slopes are stored only when
// an in-slope holds a NaN; otherwise the reader reuses the in-slopes for them.
void CompressQuaternionCurve(const QuaternionCurve& source, CompressedAnimationCurve& compressed)
{
    const AnimationCurveQuat& curve = source.curve;
    const uint32_t n = uint32_t(curve.GetKeyCount());
    compressed.m_Path = source.path;
    compressed.m_PreInfinity = curve.m_PreInfinity;
    compressed.m_PostInfinity = curve.m_PostInfinity;

    // Negative times cannot be stored: counting starts at the earliest key
    // (or 0), and that base is not kept.
    float base = 0.0f;
    // Keys at -0.5 and 0.25 give the base -0.5 and the ticks 0 and 75. They come back as 0 and
    // 0.75, so the whole curve is shifted.
    for (uint32_t i = 0; i < n; ++i)
        base = std::min(base, curve.GetKey(int(i)).time);
    std::vector<uint32_t> items(n);
    std::vector<float> values(size_t(n) * 4);
    bool nanInSlope = false;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(int(i));
        // Ticks never go down, so the unsigned difference cannot wrap; a key earlier than its
        // predecessor gets delta 0. Times 0, 0.5 and 1.25 give ticks 0, 50 and 125 and deltas 0,
        // 50 and 75.
        const uint32_t tick = std::max(HundredthsSince(key.time, base), previous);
        items[i] = tick - previous;
        previous = tick;
        for (int k = 0; k < 4; ++k)
        {
            values[size_t(i) * 4 + k] = key.value[k];
            nanInSlope = nanInSlope || std::isnan(key.inSlope[k]);
        }
    }
    compressed.m_Times.PackInts(items.data(), n);
    compressed.m_Values.PackQuats(values.data(), n);

    // All in-slopes come first, four per key, then all out-slopes as a second block. With 3 keys
    // that is 12 or 24 floats, and the out-slope of key 1 starts at 12 + 4 = 16.
    std::vector<float> slopes(size_t(n) * (nanInSlope ? 8 : 4));
    for (uint32_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
        {
            slopes[size_t(i) * 4 + k] = curve.GetKey(int(i)).inSlope[k];
            if (nanInSlope)
                slopes[size_t(n) * 4 + size_t(i) * 4 + k] = curve.GetKey(int(i)).outSlope[k];
        }
    const int count = int(slopes.size());
    compressed.m_Slopes.PackFloats(slopes.data(), count, count * int(sizeof(float)), count > 0 ? 1 : 0, 6, false);
}

// The path, the wrap modes and the cleared key list are written before the checks, so the
// destination changes even when the result is false. A curve without times and values succeeds as
// an empty one.
bool DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& destination)
{
    AnimationCurveQuat& curve = destination.curve;
    curve.m_Curve.clear();
    destination.path = compressed.m_Path;
    curve.m_PreInfinity = compressed.m_PreInfinity;
    curve.m_PostInfinity = compressed.m_PostInfinity;
    curve.InvalidateCache();

    const uint32_t n = compressed.m_Times.m_NumItems;
    // The slope count tells the layouts apart: for 3 keys, 12 means in-slopes only and 24 means
    // both. The comparisons use 64-bit products so that a large key count cannot wrap to a
    // matching number.
    const uint32_t slopeItems = compressed.m_Slopes.m_NumItems;
    // The quaternions take four stored bytes each, which bounds the key count
    // by the data present.
    if (!compressed.m_Times.IsSound() || !compressed.m_Values.IsSound() || !compressed.m_Slopes.IsSound() ||
        compressed.m_Values.m_NumItems != n || (uint64_t(slopeItems) != uint64_t(n) * 4 && uint64_t(slopeItems) != uint64_t(n) * 8))
        return n == 0 && compressed.m_Values.m_NumItems == 0;
    std::vector<uint32_t> ticks(n);
    std::vector<float> values(size_t(n) * 4);
    std::vector<float> slopes(slopeItems);
    compressed.m_Times.UnpackInts(ticks.data());
    compressed.m_Values.UnpackQuats(values.data());
    if (slopeItems > 0)
        compressed.m_Slopes.UnpackFloats(slopes.data(), int(slopeItems), int(slopeItems * sizeof(float)), 0, 1);
    const bool separateOut = uint64_t(slopeItems) == uint64_t(n) * 8;

    curve.m_Curve.resize_initialized(n);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        KeyframeTpl<Quaternionf>& key = curve.m_Curve[i];
        // The sum stays an integer and is scaled in double, so rounding does not build up from key
        // to key: deltas 0, 50 and 75 become times 0, 0.5 and 1.25.
        sum += ticks[i];
        key.time = float(double(sum) * 0.01);
        const size_t in = size_t(i) * 4;
        // Without a second block the out-slope reads the in-slope's own index.
        const size_t out = separateOut ? size_t(n) * 4 + in : in;
        key.value = Quaternionf(values[in], values[in + 1], values[in + 2], values[in + 3]);
        key.inSlope = Quaternionf(slopes[in], slopes[in + 1], slopes[in + 2], slopes[in + 3]);
        key.outSlope = Quaternionf(slopes[out], slopes[out + 1], slopes[out + 2], slopes[out + 3]);
        key.weightedMode = kWeightedModeNone;
        key.inWeight = key.outWeight = MakeUniform<Quaternionf>(kDefaultKeyWeight);
    }
    // Repeated because the keys were filled in after the first invalidation.
    curve.InvalidateCache();
    return true;
}

ZERUZ_INSTANTIATE_TRANSFER(QuaternionCurve)
ZERUZ_INSTANTIATE_TRANSFER(Vector3Curve)
ZERUZ_INSTANTIATE_TRANSFER(FloatCurve)
ZERUZ_INSTANTIATE_TRANSFER(PPtrKeyframe)
ZERUZ_INSTANTIATE_TRANSFER(PPtrCurve)
ZERUZ_INSTANTIATE_TRANSFER(CompressedAnimationCurve)
ZERUZ_INSTANTIATE_TRANSFER(GenericBinding)
ZERUZ_INSTANTIATE_TRANSFER(AnimationClipBindingConstant)
