/*
 * Writes curves and gradients to bytes and reads them back in two ways: StreamRead takes the bytes
 * in the current layout, while SafeReadStruct is guided by a type tree describing how they were
 * stored. The Stored structs produce the version 1 layouts, with tree and bytes coming from the
 * same Transfer method, so the reader has to convert them. Other tests pin exact sizes and tree
 * lines, damage a key count, or store counts outside the valid range. Polynomials are not part of
 * the data and are built again after reading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
using namespace serializetest;
using particletest::StreamRead;

// Stored forms of version 1, written by the test with the engine's writers.
struct StoredCurveVersion1
{
    // The stored scalar of 2 is a multiplier here: the reader is expected to combine it with the
    // first key of each curve. The curves stay empty unless a test fills them.
    uint16_t minMaxState = kMinMaxCurveTwoConstants;
    float scalar = 2.0f;
    float minScalar = 0.0f;
    AnimationCurve maxCurve, minCurve;
    // The stored tree has to carry the name of the real type, not that of this struct.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Puts version 1 into the tree, which is what tells the reader to convert.
        transfer.SetVersion(1);
        transfer.Transfer(minMaxState, "minMaxState");
        // Pads the two-byte state to four bytes, so scalar starts at offset 4.
        transfer.Align();
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(minScalar, "minScalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
    }
};

// One 32-bit number with red in the lowest byte and alpha in the highest. It shares the type name
// ColorRGBA with the current colour of four floats, so the name alone does not tell the two apart.
struct StoredPackedColor
{
    uint32_t rgba = 0xffffffffu;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(rgba, "rgba"); }
};

struct StoredGradientVersion1
{
    StoredPackedColor keys[8];
    // Times are 16-bit fractions, 65535 standing for 1. The two keys in use sit at the ends, and
    // the other slots stay 0.
    uint16_t ctime[8] = {0, 65535};
    uint16_t atime[8] = {0, 65535};
    int32_t mode = 0;
    uint8_t colorKeys = 2, alphaKeys = 2;
    static const char* GetTypeString() { return "Gradient"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        char name[16];
        for (int i = 0; i < 8; ++i)
        {
            // The field names must match the ones the reader looks up: key0 to key7, then the
            // times likewise.
            snprintf(name, sizeof name, "key%d", i);
            transfer.Transfer(keys[i], name);
        }
        for (int i = 0; i < 8; ++i)
        {
            snprintf(name, sizeof name, "ctime%d", i);
            transfer.Transfer(ctime[i], name);
        }
        for (int i = 0; i < 8; ++i)
        {
            snprintf(name, sizeof name, "atime%d", i);
            transfer.Transfer(atime[i], name);
        }
        transfer.Transfer(mode, "m_Mode");
        transfer.Transfer(colorKeys, "m_NumColorKeys");
        transfer.Transfer(alphaKeys, "m_NumAlphaKeys");
        // The counts end at 32 + 32 + 4 + 2 = 70 bytes, which the alignment pads to 72.
        transfer.Align();
    }
};

struct StoredMinMaxGradientVersion1
{
    uint16_t minMaxState = kMinMaxGradientTwoGradients;
    // Four different bytes in minColor reveal any mix-up of channels: 0x80402010 holds red 0x10,
    // green 0x20, blue 0x40 and alpha 0x80.
    StoredPackedColor minColor{0x80402010u}, maxColor{0xff000000u};
    StoredGradientVersion1 maxGradient, minGradient;
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
    }
};

void SetFirstKey(AnimationCurve& c, float v)
{
    // The second key is fixed at 0, so a reader that took the wrong key would yield 0.
    const Keyframe keys[2] = {Keyframe(0.0f, v), Keyframe(1.0f, 0.0f)};
    c.Assign(keys, 2);
}

std::string JoinTree(const TypeTree& tree)
{
    std::string all;
    // Ends each line with a newline, so a search such as " v2\n" matches only at the end of a
    // line.
    for (const std::string& line : DumpTree(tree))
        all += line + "\n";
    return all;
}
}

TEST(MinMaxCurveTransfer, RoundTripsEveryKindAndKeepsOnlyTheModesCurves)
{
    MinMaxCurve curve(kMemDefault);
    curve.Reset(kMinMaxCurveTwoCurves, 3.0f);
    // Three keys with ends at 0 and 1 fit the two-segment form, and the middle one sets the split
    // at 0.5.
    const Keyframe keys[3] = {Keyframe(0, 1), Keyframe(0.5f, 2), Keyframe(1, 0)};
    curve.EditMaxCurve().Assign(keys, 3);
    // Replacing the keys leaves the polynomials as they were, so they are rebuilt before writing.
    curve.SetOptimized(curve.BuildCurves());
    std::vector<uint8_t> bytes = WriteStruct(curve);

    MinMaxCurve streamed(kMemDefault);
    ASSERT_TRUE(StreamRead(streamed, bytes));
    EXPECT_EQ(streamed.GetState(), kMinMaxCurveTwoCurves);
    EXPECT_EQ(streamed.GetScalar(), 3.0f);
    ASSERT_NE(streamed.GetMaxCurve(), nullptr);
    EXPECT_TRUE(*streamed.GetMaxCurve() == *curve.GetMaxCurve());
    EXPECT_TRUE(streamed.IsOptimized());
    // The split can only come from the middle key, so the reader has built the polynomial from the
    // keys it read.
    EXPECT_EQ(streamed.GetMaxPolynomial()->splitTime, 0.5f);

    TypeTree tree;
    GenerateStructTree(curve, tree, "MinMaxCurve");
    const std::string dump = JoinTree(tree);
    EXPECT_EQ(dump.find("0 Base:MinMaxCurve"), 0u) << dump;
    EXPECT_NE(dump.find(" v2\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("1 minMaxState:UInt16 2 0x4000"), std::string::npos) << dump;
    EXPECT_NE(dump.find("1 minCurve:AnimationCurve"), std::string::npos) << dump;
    // Walking the tree over the bytes must use up exactly what was written; otherwise tree and
    // writer disagree about the layout.
    EXPECT_EQ(WalkBytes(TypeTreeIterator(&tree, 0), bytes, 0), bytes.size());
    MinMaxCurve safe(kMemDefault);
    ASSERT_TRUE(SafeReadStruct(safe, tree, bytes, "MinMaxCurve"));
    EXPECT_TRUE(*safe.GetMinCurve() == *curve.GetMinCurve());
    EXPECT_TRUE(safe.IsOptimized());

    // A constant writes empty curves in place of the ones it holds.
    curve.SetState(kMinMaxCurveConstant);
    MinMaxCurve constant(kMemDefault);
    ASSERT_TRUE(StreamRead(constant, WriteStruct(curve)));
    EXPECT_EQ(constant.GetMaxCurve(), nullptr);
    EXPECT_FALSE(constant.IsOptimized());
    // State, padding and two scalars take 2 + 2 + 4 + 4 = 12 bytes. Each empty curve has a 4-byte
    // key count and 12 more bytes, so the total is 44.
    EXPECT_EQ(WriteStruct(curve).size(), 12u + 2 * (4u + 12u));
}

TEST(MinMaxCurveTransfer, VersionOneConstantsComeFromTheCurves)
{
    StoredCurveVersion1 stored;
    SetFirstKey(stored.maxCurve, 0.8f);
    SetFirstKey(stored.minCurve, 0.2f);
    TypeTree tree;
    GenerateStructTree(stored, tree, "MinMaxCurve");
    const std::vector<uint8_t> bytes = WriteStruct(stored);
    MinMaxCurve curve(kMemDefault);
    ASSERT_TRUE(SafeReadStruct(curve, tree, bytes, "MinMaxCurve"));
    // First key times stored scalar: 0.2 x 2 = 0.4 and, below, 0.8 x 2 = 1.6. The stored minScalar
    // of 0 is replaced.
    EXPECT_FLOAT_EQ(curve.GetMinScalar(), 0.4f);
    EXPECT_FLOAT_EQ(curve.GetScalar(), 1.6f);
    // The curves serve to work out the constants and are not kept in a constant mode.
    EXPECT_EQ(curve.GetMaxCurve(), nullptr);

    // No keys: the constants read as 0.
    StoredCurveVersion1 empty;
    TypeTree emptyTree;
    GenerateStructTree(empty, emptyTree, "MinMaxCurve");
    MinMaxCurve zero(kMemDefault);
    ASSERT_TRUE(SafeReadStruct(zero, emptyTree, WriteStruct(empty), "MinMaxCurve"));
    // The stored scalar is still 2, but with no first key to multiply it the result is 0.
    EXPECT_EQ(zero.GetScalar(), 0.0f);
    EXPECT_EQ(zero.GetMinScalar(), 0.0f);
}

TEST(MinMaxCurveTransfer, AKeyCountBeyondTheBytesLeftIsRefusedBeforeAllocating)
{
    MinMaxCurve curve(kMemDefault);
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    std::vector<uint8_t> bytes = WriteStruct(curve);
    // The max curve's key count sits right after state, scalar and minScalar.
    const int32_t huge = 0x10000000;
    std::memcpy(bytes.data() + 12, &huge, 4);
    MinMaxCurve read(kMemDefault);
    EXPECT_FALSE(StreamRead(read, bytes));
    // The curve object exists, yet the refused count has left it without keys.
    EXPECT_EQ(read.GetMaxCurve()->GetKeyCount(), 0);
}

TEST(MinMaxGradientTransfer, ModesGradientsAndTheirSerializedForm)
{
    MinMaxGradient g(kMemDefault);
    g.Reset(kMinMaxGradientTwoGradients);
    ASSERT_NE(g.GetMaxGradient(), nullptr);
    ASSERT_NE(g.GetMinGradient(), nullptr);
    g.EditMaxGradient().m_Keys[0] = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    g.minColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    MinMaxGradient copy(kMemDefault);
    ASSERT_TRUE(StreamRead(copy, WriteStruct(g)));
    EXPECT_EQ(copy.GetState(), kMinMaxGradientTwoGradients);
    EXPECT_TRUE(*copy.GetMaxGradient() == *g.GetMaxGradient());
    EXPECT_EQ(copy.minColor, g.minColor);

    // Mode 0 still writes two (default) gradients and reads none into place.
    MinMaxGradient constant(kMemDefault);
    constant.Reset(kMinMaxGradientColor);
    const std::vector<uint8_t> bytes = WriteStruct(constant);
    // Eight colours of 16 bytes, sixteen times of 2, the mode, two one-byte counts and 2 bytes of
    // padding make 168. The tree below says 166 because it leaves out the padding. With 4 bytes of
    // state and 32 of colours the whole is 372 bytes.
    const size_t gradientBytes = 8 * 16 + 16 * 2 + 4 + 2 + 2;
    EXPECT_EQ(bytes.size(), 4 + 32 + 2 * gradientBytes);
    Gradient defaults;
    const std::vector<uint8_t> defaultBytes = [&] {
        std::vector<uint8_t> out;
        MemoryCacheWriter cache(out);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().InitWrite(cache);
        TransferGradient(defaults, writer);
        // Finishes the cached writer before out is returned, so that it holds the complete
        // gradient.
        writer.GetCachedWriter().CompleteWriting();
        return out;
    }();
    // The first gradient starts at 36, after 4 bytes of padded state and two 16-byte colours.
    EXPECT_TRUE(std::equal(defaultBytes.begin(), defaultBytes.end(), bytes.begin() + 36));
    MinMaxGradient read(kMemDefault);
    ASSERT_TRUE(StreamRead(read, bytes));
    EXPECT_EQ(read.GetMaxGradient(), nullptr);

    TypeTree tree;
    GenerateStructTree(g, tree, "MinMaxGradient");
    const std::string dump = JoinTree(tree);
    EXPECT_NE(dump.find("1 minColor:ColorRGBA 16 0x200000"), std::string::npos) << dump;
    EXPECT_NE(dump.find("2 key0:ColorRGBA 16 0x200001"), std::string::npos) << dump;
    EXPECT_NE(dump.find("3 r:float 4 0x200001"), std::string::npos) << dump;
    EXPECT_NE(dump.find("2 m_NumAlphaKeys:UInt8 1 0x4001"), std::string::npos) << dump;
    EXPECT_NE(dump.find("1 maxGradient:Gradient 166 0x8001 v2"), std::string::npos) << dump;
    MinMaxGradient safe(kMemDefault);
    ASSERT_TRUE(SafeReadStruct(safe, tree, WriteStruct(g), "MinMaxGradient"));
    // Both gradients are compared, so swapping max and min on the tree-guided path would show.
    EXPECT_TRUE(*safe.GetMaxGradient() == *g.GetMaxGradient());
    EXPECT_TRUE(*safe.GetMinGradient() == *g.GetMinGradient());
}

TEST(MinMaxGradientTransfer, StoredKeyCountsAreRepaired)
{
    const struct
    {
        // Counts are brought into the range 2 to 8: 0 and 1 become 2, 12 and 255 become 8, and 3
        // and 8 stay. Colour and alpha counts are repaired independently.
        uint8_t colorKeys, alphaKeys, readColor, readAlpha;
    } cases[] = {{1, 2, 2, 2}, {0, 1, 2, 2}, {12, 9, 8, 8}, {255, 3, 8, 3}, {8, 8, 8, 8}};
    for (const auto& c : cases)
    {
        MinMaxGradient g(kMemDefault);
        g.Reset(kMinMaxGradientGradient);
        Gradient& stored = g.EditMaxGradient();
        stored.m_Keys[0] = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
        // A time other than 0, so the repair of a single key visibly moves it to the start.
        stored.m_ColorTimes[0] = 900;
        stored.m_NumColorKeys = c.colorKeys;
        stored.m_NumAlphaKeys = c.alphaKeys;
        std::vector<uint8_t> bytes = WriteStruct(g);
        TypeTree tree;
        GenerateStructTree(g, tree, "MinMaxGradient");
        MinMaxGradient streamed(kMemDefault), safe(kMemDefault);
        ASSERT_TRUE(StreamRead(streamed, bytes));
        ASSERT_TRUE(SafeReadStruct(safe, tree, bytes, "MinMaxGradient"));
        // Both read paths must make the same repair.
        for (const MinMaxGradient* r : {&streamed, &safe})
        {
            const Gradient& read = *r->GetMaxGradient();
            EXPECT_EQ(read.m_NumColorKeys, c.readColor) << int(c.colorKeys);
            EXPECT_EQ(read.m_NumAlphaKeys, c.readAlpha) << int(c.alphaKeys);
            if (c.colorKeys < 2)
            {
                // One key reads as the same colour at 0 and 65535.
                EXPECT_EQ(read.m_ColorTimes[0], 0);
                EXPECT_EQ(read.m_ColorTimes[1], 65535);
                EXPECT_EQ(read.m_Keys[1].r, 0.2f);
                EXPECT_EQ(read.m_Keys[1].b, 0.6f);
            }
        }
    }
}

TEST(MinMaxGradientTransfer, VersionOneColoursArePacked)
{
    StoredMinMaxGradientVersion1 stored;
    stored.maxGradient.keys[0].rgba = 0xff0000ffu;  // red, alpha 1
    stored.maxGradient.keys[1].rgba = 0x80ff0000u;  // blue, alpha 128
    // A count of 1 in the old layout must be repaired too, after its colours have been converted.
    stored.minGradient.colorKeys = 1;
    TypeTree tree;
    GenerateStructTree(stored, tree, "MinMaxGradient");
    MinMaxGradient g(kMemDefault);
    ASSERT_TRUE(SafeReadStruct(g, tree, WriteStruct(stored), "MinMaxGradient"));
    // The bytes of 0x80402010 from lowest to highest, each divided by 255.
    EXPECT_EQ(g.minColor, ColorRGBAf(0x10 / 255.0f, 0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f));
    EXPECT_EQ(g.maxColor, ColorRGBAf(0, 0, 0, 1));
    ASSERT_NE(g.GetMaxGradient(), nullptr);
    EXPECT_EQ(g.GetMaxGradient()->m_Keys[0], ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(g.GetMaxGradient()->m_Keys[1], ColorRGBAf(0, 0, 1, 128 / 255.0f));
    EXPECT_EQ(g.GetMinGradient()->m_NumColorKeys, 2);
}

TEST(MinMaxCurveTransfer, ResetAndTheReferenceVisitor)
{
    MinMaxCurve curve(kMemDefault);
    curve.Reset(kMinMaxCurveCurve, 5.0f);
    EXPECT_EQ(curve.GetScalar(), 5.0f);
    // Reset gives the same value to both scalars, so code that wants another minScalar must set it
    // afterwards.
    EXPECT_EQ(curve.GetMinScalar(), 5.0f);
    EXPECT_TRUE(curve.IsOptimized());
    ASSERT_EQ(curve.GetMaxCurve()->GetKeyCount(), 2);
    EXPECT_EQ(curve.GetMaxCurve()->GetKey(1).value, 1.0f);
    EXPECT_EQ(curve.GetMaxPolynomial()->Evaluate(0.5f), 2.5f);  // the ramp times the scalar

    // The visitor only makes the sources of the mode exist.
    struct SameID : GenerateIDFunctor
    {
        // Leaves IDs unchanged, so the remapper has no effect on references and just drives
        // Transfer.
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id; }
    } functor;
    PPtrRemapper remapper(functor, 0, false);
    MinMaxCurve twoCurves(kMemDefault);
    twoCurves.SetState(kMinMaxCurveTwoCurves);
    // Setting the state is followed by this visit before the curves are examined; no data is read
    // to fill them.
    twoCurves.Transfer(remapper);
    EXPECT_NE(twoCurves.GetMaxCurve(), nullptr);
    EXPECT_NE(twoCurves.GetMinCurve(), nullptr);
    MinMaxGradient gradient(kMemDefault);
    gradient.SetMode(kMinMaxGradientColor);
    gradient.Reset(kMinMaxGradientColor);
    EXPECT_EQ(gradient.GetMaxGradient(), nullptr);
    MinMaxGradient random(kMemDefault);
    random.Reset(kMinMaxGradientRandomColor);
    // Random colour draws on a single gradient, so max exists and min stays null.
    EXPECT_NE(random.GetMaxGradient(), nullptr);
    EXPECT_EQ(random.GetMinGradient(), nullptr);
}
