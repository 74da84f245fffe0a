// The compute shader asset on a recording device: its stored form, the
// variant choice, kernel set-up and limits, values and resources from
// sheets and explicit sets, validation and dispatch; compute buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "tests/Runtime/Shaders/LogCapture.h"

namespace
{
// Sets up the object model once for the whole test program, because class registration is
// process-wide. The compute shader class is registered before the model is initialized, and
// TearDown goes the other way: the model is shut down before the static cleanups run.
class ComputeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterComputeShaderClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registering from a static initializer puts the environment in place before main runs the tests.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_ComputeEnvironment = testing::AddGlobalTestEnvironment(new ComputeEnvironment);

// Remembers what the compute operations were given.
class ComputeDevice : public GfxDeviceNull
{
public:
    explicit ComputeDevice(int renderer) { SetRendererKind(renderer, 1, 0); }
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size, const char* name) override
    {
        programNames.emplace_back(name);
        // A kernel without code makes no program.
        return size == 0 ? nullptr : reinterpret_cast<ComputeProgram*>(&programToken + code[0] % 4);
    }
    void DestroyComputeProgram(ComputeProgram** program) override
    {
        // Counts each request and clears the caller's pointer, so a test can tell programs
        // released through the device from those dropped without it.
        ++destroyed;
        *program = nullptr;
    }
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* handles) override
    {
        for (int i = 0; i < count; ++i)
        {
            // Handles start at 100 on each call, which keeps them non-zero and easy to tell from
            // indices.
            handles[i] = 100 + static_cast<ConstantBufferHandle>(i);
            cbSizes.push_back(sizes[i]);
        }
    }
    void UpdateComputeConstantBuffers(int count, ConstantBufferHandle*, uint32_t dirtyMask, size_t totalSize, const uint8_t* block,
                                      const uint32_t*, const uint32_t*, const uint32_t* bindPoints) override
    {
        // The mask is recorded even when it is zero, so a test can see that a dispatch made the
        // call but had nothing to upload. The block is copied because the pointer belongs to the
        // shader and its contents change with later values.
        updates.push_back(dirtyMask);
        lastBlock.assign(block, block + totalSize);
        lastBindPoints.assign(bindPoints, bindPoints + count);
    }
    void UpdateComputeResources(const GfxComputeResources* r) override
    {
        // Row 1 of the textures array holds the texture ids; that row alone is kept. For targets
        // both the ids and the resolved device buffers are kept, so a test can check that they
        // belong together.
        lastTextureIds.assign(r->textures[1], r->textures[1] + r->textureCount);
        lastTargetIds.assign(r->targetBufferIds, r->targetBufferIds + r->targetCount);
        lastTargetBuffers.assign(r->targetBuffers, r->targetBuffers + r->targetCount);
    }
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override
    {
        dispatches.push_back({program, x, y, z});
    }
    void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset) override
    {
        indirect.push_back({program, args, offset});
    }
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override
    {
        copies.push_back({source, destination, offset});
    }
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override
    {
        // The bytes are copied here, so the record stays valid after the caller's array is gone.
        writes.push_back({buffer, std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size), offset});
    }

    int programToken[4] = {};
    int destroyed = 0;
    std::vector<std::string> programNames;
    std::vector<uint32_t> cbSizes;
    std::vector<uint32_t> updates;
    std::vector<uint8_t> lastBlock;
    std::vector<uint32_t> lastBindPoints, lastTextureIds, lastTargetIds;
    std::vector<GfxBuffer*> lastTargetBuffers;
    struct Dispatched
    {
        ComputeProgram* program;
        int x, y, z;
    };
    std::vector<Dispatched> dispatches;
    struct Indirect
    {
        ComputeProgram* program;
        GfxBuffer* args;
        uint32_t offset;
    };
    std::vector<Indirect> indirect;
    struct Copy
    {
        GfxBuffer* source;
        GfxBuffer* destination;
        uint32_t offset;
    };
    std::vector<Copy> copies;
    struct Write
    {
        GfxBuffer* buffer;
        std::vector<uint8_t> bytes;
        size_t offset;
    };
    std::vector<Write> writes;
};

// Objects made through Object::Produce are handed back to the object system instead of being
// deleted directly, and this lets a unique_ptr do so.
struct ShaderDeleter
{
    void operator()(ComputeShader* s) const { DestroySingleObject(s); }
};
using ComputeShaderPtr = std::unique_ptr<ComputeShader, ShaderDeleter>;

// Produces a shader with no variants. Nothing is created on the device until a test fills the
// variants and calls AwakeFromLoad.
ComputeShaderPtr MakeComputeShader(const char* name = "TestCompute")
{
    ComputeShader* s = static_cast<ComputeShader*>(
        Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    s->SetName(name);
    return ComputeShaderPtr(s);
}

// A texDimension of -1 stands for no expected dimension, as buffers and constant buffers have
// none; a texture passes the dimension that validation compares with the bound one.
ComputeShaderResource Resource(const char* name, int bindPoint, int texDimension = -1)
{
    ComputeShaderResource r;
    r.name = FastPropertyName(name);
    r.bindPoint = bindPoint;
    r.texDimension = texDimension;
    return r;
}

// The offset is in bytes within the constant buffer. Rows and columns give the shape, so 1 by 4 is
// a vector, and an arraySize of 0 means the parameter is not an array.
ComputeShaderParam Param(const char* name, int type, int offset, int rows, int cols, int arraySize = 0)
{
    ComputeShaderParam p;
    p.name = FastPropertyName(name);
    p.type = type;
    p.offset = offset;
    p.rowCount = rows;
    p.colCount = cols;
    p.arraySize = arraySize;
    return p;
}

// Renderer 16 with one constant buffer "Params" (uint count at 0, float
// scale at 4, vector tint at 16) and kernels "Main" (buffer "Result"),
// "Volume" (a texture expecting 3D) and "Append" (an unset counter buffer
// beside "Result").
void FillVariant(ComputeShader& shader, int renderer = 16)
{
    ComputeShaderVariant v;
    v.targetRenderer = renderer;
    ComputeShaderCB cb;
    cb.name = FastPropertyName("Params");
    cb.byteSize = 32;
    // count takes bytes 0 to 3, scale 4 to 7 and tint 16 to 31, which fills the 32 bytes exactly.
    // Type 5 is the unsigned integer and type 0 the float. Tests pass and check these offsets as
    // literal numbers, so moving a parameter means changing them too.
    cb.params = {Param("count", 5, 0, 1, 1), Param("scale", 0, 4, 1, 1), Param("tint", 0, 16, 1, 4)};
    v.constantBuffers.push_back(cb);
    ComputeShaderKernel main;
    main.name = FastPropertyName("Main");
    main.cbs = {Resource("Params", 0)};
    main.outBuffers = {Resource("Result", 1)};
    main.code = {1, 2, 3};
    ComputeShaderKernel volume;
    volume.name = FastPropertyName("Volume");
    volume.textures = {Resource("_Volume", 0, 3)};
    volume.code = {2};
    ComputeShaderKernel append;
    append.name = FastPropertyName("Append");
    // The counter buffer is listed before "Result" on purpose: validation has to pass over the
    // unset counter and still report the unset "Result" behind it.
    append.outBuffers = {Resource("Items_counterBuf", 2), Resource("Result", 1)};
    append.code = {3};
    v.kernels = {main, volume, append};
    shader.GetVariants().push_back(v);
}

// Makes the recording device current and turns compute support on for each test. Both are global
// state, so the old capability is saved and restored, and the device pointer is cleared before the
// member it points to is destroyed.
class ComputeShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps().hasComputeShaders;
        GetGraphicsCaps().hasComputeShaders = true;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGraphicsCaps().hasComputeShaders = m_SavedCaps;
    }
    ComputeDevice m_Device{16};
    bool m_SavedCaps = false;
};

// Copies the word out because the position in a byte vector need not be aligned. The caller must
// make sure that four bytes exist at that position; nothing here checks it.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + at, 4);
    return w;
}
} // namespace

TEST_F(ComputeShaderTest, CodeIsPaddedToFourBytesAndAnEmptyCodeWritesOnlyItsCount)
{
    // Size 0 shows that no padding follows an empty list, and size 5 needs three bytes of padding
    // to reach 8.
    for (size_t codeSize : {size_t(0), size_t(5)})
    {
        ComputeShaderPtr shader = MakeComputeShader("");
        ComputeShaderVariant v;
        v.targetRenderer = 16;
        v.resourcesResolved = true;
        ComputeShaderKernel k;
        k.name = FastPropertyName("K");
        k.code.assign(codeSize, 0xAB);
        k.threadGroupSize[0] = 8;
        v.kernels.push_back(k);
        shader->GetVariants().push_back(v);
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*shader, bytes);
        // name, variant count, renderer, level, kernel count, "K" padded,
        // five empty lists, then the code's count at 48.
        ASSERT_GE(bytes.size(), 52u);
        EXPECT_EQ(Word(bytes, 48), codeSize);
        // The code starts at 52 and is rounded up to four bytes: size 0 gives 52, size 5 gives 52
        // + 8 = 60. The group list stands there as a count of 3 and three words, 16 bytes in all.
        const size_t groups = 52 + (codeSize + 3) / 4 * 4;
        EXPECT_EQ(Word(bytes, groups), 3u) << codeSize;
        EXPECT_EQ(Word(bytes, groups + 4), 8u);
        for (size_t i = 52 + codeSize; i < groups; ++i)
            EXPECT_EQ(bytes[i], 0) << "padding at " << i;
        // constant-buffer count, then the flag byte and its padding.
        EXPECT_EQ(Word(bytes, groups + 16), 0u);
        // After the 16 bytes of group sizes come four bytes for the constant-buffer count and four
        // for the flag with its padding, hence 24.
        EXPECT_EQ(bytes.size(), groups + 24);
        EXPECT_EQ(Word(bytes, groups + 20), 1u);
    }
}

TEST_F(ComputeShaderTest, AStoredGroupCountOfFourKeepsThreeValuesAndReadsOnAfterTheFourth)
{
    ComputeShaderPtr shader = MakeComputeShader("");
    ComputeShaderVariant v;
    v.targetRenderer = 16;
    v.resourcesResolved = true;
    ComputeShaderKernel k;
    k.name = FastPropertyName("K");
    // The code stays empty, so the group list begins at 52: its count there, the three values at
    // 56, 60 and 64, and the next field at 68.
    k.threadGroupSize[0] = 4, k.threadGroupSize[1] = 5, k.threadGroupSize[2] = 6;
    v.kernels.push_back(k);
    ComputeShaderCB cb;
    cb.name = FastPropertyName("Globals");
    cb.byteSize = 48;
    cb.params = {Param("_MainTex", 1, 16, 1, 4)};
    v.constantBuffers.push_back(cb);
    shader->GetVariants().push_back(v);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*shader, bytes);

    // Count 4 with a fourth value after the third.
    std::vector<uint8_t> four(bytes);
    const uint32_t count = 4, extra = 77;
    std::memcpy(four.data() + 52, &count, 4);
    // Inserting at 68 puts the extra word right after the third value and shifts the rest by four
    // bytes. A reader that stopped after three values would take 77 for the constant-buffer count.
    four.insert(four.begin() + 68, reinterpret_cast<const uint8_t*>(&extra), reinterpret_cast<const uint8_t*>(&extra) + 4);
    ComputeShaderPtr read = MakeComputeShader();
    ReadObjectFromVector(*read, four);
    ASSERT_EQ(read->GetVariants().size(), 1u);
    const ComputeShaderVariant& r = read->GetVariants()[0];
    ASSERT_EQ(r.kernels.size(), 1u);
    EXPECT_EQ(r.kernels[0].threadGroupSize[0], 4u);
    EXPECT_EQ(r.kernels[0].threadGroupSize[1], 5u);
    EXPECT_EQ(r.kernels[0].threadGroupSize[2], 6u);
    // The constant buffer comes after the group list, so its correct fields prove that the fourth
    // value was consumed and not merely ignored.
    ASSERT_EQ(r.constantBuffers.size(), 1u);
    EXPECT_EQ(r.constantBuffers[0].byteSize, 48);
    ASSERT_EQ(r.constantBuffers[0].params.size(), 1u);
    EXPECT_EQ(r.constantBuffers[0].params[0].name, FastPropertyName("_MainTex"));
    EXPECT_EQ(r.constantBuffers[0].params[0].offset, 16);
    EXPECT_TRUE(r.resourcesResolved);
    // Resources read have their unstored words at -1.
    EXPECT_EQ(r.kernels[0].cbs.size(), 0u);

    // Read, write, read again: the same bytes.
    std::vector<uint8_t> again;
    WriteObjectToVector(*read, again);
    // The result is compared with the original bytes, not with the four-value form: writing goes
    // back to a count of three.
    EXPECT_EQ(again, bytes);
}

TEST_F(ComputeShaderTest, StoredCountsPastTheBytesLeftReadAsNothing)
{
    ComputeShaderPtr shader = MakeComputeShader("");
    ComputeShaderVariant v;
    v.targetRenderer = 16;
    ComputeShaderKernel k;
    k.name = FastPropertyName("K");
    k.code = {1, 2, 3, 4};
    v.kernels.push_back(k);
    shader->GetVariants().push_back(v);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*shader, bytes);
    // Confirms that offset 48 really is the code's count before the cases below overwrite it.
    ASSERT_EQ(Word(bytes, 48), 4u);
    // Each case overwrites the count at one byte offset. The value 61 is small but still too
    // large: the file has 80 bytes, so 28 remain after the count at 48. It shows that the limit is
    // the data left and not just some huge number.
    struct Case
    {
        size_t at;
        uint32_t count;
    };
    // The code's length, the kernel count and the variant count, each far
    // past the end.
    const Case cases[] = {{48, 0x7FFFFFF0u}, {48, 61}, {16, 0x10000000u}, {4, 0xFFFFFFFFu}};
    LogCapture quiet;
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad(bytes);
        std::memcpy(bad.data() + c.at, &c.count, 4);
        ComputeShaderPtr read = MakeComputeShader();
        ReadObjectFromVector(*read, bad);
        // Totals are taken over whatever came out, because a damaged outer count may leave no
        // variant or one empty variant. In each case no code bytes may appear.
        size_t code = 0, kernels = 0;
        for (const ComputeShaderVariant& rv : read->GetVariants())
        {
            kernels += rv.kernels.size();
            for (const ComputeShaderKernel& rk : rv.kernels)
                code += rk.code.size();
        }
        EXPECT_LE(read->GetVariants().size(), 1u) << c.at;
        EXPECT_LE(kernels, 1u) << c.at;
        EXPECT_EQ(code, 0u) << c.at << ": a length past the bytes left reads nothing";
    }
}

TEST_F(ComputeShaderTest, ReadResourcesKeepTheirDeviceWordsUnsetAndRoundTripByteExact)
{
    ComputeShaderPtr shader = MakeComputeShader();
    FillVariant(*shader);
    // Adds a sampler so that this list is covered by the round trip as well; FillVariant leaves it
    // empty.
    shader->GetVariants()[0].kernels[0].builtinSamplers.push_back({0x15u, 3});
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*shader, bytes);
    ComputeShaderPtr read = MakeComputeShader();
    ReadObjectFromVector(*read, bytes);
    ASSERT_EQ(read->GetVariants().size(), 1u);
    const ComputeShaderKernel& main = read->GetVariants()[0].kernels[0];
    ASSERT_EQ(main.outBuffers.size(), 1u);
    EXPECT_EQ(main.outBuffers[0].name, FastPropertyName("Result"));
    EXPECT_EQ(main.outBuffers[0].bindPoint, 1);
    // The resolved words belong to the device and are not part of the stored form, so a freshly
    // read resource has them at -1 until they are looked up.
    EXPECT_EQ(main.outBuffers[0].resolved[0], -1);
    EXPECT_EQ(main.outBuffers[0].resolved[1], -1);
    ASSERT_EQ(main.builtinSamplers.size(), 1u);
    EXPECT_EQ(main.builtinSamplers[0].sampler, 0x15u);
    std::vector<uint8_t> again;
    WriteObjectToVector(*read, again);
    EXPECT_EQ(again, bytes);
    // Cut short anywhere: nothing read past the end (the reader refuses).
    LogCapture quiet;
    // Steps of 7 bytes make the cut fall at each position within a four-byte word: 0, 7, 14 and 21
    // leave remainders 0, 3, 2 and 1. There is no expectation in the loop; the reads have to
    // return normally.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
    {
        ComputeShaderPtr part = MakeComputeShader();
        ReadObjectFromVector(*part, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    }
}

TEST_F(ComputeShaderTest, GlesVariantsFallBackWithinTheirLevelFamilyOnlyForTheRunningDevice)
{
    ComputeDevice gles(11);
    SetGfxDevice(&gles);
    const int savedLevel = GetGraphicsCaps().gles.level;
    // The running level 6 is deliberately missing from the list below, so an exact match is
    // impossible and the fallback has to decide.
    GetGraphicsCaps().gles.level = 6;
    ComputeShaderPtr shader = MakeComputeShader();
    for (int level : {5, 3, 7})
    {
        ComputeShaderVariant v;
        v.targetRenderer = 11;
        v.targetLevel = level;
        shader->GetVariants().push_back(v);
    }
    // Asked with 24 and 0, the lookup goes by the running device, renderer 11 at level 6. Level 5
    // wins as the highest one not above 6; 3 is lower still and 7 is more than the device offers.
    EXPECT_EQ(shader->FindVariant(24, 0).targetLevel, 5);
    // A named renderer and level needs the exact pair.
    EXPECT_EQ(shader->FindVariant(11, 6).targetLevel, 6);
    // The exact request found no match, so an empty variant for that pair was appended to the
    // three stored ones. A lookup can therefore change the list, and a caller should expect it to
    // grow.
    EXPECT_EQ(shader->GetVariants().size(), 4u);
    EXPECT_TRUE(shader->GetVariants().back().kernels.empty());

    ComputeShaderPtr only7 = MakeComputeShader();
    ComputeShaderVariant v7;
    v7.targetRenderer = 11;
    v7.targetLevel = 7;
    only7->GetVariants().push_back(v7);
    // Level 7 is above the running level, so there is nothing to fall back to. The lookup appends
    // an empty variant for renderer 11 at level 6 and returns a reference into the list.
    ComputeShaderVariant& chosen = only7->FindVariant(24, 0);
    EXPECT_EQ(chosen.targetRenderer, 11);
    EXPECT_EQ(chosen.targetLevel, 6);
    EXPECT_FALSE(chosen.resourcesResolved);
    ASSERT_EQ(only7->GetVariants().size(), 2u);
    // Later lookups find the appended one.
    EXPECT_EQ(&only7->FindVariant(24, 0), &only7->GetVariants()[1]);
    // The level is global and the device is a local of this test, so both are put back before the
    // local goes out of scope.
    GetGraphicsCaps().gles.level = savedLevel;
    SetGfxDevice(&m_Device);
}

TEST_F(ComputeShaderTest, KernelsGetProgramsNamedAfterShaderAndKernelAndOneSharedBlock)
{
    ComputeShaderPtr shader = MakeComputeShader();
    FillVariant(*shader);
    shader->AwakeFromLoad(0);
    ASSERT_EQ(shader->GetKernelCount(), 3);
    // Programs are made in kernel order, so the position in this list equals the kernel index.
    EXPECT_EQ(m_Device.programNames, (std::vector<std::string>{"TestCompute.Main", "TestCompute.Volume", "TestCompute.Append"}));
    EXPECT_EQ(m_Device.cbSizes, std::vector<uint32_t>{32});
    EXPECT_EQ(shader->GetConstantBlock().size(), 32u);
    // Bit n stands for constant buffer n. A fresh block starts dirty, so the first dispatch that
    // binds it uploads it even if no value was ever set.
    EXPECT_EQ(shader->GetDirtyMask(), 1u);
    EXPECT_EQ(shader->GetKernelBinding(0)->cbBindPoints[0], 0u);
    // "Volume" does not use "Params"; its bind point for that buffer is all ones, read here as -1.
    EXPECT_EQ(static_cast<int32_t>(shader->GetKernelBinding(1)->cbBindPoints[0]), -1);
    EXPECT_EQ(shader->FindKernel(FastPropertyName("Append")), 2);
    // A reload releases the programs and makes them again.
    shader->AwakeFromLoad(0);
    // The second load released the three programs of the first and made three new ones, which
    // gives 3 destroyed and 6 created.
    EXPECT_EQ(m_Device.destroyed, 3);
    EXPECT_EQ(m_Device.programNames.size(), 6u);
    // Destroyed after its device is gone, it asks no device for anything.
    SetGfxDevice(nullptr);
    shader.reset();
    SetGfxDevice(&m_Device);
    // Still 3: the programs of the second load were dropped without a call to the device.
    EXPECT_EQ(m_Device.destroyed, 3);
}

TEST_F(ComputeShaderTest, MoreThanSixteenConstantBuffersAreReportedAndTheFirstSixteenKept)
{
    ComputeShaderPtr shader = MakeComputeShader("Wide");
    ComputeShaderVariant v;
    v.targetRenderer = 16;
    ComputeShaderKernel k;
    k.name = FastPropertyName("Many");
    k.code = {1};
    // Indices 0 to 16 make one buffer more than the limit. Sixteen kept buffers of 16 bytes give a
    // 256-byte block, and the dirty mask has its low 16 bits set, 0xFFFF.
    for (int i = 0; i < 17; ++i)
    {
        ComputeShaderCB cb;
        cb.name = FastPropertyName(("Block" + std::to_string(i)).c_str());
        cb.byteSize = 16;
        cb.params = {Param(("value" + std::to_string(i)).c_str(), 0, 0, 1, 1)};
        v.constantBuffers.push_back(cb);
        k.cbs.push_back(Resource(("Block" + std::to_string(i)).c_str(), i));
    }
    v.kernels.push_back(k);
    shader->GetVariants().push_back(v);
    LogCapture log;
    shader->AwakeFromLoad(0);
    EXPECT_EQ(log.Count("There are more constant buffers (17) than the maximum supported (16) in ComputeShader 'Wide' kernel 'Many'."), 1);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(shader->GetConstantBufferCount(), 16);
    EXPECT_EQ(m_Device.cbSizes.size(), 16u);
    EXPECT_EQ(shader->GetConstantBlock().size(), 256u);
    EXPECT_EQ(shader->GetDirtyMask(), 0xFFFFu);
    // Index 15 is the last buffer kept; its bind point shows that the cut removes the seventeenth
    // and not one before it.
    EXPECT_EQ(shader->GetKernelBinding(0)->cbBindPoints[15], 15u);
    // The seventeenth buffer's value has nowhere to go and writes nothing.
    const float value = 1.0f;
    // The call still reports success, and the dispatch after it shows that the kernel works with
    // the buffers that were kept.
    EXPECT_TRUE(shader->SetValueParam(FastPropertyName("value16"), 4, &value, false));
    EXPECT_TRUE(shader->Dispatch(0, 1, 1, 1));
}

TEST_F(ComputeShaderTest, SheetValuesFeedUnsetParametersAndExplicitOnesStay)
{
    ComputeShaderPtr shader = MakeComputeShader();
    FillVariant(*shader);
    shader->AwakeFromLoad(0);
    ComputeBuffer result(4, 4, 0);
    // "Result" must be bound before any dispatch of kernel 0, since validation refuses a kernel
    // with an unset output buffer.
    ASSERT_TRUE(shader->SetBufferParam(0, FastPropertyName("Result"), result.GetBufferHandle(), false));

    // A sheet float of 3.7 into the unsigned parameter stores 3.
    ShaderPropertySheet sheet(kMemDefault);
    sheet.SetFloat(FastPropertyName("count"), 0, 3.7f);
    sheet.SetVector(FastPropertyName("tint"), ShaderVector4f{1, 2, 3, 4}, 0);
    // Parameters without an explicit value are looked up in the sheet while dispatching and
    // written to the block at their own offsets, converted to the parameter's type.
    ASSERT_TRUE(shader->Dispatch(0, 2, 1, 1, &sheet));
    ASSERT_EQ(m_Device.lastBlock.size(), 32u);
    EXPECT_EQ(Word(m_Device.lastBlock, 0), 3u);
    float tint[4];
    std::memcpy(tint, m_Device.lastBlock.data() + 16, 16);
    // Element 2 of the vector is 3, read from byte 16 + 2 * 4 = 24 of the block.
    EXPECT_EQ(tint[2], 3.0f);
    EXPECT_EQ(m_Device.lastTargetIds, std::vector<uint32_t>{result.GetBufferHandle()});
    EXPECT_EQ(m_Device.lastTargetBuffers, std::vector<GfxBuffer*>{result.GetDeviceBuffer()});
    // After the dispatch the parameter is still fed by properties, so a later dispatch can take a
    // new value for it. Setting it explicitly ends that, as "scale" shows below.
    EXPECT_TRUE(shader->HasValueFeed(FastPropertyName("count")));

    // An explicit value survives a change of the global property of its name.
    const float scale = 2.0f;
    shader->SetValueParam(FastPropertyName("scale"), 4, &scale, false);
    EXPECT_FALSE(shader->HasValueFeed(FastPropertyName("scale")));
    GetGlobalShaderProperties().SetFloat(FastPropertyName("scale"), 0, 5.0f);
    GetGlobalShaderProperties().SetFloat(FastPropertyName("count"), 0, 9.0f);
    // Without a sheet the global properties are the source. "count" changes from 3 to 9, while
    // "scale" keeps its explicit 2 although the global one says 5.
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    float stored;
    std::memcpy(&stored, m_Device.lastBlock.data() + 4, 4);
    EXPECT_EQ(stored, 2.0f);
    EXPECT_EQ(Word(m_Device.lastBlock, 0), 9u);
    // The global sheet outlives the test, so its values are cleared to keep them from feeding the
    // shaders of other tests.
    GetGlobalShaderProperties().Clear(false);
}

TEST_F(ComputeShaderTest, TheSameValueTwiceLeavesTheBufferCleanAfterTheFirstDispatch)
{
    ComputeShaderPtr shader = MakeComputeShader();
    FillVariant(*shader);
    shader->AwakeFromLoad(0);
    ComputeBuffer result(4, 4, 0);
    shader->SetBufferParam(0, FastPropertyName("Result"), result.GetBufferHandle(), false);
    const ShaderVector4f tint{0.5f, 0.25f, 1, 1};
    shader->SetValueParam(FastPropertyName("tint"), 16, &tint, false);
    EXPECT_EQ(shader->GetDirtyMask(), 1u);
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_EQ(m_Device.updates.back(), 1u);
    EXPECT_EQ(shader->GetDirtyMask(), 0u);
    // The new bytes equal those in the block, so the buffer is not marked and the next dispatch
    // passes a mask of 0 to the device.
    shader->SetValueParam(FastPropertyName("tint"), 16, &tint, false);
    EXPECT_EQ(shader->GetDirtyMask(), 0u);
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_EQ(m_Device.updates.back(), 0u);
    // Differs from the first vector in its last component alone, 0 instead of 1, which is enough
    // to mark the buffer.
    const ShaderVector4f other{0.5f, 0.25f, 1, 0};
    shader->SetValueParam(FastPropertyName("tint"), 16, &other, false);
    EXPECT_EQ(shader->GetDirtyMask(), 1u);
    // A kernel that does not bind the buffer leaves its bit.
    shader->SetTextureParam(1, FastPropertyName("_Volume"), TextureID{5}, 3, 0, false, false);
    ASSERT_TRUE(shader->Dispatch(1, 1, 1, 1));
    // The upload stays due: a bit is cleared only by a dispatch whose kernel binds that buffer.
    // Clearing it here would leave the device with the old tint at the next dispatch of "Main".
    EXPECT_EQ(shader->GetDirtyMask(), 1u);
}

TEST_F(ComputeShaderTest, ValidationNamesTheFirstProblemAndTheDimensionMismatchOnce)
{
    ComputeShaderPtr shader = MakeComputeShader("Checks");
    FillVariant(*shader);
    shader->AwakeFromLoad(0);
    // The messages are once-only for the process: an earlier run of the
    // case may have logged them for a shader of the same instance id.
    ClearLogMessageOnceCache();
    LogCapture log;
    EXPECT_FALSE(shader->Dispatch(1, 1, 1, 1));
    EXPECT_EQ(log.Count("Compute shader (Checks): Property (_Volume) at kernel index (1) is not set"), 1);
    // Dimension 2 where the kernel expects 3. Both dispatches that follow are refused, but the
    // message is logged once.
    shader->SetTextureParam(1, FastPropertyName("_Volume"), TextureID{7}, 2, 0, false, false);
    EXPECT_FALSE(shader->Dispatch(1, 1, 1, 1));
    EXPECT_FALSE(shader->Dispatch(1, 1, 1, 1));
    EXPECT_EQ(log.Count("Compute shader (Checks): Property (_Volume) at kernel index (1) has mismatching texture dimension (expected 3, got 2)"), 1);
    EXPECT_TRUE(m_Device.dispatches.empty());
    shader->SetTextureParam(1, FastPropertyName("_Volume"), TextureID{7}, 3, 0, false, false);
    EXPECT_TRUE(shader->Dispatch(1, 1, 1, 1));
    EXPECT_EQ(m_Device.lastTextureIds, std::vector<uint32_t>{7});

    // The counter buffer may stay unset, "Result" may not.
    EXPECT_FALSE(shader->ValidateKernel(2));
    EXPECT_EQ(log.Count("Compute shader (Checks): Property (Result) at kernel index (2) is not set"), 1);
    ComputeBuffer result(4, 4, 0);
    shader->SetBufferParam(2, FastPropertyName("Result"), result.GetBufferHandle(), false);
    EXPECT_TRUE(shader->ValidateKernel(2));

    // Random-write textures need the flag; a bound one marks its slot.
    EXPECT_FALSE(shader->SetTextureParam(0, FastPropertyName("Result"), TextureID{9}, 2, 0, false, true));
    EXPECT_EQ(log.Count("Attempting to bind Texture ID 9 as UAV, the texture wasn't created with the UAV usage flag set!"), 1);
    EXPECT_TRUE(shader->SetTextureParam(0, FastPropertyName("Result"), TextureID{9}, 2, 1, false, false));
    // The top bit marks the slot as holding a texture and the low bits keep the bind point, so
    // bind point 1 becomes 0x80000001. Binding a buffer to the same slot below clears the bit
    // again.
    EXPECT_EQ(shader->GetKernelBinding(0)->outputBindPoints[0], 0x80000001u);
    EXPECT_EQ(shader->GetKernelBinding(0)->outputMipLevels[0], 1u);
    shader->SetBufferParam(0, FastPropertyName("Result"), result.GetBufferHandle(), false);
    EXPECT_EQ(shader->GetKernelBinding(0)->outputBindPoints[0], 1u);
}

namespace
{
// Texture 13 exists but cannot be bound; 9 is an ordinary texture; other
// ids name no texture.
class TextureAnswers final : public ShaderTextureQueries
{
public:
    bool unusable = false;
    // An unusable texture reports id 0, so code that used the reported id without asking
    // IsUnusable first would bind nothing in place of what was there.
    int32_t GetTextureID() const override { return unusable ? 0 : 9; }
    int32_t GetCurrentTextureID() const override { return GetTextureID(); }
    int GetDeviceWidth() const override { return 4; }
    int GetDeviceHeight() const override { return 4; }
    int GetDataWidth() const override { return 4; }
    int GetDataHeight() const override { return 4; }
    // The answer is 2, yet the test binds texture 9 with dimension 3 and finds 3 in the slot: the
    // dimension comes from the caller, not from this query.
    int GetDimension() const override { return 2; }
    bool IsUnusable() const override { return unusable; }
    bool GetBindMultisampled() const override { return false; }
    int GetSampleCount() const override { return 1; }
    float GetTexelSizeX() const override { return 0.25f; }
    float GetTexelSizeY() const override { return 0.25f; }
    int GetEncodingMode() const override { return 0; }
    int GetColorSpaceValue() const override { return 0; }
};
// The two answers are static because the caller gets a plain pointer and does not own it. Null
// means that no texture has the id, which the shader treats differently from a texture that exists
// but cannot be used.
const ShaderTextureQueries* AnswerTestTexture(TextureID texture)
{
    static TextureAnswers usable, unusable;
    unusable.unusable = true;
    return texture.m_ID == 13 ? &unusable : texture.m_ID == 9 ? &usable : nullptr;
}
} // namespace

TEST_F(ComputeShaderTest, AnUnusableTextureIsAcceptedAndLeavesEverySlotAsItWas)
{
    ComputeShaderPtr shader = MakeComputeShader("Unusable");
    FillVariant(*shader);
    shader->AwakeFromLoad(0);
    // The query is a process-wide hook. It is reset at the end of the test so that other tests run
    // without it.
    SetComputeTextureQuery(&AnswerTestTexture);
    LogCapture log;
    ShaderPropertySheet sheet(kMemDefault);
    // Gives "_Volume" through a sheet first, so that the slot has a property feed which the
    // explicit texture 9 then has to remove.
    sheet.SetTextureIds(FastPropertyName("_Volume"), 21, 3, 1);
    ASSERT_TRUE(shader->Dispatch(1, 1, 1, 1, &sheet));
    ASSERT_TRUE(shader->HasResourceFeed(1, FastPropertyName("_Volume")));
    ASSERT_TRUE(shader->SetTextureParam(1, FastPropertyName("_Volume"), TextureID{9}, 3, 0, false, false));
    EXPECT_FALSE(shader->HasResourceFeed(1, FastPropertyName("_Volume")));
    // Unusable: success, the slot keeps texture 9, and even a random-write
    // slot without the flag logs nothing.
    EXPECT_TRUE(shader->SetTextureParam(1, FastPropertyName("_Volume"), TextureID{13}, 2, 0, false, false));
    // Texture 13 came with dimension 2, but the slot keeps both the id 9 and the dimension 3; a
    // half-applied change would make validation fail later.
    EXPECT_EQ(shader->GetKernelBinding(1)->textureIds[0], 9u);
    EXPECT_EQ(shader->GetKernelBinding(1)->textureDims[0], 3u);
    EXPECT_TRUE(shader->SetTextureParam(0, FastPropertyName("Result"), TextureID{13}, 2, 0, false, true));
    // The top bit is not set, so the output slot was not turned into a texture slot.
    EXPECT_EQ(shader->GetKernelBinding(0)->outputBindPoints[0], 1u);
    EXPECT_EQ(log.Count("Attempting to bind Texture ID 13 as UAV, the texture wasn't created with the UAV usage flag set!"), 0);
    // Ids no texture has, and id 0, are bound as given.
    EXPECT_TRUE(shader->SetTextureParam(1, FastPropertyName("_Volume"), TextureID{30}, 3, 0, false, false));
    EXPECT_EQ(shader->GetKernelBinding(1)->textureIds[0], 30u);
    EXPECT_TRUE(shader->SetTextureParam(1, FastPropertyName("_Volume"), TextureID{0}, 3, 0, false, false));
    EXPECT_EQ(shader->GetKernelBinding(1)->textureIds[0], 0u);
    SetComputeTextureQuery(nullptr);
}

TEST_F(ComputeShaderTest, DispatchRefusalsAreLoggedAndDispatchNothing)
{
    ComputeShaderPtr shader = MakeComputeShader();
    FillVariant(*shader);
    // Without code the device makes no program for kernel 1, which gives the "invalid" case below.
    shader->GetVariants()[0].kernels[1].code.clear();
    shader->AwakeFromLoad(0);
    ComputeBuffer result(4, 4, 0);
    shader->SetBufferParam(0, FastPropertyName("Result"), result.GetBufferHandle(), false);
    struct Case
    {
        int kernel, x, y, z;
        bool compute;
        const char* message;
    };
    // Each row breaks one condition, with valid kernel indices from 0 to 2. Kernel 1 also has its
    // texture unset, yet the expected message is that it is invalid, so the missing program is
    // noticed before the resources are checked.
    const Case cases[] = {
        {0, 8, 0, 1, true, "Thread group size must be above zero"},
        {0, 1, 1, -1, true, "Thread group size must be above zero"},
        {3, 1, 1, 1, true, "Kernel index (3) out of range"},
        {-1, 1, 1, 1, true, "Kernel index (-1) out of range"},
        {1, 1, 1, 1, true, "Kernel at index (1) is invalid"},
        {0, 1, 1, 1, false, "Platform does not support compute shaders"},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasComputeShaders = c.compute;
        // A new capture for each case, so the count of one entry covers this dispatch alone and
        // shows that a refusal stops at the first problem.
        LogCapture log;
        EXPECT_FALSE(shader->Dispatch(c.kernel, c.x, c.y, c.z));
        ASSERT_EQ(log.Entries().size(), 1u) << c.message;
        EXPECT_EQ(log.Entries()[0].message, c.message);
    }
    GetGraphicsCaps().hasComputeShaders = true;
    EXPECT_TRUE(m_Device.dispatches.empty());
    ASSERT_TRUE(shader->Dispatch(0, 8, 2, 1));
    ASSERT_EQ(m_Device.dispatches.size(), 1u);
    EXPECT_EQ(m_Device.dispatches[0].x, 8);
    EXPECT_EQ(m_Device.dispatches[0].y, 2);
    EXPECT_EQ(m_Device.dispatches[0].program, shader->GetKernelBinding(0)->program);
    // Three elements of four bytes hold the x, y and z group counts that an indirect dispatch
    // takes from the buffer.
    ComputeBuffer args(3, 4, kComputeBufferIndirectArgs);
    ASSERT_TRUE(shader->DispatchIndirect(0, args.GetBufferHandle(), 0));
    ASSERT_EQ(m_Device.indirect.size(), 1u);
    EXPECT_EQ(m_Device.indirect[0].args, args.GetDeviceBuffer());
    LogCapture log;
    // The setters check the kernel index too and refuse before any slot is touched; index 5 is
    // past the last kernel, 2.
    EXPECT_FALSE(shader->SetBufferParam(5, FastPropertyName("Result"), 1, false));
    EXPECT_EQ(log.Count("Kernel index (5) out of range"), 1);
}

TEST_F(ComputeShaderTest, ComputeBuffersTakeTheirUsageBitsCopyCountsAtAlignedOffsetsAndUpload)
{
    struct Usage
    {
        uint32_t flags, target;
    };
    // Without the raw or indirect flag a buffer gets 0x10; raw gives 0x20 in its place and
    // indirect 0x100. Append adds 0x40 and counter adds 0x80, so raw with counter is 0x20 + 0x80 =
    // 0xA0, while append alone is 0x10 + 0x40 = 0x50.
    const Usage usages[] = {{0, 0x10}, {kComputeBufferRaw, 0x20}, {kComputeBufferAppend, 0x50}, {kComputeBufferCounter, 0x90},
                            {kComputeBufferIndirectArgs, 0x100}, {kComputeBufferRaw | kComputeBufferCounter, 0xA0}};
    for (const Usage& u : usages)
    {
        ComputeBuffer b(2, 16, u.flags);
        ASSERT_NE(b.GetDeviceBuffer(), nullptr);
        EXPECT_EQ(b.GetDeviceBuffer()->GetDesc().target, u.target) << u.flags;
        // Two elements with a stride of 16 bytes make 32.
        EXPECT_EQ(b.GetDeviceBuffer()->GetSize(), 32u);
        EXPECT_EQ(b.GetDeviceBuffer()->GetDesc().id, b.GetBufferHandle());
        EXPECT_EQ(ComputeBuffer::FindDeviceBuffer(b.GetBufferHandle()), b.GetDeviceBuffer());
    }
    ComputeBuffer plain(4, 4, 0), append(4, 4, kComputeBufferAppend), target(4, 4, kComputeBufferIndirectArgs);
    LogCapture log;
    // The offset 6 is not a multiple of 4, so the copy is refused with a message before it reaches
    // the device.
    ComputeBuffer::CopyCount(&append, &target, 6);
    EXPECT_EQ(log.Count("dstOffsetBytes must be a multiple of 4"), 1);
    // The offset is fine here, but a plain buffer has no counter to copy, so the device again sees
    // nothing.
    ComputeBuffer::CopyCount(&plain, &target, 8);
    EXPECT_TRUE(m_Device.copies.empty());
    ComputeBuffer::CopyCount(&append, &target, 8);
    ASSERT_EQ(m_Device.copies.size(), 1u);
    EXPECT_EQ(m_Device.copies[0].destination, target.GetDeviceBuffer());
    EXPECT_EQ(m_Device.copies[0].offset, 8u);

    const uint32_t values[2] = {5, 6};
    // Writes 8 bytes starting at byte 4. The two calls after it, with null data and with size 0,
    // must not reach the device, so one write is recorded.
    plain.SetData(values, 8, 4);
    plain.SetData(nullptr, 8, 0);
    plain.SetData(values, 0, 0);
    ASSERT_EQ(m_Device.writes.size(), 1u);
    EXPECT_EQ(m_Device.writes[0].offset, 4u);
    EXPECT_EQ(m_Device.writes[0].bytes.size(), 8u);

    // Without compute support a buffer has neither id nor device buffer.
    GetGraphicsCaps().hasComputeShaders = false;
    ComputeBuffer none(4, 4, 0);
    EXPECT_EQ(none.GetDeviceBuffer(), nullptr);
    EXPECT_EQ(none.GetBufferHandle(), 0u);
    // "plain" was made while compute was supported, and turning the capability off does not take
    // its id away.
    const uint32_t stale = plain.GetBufferHandle();
    GetGraphicsCaps().hasComputeShaders = true;
    {
        ComputeBuffer gone(1, 4, 0);
        EXPECT_NE(ComputeBuffer::FindByID(gone.GetBufferHandle()), nullptr);
    }
    // Its owner is still alive, so the id resolves to the same object even after other buffers
    // were made and destroyed.
    EXPECT_EQ(ComputeBuffer::FindByID(stale), &plain);
}
