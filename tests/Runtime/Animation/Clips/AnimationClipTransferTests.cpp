/*
 * Checks that an AnimationClip keeps its contents when written to a byte stream and read back, and
 * that streams in an older layout are converted while loading. One pair of helpers writes and
 * reads a clip with the plain binary transfer, while OldStoredClip and ClipTransferSafeRead supply
 * a stream together with the type tree that describes it. Some tests compare whole streams and
 * others look at fixed byte offsets, so a change to the stored field order shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/kinema/clipmuscletransfer.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"

namespace
{
// The caller owns the produced clip and ends its life with DestroySingleObject, as the tests do.
AnimationClip* ClipTransferNewClip()
{
    return static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Runs the object's own transfer with a StreamedBinaryWriter that ends in a vector. The write has
// to be completed before the bytes are handed back, and the flags reach the transfer code through
// the writer.
std::vector<uint8_t> ClipTransferWrite(Object& o, uint32_t flags = 0)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cache);
    o.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Tells whether the transfer stayed within the given bytes, not whether the values are right. The
// flags should be those the bytes were written with, since a flag can change which lists are
// present.
bool ClipTransferRead(Object& o, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    o.VirtualRedirectTransfer(reader);
    // Asked before End, while the read is still open.
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

AnimationCurveQuat ClipTransferRotation()
{
    std::vector<KeyframeTpl<Quaternionf>> keys(3);
    for (int i = 0; i < 3; ++i)
    {
        keys[i].time = 0.5f * float(i) + 0.013f;
        const float a = 0.4f * float(i);
        keys[i].value = Quaternionf(0.0f, std::sin(a), 0.0f, std::cos(a));
    }
    AnimationCurveQuat curve;
    curve.Assign(keys.data(), keys.size());
    return curve;
}

// The stored form of an older clip, written by its own field list.
struct OldStoredClip
{
    int version = 5;
    bool legacy = true;
    // When false, the animation type is missing from the tree as well as from the bytes, which is
    // how a stream without that field looks to the reader.
    bool hasAnimationType = true;
    int32_t animationType = 2;
    std::vector<FloatCurve> floatCurves;
    core::string name;
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(legacy, "m_Legacy");
        // Pads after the one-byte bool, so the curve list that follows starts aligned.
        transfer.Align();
        transfer.Transfer(floatCurves, "m_FloatCurves");
        if (hasAnimationType)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

// Tree and bytes must come from the same stored object in the same state, because hasAnimationType
// changes both. The tree, the bytes and the cache are locals that outlive the reader's use of
// them.
void ClipTransferSafeRead(AnimationClip& clip, OldStoredClip& stored)
{
    const TypeTree tree = cliptest::Tree(stored);
    const std::vector<uint8_t> bytes = cliptest::Write(stored);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    clip.VirtualRedirectTransfer(reader);
}
}  // namespace

TEST(AnimationClipTransferTests, RotationCurvesRoundTripPlainAndCompressed)
{
    for (bool compressed : {false, true})
    {
        AnimationClip* clip = ClipTransferNewClip();
        clip->AddRotationCurve(ClipTransferRotation(), "Hips");
        clip->SetCompressed(compressed);
        AnimationEvent e;
        e.time = 0.25f;
        e.functionName = "Step";
        e.messageOptions = 1;
        clip->AddEvent(e);
        const std::vector<uint8_t> bytes = ClipTransferWrite(*clip);

        AnimationClip* back = ClipTransferNewClip();
        ASSERT_TRUE(ClipTransferRead(*back, bytes)) << compressed;
        ASSERT_EQ(back->GetRotationCurves().size(), 1u);
        const AnimationCurveQuat& curve = back->GetRotationCurves()[0].curve;
        ASSERT_EQ(curve.GetKeyCount(), 3);
        for (int i = 0; i < 3; ++i)
        {
            const auto& want = clip->GetRotationCurves()[0].curve.GetKey(i);
            // A tolerance of zero demands the exact value in the plain form; the compressed form
            // may lose a little precision in times and values.
            EXPECT_NEAR(curve.GetKey(i).time, want.time, compressed ? 0.005f : 0.0f);
            EXPECT_NEAR(curve.GetKey(i).value.y, want.value.y, compressed ? 0.01f : 0.0f);
            if (compressed)
            {
                EXPECT_FLOAT_EQ(curve.GetKey(i).inWeight.x, 1.0f / 3.0f);
            }
        }
        ASSERT_EQ(back->GetEvents().size(), 1u);
        EXPECT_EQ(back->GetEvents()[0].functionName, "Step");
        EXPECT_EQ(back->GetEvents()[0].messageOptions, 1);
        DestroySingleObject(clip);
        DestroySingleObject(back);
    }
}

TEST(AnimationClipTransferTests, TheSkipFlagLeavesNoCompressedRotationBytes)
{
    const uint32_t kSkip = 0x2000000;
    AnimationClip* with = ClipTransferNewClip();
    with->AddRotationCurve(ClipTransferRotation(), "Hips");
    with->SetCompressed(true);
    AnimationClip* without = ClipTransferNewClip();
    without->SetCompressed(true);
    // Both hold the same empty rotation list in the stream: no compressed list.
    const std::vector<uint8_t> a = ClipTransferWrite(*with, kSkip);
    const std::vector<uint8_t> b = ClipTransferWrite(*without, kSkip);
    EXPECT_EQ(a, b);
    // Without the flag the empty compressed list is written too, and an empty list costs just its
    // 4-byte count.
    EXPECT_EQ(ClipTransferWrite(*without, 0).size(), a.size() + 4);

    // Reading with the flag leaves the rotation list alone.
    ASSERT_TRUE(ClipTransferRead(*with, b, kSkip));
    // The stream in b holds no rotation curves, so reading the list from it would have brought
    // this count down to 0.
    EXPECT_EQ(with->GetRotationCurves().size(), 1u);
    DestroySingleObject(with);
    DestroySingleObject(without);
}

TEST(AnimationClipTransferTests, OlderDataIsConverted)
{
    // The stored legacy bool is true in each case. Version 5 with type 2 turns it false and with
    // type 1 leaves it true; without the field the stored bool stands, and at version 6 type 2 no
    // longer has a say.
    struct Case
    {
        int version;
        bool hasType;
        int32_t type;
        bool legacy;
    } cases[] = {{5, true, 2, false}, {5, true, 1, true}, {5, false, 0, true}, {6, true, 2, true}};
    for (const Case& c : cases)
    {
        OldStoredClip stored;
        stored.version = c.version;
        stored.hasAnimationType = c.hasType;
        stored.animationType = c.type;
        AnimationClip* clip = ClipTransferNewClip();
        ClipTransferSafeRead(*clip, stored);
        EXPECT_EQ(clip->IsLegacy(), c.legacy) << c.version << " " << c.hasType << " " << c.type;
        DestroySingleObject(clip);
    }

    const RuntimeTypeRecord* animator = GetOrCreateUnregisteredTypeRecord(95);
    // The rename from MotionQ to RootQ needs both an older version and the animator class: at
    // version 4 the first curve changes, while the second, bound to NamedObject, keeps its name at
    // either version.
    for (int version : {4, 5})
    {
        OldStoredClip stored;
        stored.version = version;
        FloatCurve motion;
        motion.attribute = "MotionQ.w";
        motion.classID = animator;
        stored.floatCurves.push_back(motion);
        FloatCurve other = motion;
        other.classID = TypeOf<NamedObject>();
        stored.floatCurves.push_back(other);
        AnimationClip* clip = ClipTransferNewClip();
        ClipTransferSafeRead(*clip, stored);
        ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
        EXPECT_EQ(clip->GetFloatCurves()[0].attribute, version == 4 ? "RootQ.w" : "MotionQ.w");
        EXPECT_EQ(clip->GetFloatCurves()[1].attribute, "MotionQ.w");
        DestroySingleObject(clip);
    }
}

TEST(AnimationClipTransferTests, BooleansPadAndAConstantIsStoredForAClipWithout)
{
    AnimationClip* clip = ClipTransferNewClip();
    const std::vector<uint8_t> bytes = ClipTransferWrite(*clip);
    // Name (length 0), three bools padded to 4, then the empty rotation list.
    ASSERT_GE(bytes.size(), 12u);
    // The name length fills bytes 0 to 3 and the bools bytes 4 to 6, so byte 7 is the padding.
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(bytes[8], 0);  // the rotation count starts on a 4-byte boundary
    EXPECT_NE(clip->GetRuntimeConstant(), nullptr);
    EXPECT_EQ(bytes.size() % 4, 0u);

    AnimationClip* back = ClipTransferNewClip();
    ASSERT_TRUE(ClipTransferRead(*back, bytes));
    EXPECT_NE(back->GetRuntimeConstant(), nullptr);
    // Writing the loaded clip again must give identical bytes, so nothing is lost or added on the
    // way through.
    EXPECT_EQ(ClipTransferWrite(*back), bytes);
    DestroySingleObject(clip);
    DestroySingleObject(back);
}

TEST(AnimationClipTransferTests, TruncatedOrHostileBytesAreRefusedWithoutACrash)
{
    AnimationClip* clip = ClipTransferNewClip();
    clip->AddRotationCurve(ClipTransferRotation(), "Hips");
    AnimationEvent e;
    e.functionName = "Hit";
    clip->AddEvent(e);
    clip->BuildRuntimeClip();
    std::vector<uint8_t> bytes = ClipTransferWrite(*clip);
    // Cuts fall at 0, 7, 14 and so on: 7 ends just before the padding byte, 14 lies inside the
    // first rotation curve. The result is ignored, since what matters is that each short read
    // returns and the clip can still be destroyed.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
    {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        AnimationClip* back = ClipTransferNewClip();
        ClipTransferRead(*back, part);
        DestroySingleObject(back);
    }
    // A huge rotation count where the list starts.
    bytes[8] = 0xff;
    // With the byte before it, this spells the little-endian count 0x7fffffff, about 2.1 billion
    // curves. The offset is 8 because the clip has an empty name.
    bytes[9] = 0xff;
    bytes[10] = 0xff;
    bytes[11] = 0x7f;
    AnimationClip* back = ClipTransferNewClip();
    EXPECT_FALSE(ClipTransferRead(*back, bytes));
    EXPECT_TRUE(back->GetRotationCurves().empty());
    DestroySingleObject(back);
    DestroySingleObject(clip);
}
