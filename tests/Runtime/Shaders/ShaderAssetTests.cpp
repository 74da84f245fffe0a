// The shader object: its stored form through the transfer kinds, the choice
// and decompression of this device's program entry, the checks on stored
// entries and piece tables, and the program-text asset.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/CGProgram.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tests/Runtime/Shaders/LogCapture.h"
#include "tests/Runtime/Shaders/ShaderAssetFixtures.h"

namespace
{
using namespace serializetest;
using namespace shaderfixture;

// Brings the engine up once for the whole test program, not once per test. The classes are
// registered before the object model is initialised, and TearDown goes the other way, shutting the
// object model down before the static cleanups run.
class ShaderAssetEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterShaderClass();
        RegisterCGProgramClass();
        InitializeObjectModel();
        RegisterStoredValueConversions();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registration has to happen before RUN_ALL_TESTS, which a namespace-scope initialiser ensures.
// GoogleTest takes ownership of the environment and deletes it, so nothing here may.
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ShaderAssetEnvironment);

// What QueryRenderer reports to the engine. A test sets it before reading a shader, since the
// entry is chosen during the read; TearDown puts 4 back so the value does not leak into the next
// test.
int s_Renderer = 4;
int QueryRenderer()
{
    return s_Renderer;
}

// Routes the engine's renderer query to s_Renderer and owns the objects the tests make. The
// helpers write a fixture shader to bytes and read it back in two ways: streamed, where the reader
// follows the transfer code alone, and by name, where a type tree describes the bytes.
class ShaderAsset : public testing::Test
{
protected:
    void SetUp() override { SetRealGfxDeviceRendererQuery(&QueryRenderer); }
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        SetRealGfxDeviceRendererQuery(nullptr);
        s_Renderer = 4;
    }
    // The object is recorded in m_Objects and destroyed in TearDown, so a test must not destroy it
    // itself.
    template<class T>
    T* Make()
    {
        T* o = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(o);
        return o;
    }
    // A fixture shader written with the given entries.
    std::vector<uint8_t> WriteFixture(const ShaderProgramBlobs* blobs)
    {
        Shader* shader = Make<Shader>();
        // Deliberately unlike the parsed form's name "Fixture/Colored", which lets a test tell
        // which of the two GetName returns after a read.
        shader->SetName("Fixture");
        *shader->GetParsedForm() = MakeParsedForm();
        shader->GetDependencies().push_back(PPtr<Shader>{0});
        shader->GetNonModifiableTextures()["_Ramp"] = ShaderTextureReference{0};
        shader->GetNonModifiableTextures()["_Noise"] = ShaderTextureReference{0};
        // Null stores the same bytes as empty entries, which the round-trip test checks by
        // comparing with the engine's own write.
        shader->SetProgramBlobsForWriting(blobs);
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*shader, bytes);
        return bytes;
    }
    // Passing a shader as into reads over one that is already loaded, so a test can see what
    // survives from the earlier read.
    Shader* ReadStreamed(const std::vector<uint8_t>& bytes, Shader* into = nullptr)
    {
        Shader* shader = into != nullptr ? into : Make<Shader>();
        ReadObjectFromVector(*shader, bytes);
        return shader;
    }
    // The cache is declared before the reader that works on it, so it is destroyed after it.
    // inBounds, when given, reports whether the reader stayed within the bytes; it is asked only
    // after the transfer has finished.
    Shader* ReadByName(const std::vector<uint8_t>& bytes, const TypeTree& tree, bool* inBounds = nullptr)
    {
        Shader* shader = Make<Shader>();
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        shader->VirtualRedirectTransfer(reader);
        if (inBounds != nullptr)
            *inBounds = !reader.GetCachedReader().IsOutOfBounds();
        return shader;
    }
    std::vector<Object*> m_Objects;
};

// The fill byte serves as a marker: a lookup that returns data[0] == 2 has found the piece made
// with 2.
std::vector<uint8_t> Piece(uint8_t fill, size_t size)
{
    return std::vector<uint8_t>(size, fill);
}

// Compares whole byte vectors, so a field that either reader drops or misplaces fails here even
// when no check names it. The tree is also walked over the bytes first, and must account for
// exactly all of them before the by-name read relies on it.
TEST_F(ShaderAsset, RoundTripsStreamedAndByNameToIdenticalBytes)
{
    const ShaderProgramBlobs entries = MakeEntries({{9, MakeProgramBlob({Piece(1, 40), Piece(2, 24)})}});
    const std::vector<uint8_t> bytes = WriteFixture(nullptr);
    Shader* streamed = ReadStreamed(bytes);
    std::vector<uint8_t> again;
    WriteObjectToVector(*streamed, again);
    EXPECT_EQ(again, bytes);

    TypeTree tree;
    GenerateTypeTree(*streamed, tree, 0);
    ASSERT_EQ(WalkBytes(tree.Root(), bytes, 0), bytes.size());
    bool inBounds = false;
    Shader* byName = ReadByName(bytes, tree, &inBounds);
    EXPECT_TRUE(inBounds);
    std::vector<uint8_t> fromByName;
    WriteObjectToVector(*byName, fromByName);
    EXPECT_EQ(fromByName, bytes);
    // The name comes from the parsed form, not from the "Fixture" set with SetName.
    EXPECT_STREQ(byName->GetName(), "Fixture/Colored");
    EXPECT_TRUE(byName->GetShaderIsBaked());
    EXPECT_EQ(byName->GetNonModifiableTextures().size(), 2u);
    EXPECT_EQ(byName->GetParsedForm()->m_PropInfo.m_Props[0].m_Attributes[1], "Gamma");

    // With entries the program blob is read, and the engine's own write
    // leaves the entries empty again.
    const std::vector<uint8_t> packed = WriteFixture(&entries);
    // The renderer is still the default 4 and the only entry is for platform 9. With one entry,
    // index 0 is the only one that can supply a blob.
    Shader* loaded = ReadStreamed(packed);
    EXPECT_EQ(loaded->GetProgramBlob(), MakeProgramBlob({Piece(1, 40), Piece(2, 24)}));
    std::vector<uint8_t> rewritten;
    WriteObjectToVector(*loaded, rewritten);
    EXPECT_EQ(rewritten, bytes);
    TypeTree packedTree;
    GenerateTypeTree(*loaded, packedTree, 0);
    EXPECT_EQ(ReadByName(packed, packedTree)->GetProgramBlob(), loaded->GetProgramBlob());
}

// Works backwards from the end: the flag takes the last 4 bytes, the reference the 12 before it
// and the key the 8 before that. A field added after the flag, or between it and the textures,
// breaks these offsets.
TEST_F(ShaderAsset, TexturesAreFollowedDirectlyByTheAlignedBakedFlag)
{
    Shader* shader = Make<Shader>();
    shader->GetNonModifiableTextures()["_A"] = ShaderTextureReference{0};
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*shader, bytes);
    // ... map count 1, key "_A" (4 + 2 + 2 padding), reference 4 + 8, flag 1 + 3 padding.
    ASSERT_GE(bytes.size(), 28u);
    // The size check above keeps this subtraction and the one of 20 bytes below from wrapping: 4 +
    // 8 + 12 + 4 makes 28.
    const size_t flag = bytes.size() - 4;
    EXPECT_EQ(bytes[flag], 1);
    EXPECT_EQ(bytes[flag + 1] | bytes[flag + 2] | bytes[flag + 3], 0);
    // flag - 20 is the start of the key, where its length is; 4 bytes on is its first character.
    EXPECT_EQ(bytes[flag - 12 - 8 + 4], '_');
}

TEST_F(ShaderAsset, BlobPlatformChoiceTable)
{
    // A null error means that nothing at all may be logged. When the wanted platform is absent the
    // index is still 0, so the message is what separates a fallback from a match in first place;
    // with {14, 14} the first match wins.
    struct Case
    {
        int renderer;
        std::vector<uint32_t> platforms;
        uint32_t index;
        const char* error;
    };
    const Case cases[] = {
        {16, {5, 9, 14}, 2, nullptr},
        {16, {5, 9}, 0, "Desired shader compiler platform 14 is not available in shader blob"},
        {16, {14, 14}, 0, nullptr},
        {2, {5, 4, 9}, 1, nullptr},
        {18, {5, 4, 9}, 1, nullptr},
        {11, {14, 9}, 1, nullptr},
        {4, {5, 9}, 0, nullptr},
        {0, {5}, 0, "Desired shader compiler platform 21 is not available in shader blob"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(FindShaderBlobPlatformIndex(c.platforms, c.renderer), c.index) << c.renderer;
        if (c.error != nullptr)
            EXPECT_EQ(log.Count(c.error), 1) << c.renderer;
        else
            EXPECT_EQ(log.Size(), 0u) << c.renderer;
    }
    EXPECT_EQ(GetShaderCompilerPlatformForRenderer(2), GetShaderCompilerPlatformForRenderer(18));
    EXPECT_EQ(GetShaderCompilerPlatformForRenderer(24), 21u);
}

// Renderer 16 wants platform 14, the last of three entries, so its bytes start at a non-zero
// offset. Each piece is filled with its platform number, which makes a wrong choice visible in the
// data.
TEST_F(ShaderAsset, ReadDecompressesTheEntryOfTheRunningRenderer)
{
    s_Renderer = 16;
    const std::vector<uint8_t> metal = MakeProgramBlob({Piece(14, 100)});
    const ShaderProgramBlobs entries =
        MakeEntries({{5, MakeProgramBlob({Piece(5, 10)})}, {9, MakeProgramBlob({Piece(9, 10)})}, {14, metal}});
    Shader* shader = ReadStreamed(WriteFixture(&entries));
    EXPECT_EQ(shader->GetProgramBlob(), metal);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(shader->GetCompiledProgramPiece(0, data, size));
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(data[0], 14);
    // The blob holds one piece, so index 1 equals the count and is refused.
    EXPECT_FALSE(shader->GetCompiledProgramPiece(1, data, size));
}

// Entries a later read must not use: the first keep the blob of an earlier
// read, the others leave it empty.
TEST_F(ShaderAsset, StoredEntriesAreCheckedBeforeUse)
{
    s_Renderer = 11;
    const std::vector<uint8_t> good = MakeProgramBlob({Piece(3, 64)});
    // Renderer 11 selects platform 9, the only entry here, so each case below damages the entry
    // that will really be used.
    const ShaderProgramBlobs valid = MakeEntries({{9, good}});
    struct Case
    {
        const char* what;
        std::function<void(ShaderProgramBlobs&)> spoil;
        bool keepsPrevious;
    };
    const Case cases[] = {
        {"index past the shorter arrays", [](ShaderProgramBlobs& b) { b.platforms.insert(b.platforms.begin(), 5); }, true},
        {"zero compressed length", [](ShaderProgramBlobs& b) { b.compressedLengths[0] = 0; }, true},
        {"zero decompressed length", [](ShaderProgramBlobs& b) { b.decompressedLengths[0] = 0; }, true},
        {"offset at the end", [](ShaderProgramBlobs& b) { b.offsets[0] = static_cast<uint32_t>(b.compressedBlob.size()); }, true},
        {"range past the end", [](ShaderProgramBlobs& b) { b.compressedLengths[0] += 1; }, false},
        {"range wrapping 32 bits", [](ShaderProgramBlobs& b) { b.offsets[0] = 1; b.compressedLengths[0] = 0xFFFFFFFFu; }, false},
        {"more than LZ4 can make", [](ShaderProgramBlobs& b) { b.decompressedLengths[0] = b.compressedLengths[0] * 255 + 1; }, false},
        {"decode falls short", [](ShaderProgramBlobs& b) { b.decompressedLengths[0] += 1; }, false},
        {"decode fails", [](ShaderProgramBlobs& b) { b.compressedBlob[0] = 0xFF; b.compressedBlob.back() = 0xFF; }, false},
    };
    for (const Case& c : cases)
    {
        // A fresh shader first loads the good entry, then reads the spoiled one on top. Without
        // that first read, a kept blob and a cleared one would both look empty.
        Shader* shader = ReadStreamed(WriteFixture(&valid));
        ASSERT_EQ(shader->GetProgramBlob(), good);
        ShaderProgramBlobs spoiled = valid;
        c.spoil(spoiled);
        ReadStreamed(WriteFixture(&spoiled), shader);
        if (c.keepsPrevious)
            EXPECT_EQ(shader->GetProgramBlob(), good) << c.what;
        else
            EXPECT_TRUE(shader->GetProgramBlob().empty()) << c.what;
    }
}

// The damage is done before compression, so the entry still decompresses and the fault is met only
// when a piece is looked up. With two 8-byte pieces the blob is 36 bytes long, and piece 1 has its
// offset at byte 12 and its length at byte 16.
TEST_F(ShaderAsset, PieceTableIsCheckedAgainstTheBlob)
{
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        uint32_t index;
        bool found;
    };
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const Case cases[] = {
        {"valid", [](std::vector<uint8_t>&) {}, 1, true},
        {"index equal to the count", [](std::vector<uint8_t>&) {}, 2, false},
        {"count past the table", [&](std::vector<uint8_t>& b) { put(b, 0, 0x20000000u); }, 1, false},
        {"offset past the blob", [&](std::vector<uint8_t>& b) { put(b, 12, 0xFFFFFFF0u); }, 1, false},
        {"length past the blob", [&](std::vector<uint8_t>& b) { put(b, 16, 9); }, 1, false},
    };
    s_Renderer = 11;
    for (const Case& c : cases)
    {
        std::vector<uint8_t> blob = MakeProgramBlob({Piece(1, 8), Piece(2, 8)});
        c.spoil(blob);
        const ShaderProgramBlobs entries = MakeEntries({{9, blob}});
        Shader* shader = ReadStreamed(WriteFixture(&entries));
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(shader->GetCompiledProgramPiece(c.index, data, size), c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ(size, 8u);
            EXPECT_EQ(data[0], 2);
        }
    }
    // A shader that was never read has no blob, so even index 0 has to be refused.
    Shader* empty = Make<Shader>();
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(empty->GetCompiledProgramPiece(0, data, size));
}

TEST_F(ShaderAsset, TruncatedStoredShaderReadsWithoutOverrun)
{
    LogCapture log;  // the readers report the overruns
    const ShaderProgramBlobs entries = MakeEntries({{9, MakeProgramBlob({Piece(1, 40)})}});
    const std::vector<uint8_t> bytes = WriteFixture(&entries);
    TypeTree tree;
    GenerateTypeTree(*Make<Shader>(), tree, 0);
    // The cuts fall inside the first 4-byte length, at a third, at half, and 5 bytes from the end,
    // which takes the whole aligned flag and one byte before it.
    for (size_t cut : {size_t(3), bytes.size() / 3, bytes.size() / 2, bytes.size() - 5})
    {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // Has no expectation of its own: the point is that the read returns without running off
        // the bytes.
        ReadStreamed(part);
        bool inBounds = true;
        ReadByName(part, tree, &inBounds);
        EXPECT_FALSE(inBounds) << cut;
    }
    // A string length near 2^32 is refused, not padded into a small one.
    std::vector<uint8_t> huge = bytes;
    // Rounded up to a multiple of 4 this is 2^32, or 0 in 32 bits. It goes over the first 4 bytes
    // of the stored shader, which are a string length.
    const uint32_t length = 0xFFFFFFFDu;
    std::memcpy(huge.data(), &length, 4);
    Shader* shader = ReadStreamed(huge);
    EXPECT_LE(shader->GetParsedForm()->m_Name.size(), huge.size());
}

TEST_F(ShaderAsset, ProgramTextAssetReadsBackAsATextAsset)
{
    CGProgram* program = Make<CGProgram>();
    program->SetName("Program");
    program->SetScript("void main() {}");
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*program, bytes);
    TextAsset* text = Make<TextAsset>();
    text->SetName("Program");
    text->SetScript("void main() {}");
    std::vector<uint8_t> textBytes;
    WriteObjectToVector(*text, textBytes);
    // Equal bytes mean that the program asset stores nothing beyond what a text asset does, so the
    // second program text below is empty after a read.
    EXPECT_EQ(bytes, textBytes);
    CGProgram* read = Make<CGProgram>();
    ReadObjectFromVector(*read, bytes);
    EXPECT_EQ(read->GetScript(), "void main() {}");
    EXPECT_STREQ(read->GetName(), "Program");
    EXPECT_TRUE(read->GetSecondProgramText().empty());
    EXPECT_EQ(read->GetType()->persistentTypeID, 109);
    EXPECT_EQ(TypeOf<Shader>()->persistentTypeID, 48);
}
} // namespace
