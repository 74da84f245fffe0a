// The packer checked by the programs' real consumers: the three built-in
// shaders packed from data/shaders, every GLES text compiled and linked on
// GLES 3 over Mesa with its uniform offsets compared to the binary data,
// every Metal source scanned by the stand-in's library compiler; and the
// stored shaders through both reads.
#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sstream>
#include <string>

#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"
#include "platform/metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramCreation.h"
#include "Runtime/Shaders/GpuPrograms/ParsedProgram.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
// Brings the engine up once for the whole test program, so that shader objects can be produced,
// and takes it down at the end. Static initializers run first, then the types are registered, and
// only then is the object model built over them. The teardown goes the opposite way.
class PackerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterShaderClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The registration happens while statics are initialized, before the tests run. GoogleTest owns
// the environment and deletes it, so this pointer must not be deleted.
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PackerEnvironment);

// The number QueryRenderer reports. It lives at namespace scope because the query is a plain
// function that cannot carry state. In these tests 11 selects the GLES 3 programs and 16 the Metal
// ones.
int s_Renderer = 11;
int QueryRenderer()
{
    return s_Renderer;
}

// Names without folder or extension, as ShaderPath adds both. They are also the parameters of the
// ShaderPacker tests.
const char* const kBuiltinShaders[] = {"Internal-ErrorShader", "Internal-Clear", "Internal-Colored"};

std::string ShaderPath(const char* name)
{
    // ZERUZ_SOURCE_DIR must be set in the environment, because getenv gives null for a missing
    // variable and a string cannot be built from null.
    return std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/" + name + ".shader";
}

struct ShaderDeleter
{
    // Engine objects are given back through DestroySingleObject and not with delete, so a plain
    // unique_ptr would not do.
    void operator()(Shader* s) const { DestroySingleObject(s); }
};
typedef std::unique_ptr<Shader, ShaderDeleter> ShaderPtr;

// Reads packed bytes into a new shader as if the given renderer were running. The same bytes read
// with 11 give GLES pieces and with 16 Metal ones, so the query has to be in place during the
// read.
ShaderPtr ReadOn(int renderer, const std::vector<uint8_t>& bytes)
{
    s_Renderer = renderer;
    SetRealGfxDeviceRendererQuery(&QueryRenderer);
    ShaderPtr shader(static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault)));
    ReadObjectFromVector(*shader, bytes);
    // The query is taken out again once the read is done, so it does not affect code that runs
    // later.
    SetRealGfxDeviceRendererQuery(nullptr);
    return shader;
}

// Every piece of the shader's blob, parsed.
std::vector<std::unique_ptr<SerializedSubProgram>> Pieces(const Shader& shader)
{
    std::vector<std::unique_ptr<SerializedSubProgram>> out;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // Counts up until the shader reports no further piece. Element k of the result is piece k,
    // which lets callers compare m_BlobIndex with the size of the vector.
    for (uint32_t k = 0; shader.GetCompiledProgramPiece(k, data, size); ++k)
    {
        size_t codeOffset = 0;
        // A null result would be stored as well and keep the numbering intact, so callers check
        // each element before using it.
        out.emplace_back(CreateSubProgramFromBinaryData(data, data + size, codeOffset));
    }
    return out;
}

// Packs the shader named by the test parameter before each test. If packing fails, the ASSERT in
// SetUp keeps the test body from running on empty bytes.
class ShaderPacker : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(PackShaderFile(ShaderPath(GetParam()), m_Bytes, error)) << error;
    }
    std::vector<uint8_t> m_Bytes;
};

// Sends the packed bytes through both ways of reading, the streamed one and the one that matches
// fields by name, and expects the same object from each. The last part compares the two platforms.
TEST_P(ShaderPacker, ReadsWriteAndReadAgainAlike)
{
    ShaderPtr streamed = ReadOn(11, m_Bytes);
    EXPECT_FALSE(streamed->GetProgramBlob().empty());
    std::vector<uint8_t> written;
    WriteObjectToVector(*streamed, written);
    ShaderPtr again = ReadOn(11, written);
    std::vector<uint8_t> rewritten;
    WriteObjectToVector(*again, rewritten);
    // Two successive writes are compared with each other and not with the packer's bytes, which
    // shows that reading and writing have settled on one form.
    EXPECT_EQ(rewritten, written);

    // By name against its own tree: the same object.
    TypeTree tree;
    // The tree describes the layout of the streamed shader, and the reader below uses it to find
    // its way through the same packed bytes.
    GenerateTypeTree(*streamed, tree, 0);
    s_Renderer = 11;
    SetRealGfxDeviceRendererQuery(&QueryRenderer);
    // ReadOn cannot be used here because it reads by streaming, so the query is set and cleared by
    // hand around the transfer.
    ShaderPtr byName(static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault)));
    MemoryCacheReader cache(m_Bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, m_Bytes.size());
    byName->VirtualRedirectTransfer(reader);
    SetRealGfxDeviceRendererQuery(nullptr);
    // A tree that did not fit the bytes could lead the reader past the end of its range, so
    // staying inside is checked before the contents.
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    EXPECT_EQ(byName->GetProgramBlob(), streamed->GetProgramBlob());
    std::vector<uint8_t> fromByName;
    WriteObjectToVector(*byName, fromByName);
    EXPECT_EQ(fromByName, written);

    // Every stored variant has its piece on both platforms.
    const SerializedShader& form = *streamed->GetParsedForm();
    ASSERT_FALSE(form.m_SubShaders.empty());
    // One blob index serves both platforms, so the Metal read must yield as many pieces as the
    // GLES read, and each stored index must be below that count.
    const size_t pieces = Pieces(*streamed).size();
    ShaderPtr metal = ReadOn(16, m_Bytes);
    EXPECT_EQ(Pieces(*metal).size(), pieces);
    for (const SerializedPass& pass : form.m_SubShaders[0].m_Passes)
        for (int slot : {1, 2})
            for (const SerializedSubProgram& sub : pass.m_Programs[slot].m_SubPrograms)
                EXPECT_LT(sub.m_BlobIndex, pieces);
}

// Uniforms of a linked program by name: their offsets in their block.
typedef void(GL_APIENTRYP GetUniformIndicesProc)(GLuint, GLsizei, const GLchar* const*, GLuint*);
typedef void(GL_APIENTRYP GetActiveUniformsivProc)(GLuint, GLsizei, const GLuint*, GLenum, GLint*);

template<class F>
F Load(const char* name)
{
    // The address is cast to the type the caller names without any check, so F must match the
    // signature of the GL function exactly, calling convention included.
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// Compiles and links each GLES piece with a real driver, then asks the driver where it placed the
// uniforms and compares that with the offsets the packer stored. A mismatch would make the engine
// write constants to the wrong place.
TEST_P(ShaderPacker, GlesTextsCompileAndLinkWithTheBinaryOffsets)
{
    ASSERT_TRUE(IsEGLAvailable());
    std::shared_ptr<EAGLContext> context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    // The context must be current before the GL calls below, since they act on the current context
    // of the thread.
    ASSERT_TRUE(SetCurrentEAGLContext(context));
    auto createShader = Load<GLuint(GL_APIENTRYP)(GLenum)>("glCreateShader");
    auto shaderSource = Load<void(GL_APIENTRYP)(GLuint, GLsizei, const GLchar* const*, const GLint*)>("glShaderSource");
    auto compileShader = Load<void(GL_APIENTRYP)(GLuint)>("glCompileShader");
    auto getShaderiv = Load<void(GL_APIENTRYP)(GLuint, GLenum, GLint*)>("glGetShaderiv");
    auto getShaderInfoLog = Load<void(GL_APIENTRYP)(GLuint, GLsizei, GLsizei*, GLchar*)>("glGetShaderInfoLog");
    auto createProgram = Load<GLuint(GL_APIENTRYP)()>("glCreateProgram");
    auto attachShader = Load<void(GL_APIENTRYP)(GLuint, GLuint)>("glAttachShader");
    auto bindAttribLocation = Load<void(GL_APIENTRYP)(GLuint, GLuint, const GLchar*)>("glBindAttribLocation");
    auto linkProgram = Load<void(GL_APIENTRYP)(GLuint)>("glLinkProgram");
    auto getProgramiv = Load<void(GL_APIENTRYP)(GLuint, GLenum, GLint*)>("glGetProgramiv");
    auto getProgramInfoLog = Load<void(GL_APIENTRYP)(GLuint, GLsizei, GLsizei*, GLchar*)>("glGetProgramInfoLog");
    auto getAttribLocation = Load<GLint(GL_APIENTRYP)(GLuint, const GLchar*)>("glGetAttribLocation");
    auto getUniformIndices = Load<GetUniformIndicesProc>("glGetUniformIndices");
    auto getActiveUniformsiv = Load<GetActiveUniformsivProc>("glGetActiveUniformsiv");
    auto deleteProgram = Load<void(GL_APIENTRYP)(GLuint)>("glDeleteProgram");
    auto deleteShader = Load<void(GL_APIENTRYP)(GLuint)>("glDeleteShader");
    ASSERT_NE(getActiveUniformsiv, nullptr);

    ShaderPtr shader = ReadOn(11, m_Bytes);
    const auto pieces = Pieces(*shader);
    ASSERT_FALSE(pieces.empty());
    // Counts the offsets that were really compared, because the check below skips names the linked
    // program does not know.
    int checkedOffsets = 0;
    for (const auto& piece : pieces)
    {
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->m_GpuProgramType, kPackerProgramTypeGles3);
        // A GLES piece holds both stages in one text, and ExtractGlesStage cuts out the one asked
        // for.
        const std::string text(piece->m_Code.begin(), piece->m_Code.end());
        {
            // Vertex inputs carry no locations: the device binds them by name.
            std::istringstream lines(ExtractGlesStage(text, "VERTEX"));
            // The search at position 0 only tests how a line begins, and the second condition
            // limits it to inputs, so outputs may still carry a location.
            std::string line;
            while (std::getline(lines, line))
                EXPECT_FALSE(line.rfind("layout(location", 0) == 0 && line.find(" in ") != std::string::npos) << line;
        }
        GLuint program = createProgram();
        GLuint stages[2] = {};
        const char* const kStages[2] = {"VERTEX", "FRAGMENT"};
        const GLenum kTypes[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
        for (int s = 0; s < 2; ++s)
        {
            const std::string body = ExtractGlesStage(text, kStages[s]);
            // GLSL wants the version directive before anything else, so each extracted stage must
            // begin with it at offset 0.
            ASSERT_EQ(body.rfind("#version 300 es", 0), 0u) << kStages[s];
            stages[s] = createShader(kTypes[s]);
            const char* src = body.c_str();
            // With no lengths given, GL reads the source up to its terminator, which c_str
            // supplies.
            shaderSource(stages[s], 1, &src, nullptr);
            compileShader(stages[s]);
            GLint ok = 0;
            getShaderiv(stages[s], GL_COMPILE_STATUS, &ok);
            char log[1024] = {};
            getShaderInfoLog(stages[s], sizeof(log), nullptr, log);
            ASSERT_TRUE(ok) << kStages[s] << ": " << log << "\n" << body;
            attachShader(program, stages[s]);
        }
        // Attributes bound by name, as the device binds mesh channels.
        for (const ShaderBindChannel& c : piece->m_Channels.m_Channels)
            EXPECT_GE(c.source, 0);
        // The position in this table is both the attribute location and the channel's source
        // number: source 3 is in_COLOR0 at location 3. A source above 4 would have no entry here.
        static const char* const kInputs[] = {"in_POSITION0", "in_NORMAL0", "in_TANGENT0", "in_COLOR0", "in_TEXCOORD0"};
        // Locations must be bound before the link, as they take effect only then. GL accepts names
        // the shader does not use, so all five can be bound for every program.
        for (GLuint i = 0; i < 5; ++i)
            bindAttribLocation(program, i, kInputs[i]);
        linkProgram(program);
        GLint linked = 0;
        getProgramiv(program, GL_LINK_STATUS, &linked);
        char log[1024] = {};
        getProgramInfoLog(program, sizeof(log), nullptr, log);
        ASSERT_TRUE(linked) << log;
        // GL gives -1 for an input that is not active after the link, so this also fails for a
        // channel that is stored but not read by the vertex stage.
        for (const ShaderBindChannel& c : piece->m_Channels.m_Channels)
            EXPECT_EQ(getAttribLocation(program, kInputs[c.source]), c.source);

        for (const ConstantBuffer& cb : piece->m_ConstantBuffers)
        {
            // Looks a member up first as "Block.member" and then by its bare name, because GL puts
            // the block name in front only when the block is declared with an instance name.
            auto check = [&](const core::string& member, int32_t offset) {
                const std::string names[2] = {std::string(cb.m_Name.c_str()) + "." + member.c_str(), member.c_str()};
                for (const std::string& name : names)
                {
                    const GLchar* n = name.c_str();
                    GLuint index = GL_INVALID_INDEX;
                    getUniformIndices(program, 1, &n, &index);
                    // The name is unknown in this form, so the next one is tried. If neither is
                    // known, nothing is compared and the count stays as it is.
                    if (index == GL_INVALID_INDEX)
                        continue;
                    GLint glOffset = -1;
                    // GL reports the offset in bytes from the start of the block, and the m_Index
                    // of a vector or matrix parameter has to be in the same unit.
                    getActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &glOffset);
                    EXPECT_EQ(glOffset, offset) << name;
                    ++checkedOffsets;
                    // Stops at the first name found, so a member is compared and counted once.
                    return;
                }
                // A member the stage does not use may be dropped by the linker.
            };
            for (const VectorParameter& v : cb.m_VectorParams)
                check(v.m_Name, v.m_Index);
            for (const MatrixParameter& m : cb.m_MatrixParams)
                check(m.m_Name, m.m_Index);
        }
        // A shader that is still attached is only marked by this call and goes away with the
        // program deleted below.
        deleteShader(stages[0]);
        deleteShader(stages[1]);
        deleteProgram(program);
    }
    // At least one offset must have been compared, or a change of names that made each lookup miss
    // would pass unnoticed. Internal-Clear is left out of this demand.
    if (std::string(GetParam()) != "Internal-Clear")
    {
        EXPECT_GT(checkedOffsets, 0);
    }
    // The context is released from the thread before the shared pointer lets go of it at the end
    // of the test.
    SetCurrentEAGLContext(nullptr);
}

TEST_P(ShaderPacker, MetalSourcesPassTheLibraryScanWithTheirEntryPoints)
{
    // Declared first so that it is destroyed last, after the Metal objects made below.
    MTLAutoreleasePool pool;
    MTLRef<MTLDevice> device = MTLRef<MTLDevice>::Adopt(new MTLDevice(MTLStandInDeviceConfig()));
    ASSERT_TRUE(device);
    ShaderPtr shader = ReadOn(16, m_Bytes);
    const auto pieces = Pieces(*shader);
    ASSERT_FALSE(pieces.empty());
    for (const auto& piece : pieces)
    {
        ASSERT_NE(piece, nullptr);
        const std::vector<uint8_t>& blob = piece->m_Code;
        ASSERT_GE(blob.size(), 36u);
        uint32_t header[4];
        // The header is copied out because a byte vector promises no alignment for 32-bit reads.
        // Word 1 is the offset of the entry name and word 3 the offset of the source, both counted
        // from the start of the blob.
        std::memcpy(header, blob.data(), sizeof(header));
        EXPECT_EQ(header[0], 0xF00DCAFEu);
        EXPECT_EQ(header[2], 2u);
        // Checked before the source is cut out, since an offset past the end would give an invalid
        // range.
        ASSERT_LT(header[3], blob.size());
        // The name is read up to its terminator, while the source below runs to the end of the
        // blob.
        const std::string entry(reinterpret_cast<const char*>(blob.data() + header[1]));
        const std::string source(blob.begin() + header[3], blob.end());
        // A Metal piece holds a single stage, unlike a GLES piece, which carries both.
        EXPECT_TRUE(piece->m_GpuProgramType == kPackerProgramTypeMetalVertex || piece->m_GpuProgramType == kPackerProgramTypeMetalFragment);
        // Buffer indices leave no room for high numbers: with two bindings, only 0 and 1 can pass.
        for (const BufferBinding& b : piece->m_ConstantBufferBindings)
            EXPECT_LT(b.m_Index, static_cast<int32_t>(piece->m_ConstantBufferBindings.size()));
        for (const ShaderBindChannel& c : piece->m_Channels.m_Channels)
            EXPECT_GE(c.target, 13);
        NSError* error = nullptr;
        MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(device->newLibraryWithSource(source, nullptr, &error));
        ASSERT_TRUE(library) << source;
        // The name stored in the blob must be one the compiled library knows, otherwise the engine
        // could not find the function at run time.
        MTLRef<MTLFunction> function = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName(entry));
        EXPECT_TRUE(function) << entry;
        // The twin and its argument map follow the Metal text.
        EXPECT_NE(source.find("GLSL ES twin of " + entry), std::string::npos);
        EXPECT_NE(source.find("#version 310 es"), std::string::npos);
        for (const BufferBinding& b : piece->m_ConstantBufferBindings)
            EXPECT_NE(source.find("buffer " + std::to_string(b.m_Index) + " binding "), std::string::npos) << b.m_Name.c_str();
    }
}

// Runs the three parameterised tests once for each of the three names, nine tests in all.
INSTANTIATE_TEST_SUITE_P(BuiltinShaders, ShaderPacker, testing::ValuesIn(kBuiltinShaders));
} // namespace

namespace
{
// Writes the text under GoogleTest's temporary directory and returns the full path. The file name
// matters to callers, since the packer's error message is expected to contain it.
std::string PackerWriteStage(const char* name, const char* text)
{
    const std::string path = testing::TempDir() + name;
    // Binary mode keeps the line ends exactly as they are in the text.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(text, f);
    std::fclose(f);
    return path;
}
} // namespace

TEST(ShaderPackerCompute, AKernelGetsItsTwinAndStorageBindingsAfterTheUniformBuffers)
{
    // One uniform block (Metal buffer 0) and two storage blocks at GL
    // bindings 3 and 5: Metal buffers 1 and 2.
    const std::string path = PackerWriteStage("packer_kernel.comp",
        "#version 450\n"
        "layout(local_size_x = 8) in;\n"
        "layout(std140, binding = 0) uniform Params { uint scale; };\n"
        "layout(std430, binding = 3) buffer Source { uint src[]; };\n"
        "layout(std430, binding = 5) buffer Target { uint dst[]; };\n"
        "void main() { dst[gl_GlobalInvocationID.x] = src[gl_GlobalInvocationID.x] * scale; }\n");
    std::string source, error;
    ASSERT_TRUE(PackMetalStageFile(PackerStage::kCompute, path, source, error)) << error;
    EXPECT_NE(source.find("kernel void main0("), std::string::npos) << source;
    EXPECT_NE(source.find("layout(local_size_x = 8"), std::string::npos) << source;
    EXPECT_NE(source.find("buffer 0 binding 0 Params\n"), std::string::npos) << source;
    // Each storage block's Metal index (taken after the uniform block) is
    // the one its bindings line pairs with its GL binding.
    std::vector<std::pair<NSUInteger, int>> expected = {{0, 0}};
    // Pairs each storage block with its GL binding from the source above. The Metal index is not
    // assumed but read from the text.
    for (const auto& block : {std::make_pair(std::string("Source"), 3), std::make_pair(std::string("Target"), 5)})
    {
        const size_t declared = source.find("device " + block.first + "& ");
        ASSERT_NE(declared, std::string::npos) << source;
        // The search starts at the block's declaration, so the first buffer attribute found after
        // it is the one of that argument.
        const size_t index = source.find("[[buffer(", declared);
        ASSERT_NE(index, std::string::npos);
        // The marker "[[buffer(" is nine characters long, so the number starts at index + 9, and
        // atoi stops at the closing bracket.
        const int metal = std::atoi(source.c_str() + index + 9);
        // Either storage block may come first, as long as both stay behind the uniform block at 0.
        EXPECT_TRUE(metal == 1 || metal == 2) << metal;
        // If Source gets Metal buffer 1, the line looked for is "buffer 1 binding 3 Source".
        const std::string line = "buffer " + std::to_string(metal) + " binding " + std::to_string(block.second) + " " + block.first + "\n";
        EXPECT_NE(source.find(line), std::string::npos) << line << source;
        expected.emplace_back(static_cast<NSUInteger>(metal), block.second);
    }
    // Both lists are sorted before they are compared, since the order in which buffers are listed
    // does not matter.
    std::sort(expected.begin(), expected.end());

    // The stand-in's library finds the kernel and its twin's bindings.
    MTLAutoreleasePool pool;
    MTLRef<MTLDevice> device = MTLRef<MTLDevice>::Adopt(new MTLDevice(MTLStandInDeviceConfig()));
    MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(device->newLibraryWithSource(source, nullptr, nullptr));
    ASSERT_TRUE(library);
    MTLRef<MTLFunction> kernel = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("main0"));
    // The twin is asserted together with the function because its buffer list is read through the
    // pointer below.
    ASSERT_TRUE(kernel && kernel->standInTwin());
    EXPECT_EQ(kernel->functionType(), MTLFunctionTypeKernel);
    std::vector<std::pair<NSUInteger, int>> buffers = kernel->standInTwin()->buffers;
    std::sort(buffers.begin(), buffers.end());
    EXPECT_EQ(buffers, expected);

    // The kernel uses a name that is not declared, so its compilation must fail, and the message
    // must say which file was at fault.
    const std::string broken = PackerWriteStage("packer_broken.comp", "#version 450\nlayout(local_size_x = 8) in;\nvoid main() { nope; }\n");
    EXPECT_FALSE(PackMetalStageFile(PackerStage::kCompute, broken, source, error));
    EXPECT_NE(error.find("packer_broken.comp"), std::string::npos) << error;
}

// Packs the same two stage files under different entry names and checks that the name reaches the
// declaration, the twin's heading and the compiled library. For vertex stages the attributes and
// the globals buffer are checked too.
TEST(ShaderPackerMetalStage, AStageTakesTheEntryNameItIsGivenWithItsAttributesAndBuffer)
{
    // The device's clear stages: position at 0, colour at 3, the globals.
    const std::string folder = std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/";
    const std::string vertexPath = folder + "InternalClearMetal.vert";
    const std::string fragmentPath = folder + "InternalClearMetal.frag";
    struct Case
    {
        PackerStage stage;
        // An empty entry stands for the default name, and declaration is the piece of Metal text
        // expected for that case.
        std::string path, entry, declaration;
        MTLFunctionType type;
    } const cases[] = {
        {PackerStage::kVertex, vertexPath, "mtlClearVertexShader", "vertex mtlClearVertexShader_out mtlClearVertexShader(", MTLFunctionTypeVertex},
        {PackerStage::kFragment, fragmentPath, "mtlClearFragmentShader", "fragment mtlClearFragmentShader_out mtlClearFragmentShader(",
            MTLFunctionTypeFragment},
        {PackerStage::kVertex, vertexPath, "vprog", "vertex vprog_out vprog(", MTLFunctionTypeVertex},
        {PackerStage::kFragment, fragmentPath, "fshader", "fragment fshader_out fshader(", MTLFunctionTypeFragment},
        // Without a name the stage keeps the default one.
        {PackerStage::kVertex, vertexPath, "", "vertex main0_out main0(", MTLFunctionTypeVertex},
    };
    MTLAutoreleasePool pool;
    MTLRef<MTLDevice> device = MTLRef<MTLDevice>::Adopt(new MTLDevice(MTLStandInDeviceConfig()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        std::string source, error;
        ASSERT_TRUE(PackMetalStageFile(c.stage, c.path, source, error, c.entry)) << error;
        EXPECT_NE(source.find(c.declaration), std::string::npos) << source;
        const std::string entry = c.entry.empty() ? "main0" : c.entry;
        // The line end is part of the search, so a longer name that merely begins with the entry
        // does not match.
        EXPECT_NE(source.find("/* GLSL ES twin of " + entry + "\n"), std::string::npos) << source;
        if (c.stage == PackerStage::kVertex)
        {
            EXPECT_NE(source.find("POSITION0 [[attribute(0)]]"), std::string::npos) << source;
            // The colour keeps index 3 although it is only the second input, so attributes are not
            // renumbered to close gaps.
            EXPECT_NE(source.find("COLOR0 [[attribute(3)]]"), std::string::npos) << source;
            EXPECT_NE(source.find("struct VGlobals"), std::string::npos) << source;
            // Only the start of the argument's name is compared, because the rest of it is not
            // fixed by the test.
            EXPECT_NE(source.find("constant VGlobals& _"), std::string::npos) << source;
            EXPECT_NE(source.find("[[buffer(0)]]"), std::string::npos) << source;
            EXPECT_NE(source.find("buffer 0 binding 0 VGlobals\n"), std::string::npos) << source;
        }
        MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(device->newLibraryWithSource(source, nullptr, nullptr));
        ASSERT_TRUE(library);
        MTLRef<MTLFunction> function = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName(entry));
        ASSERT_TRUE(function);
        EXPECT_EQ(function->functionType(), c.type);
        EXPECT_NE(function->standInTwin(), nullptr);
        // A given name must replace main0 and not be added beside it. The case without a name is
        // skipped, as main0 is its proper entry.
        if (!c.entry.empty())
        {
            EXPECT_FALSE(MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("main0")));
        }
    }
}

namespace
{
// Kept at namespace scope so that the hook lambdas, which capture nothing, can return it. Each
// test that uses it sets it, releases it and puts it back to null.
MTLDevice* g_PackedProgramDevice = nullptr;

// Lists the shader files of the data folder with their extension, so a shader added there is
// covered without a change to the tests. A folder that cannot be opened gives an empty list, which
// the callers catch by asking for at least three names.
std::vector<std::string> DataShaderNames()
{
    const std::string folder = std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/";
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* e = readdir(dir))
        {
            const std::string name = e->d_name;
            // The extension has seven characters, and the strict comparison leaves out a file
            // whose whole name is the extension.
            if (name.size() > 7 && name.compare(name.size() - 7, 7, ".shader") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order, so the names are sorted to make each run go the same way.
    std::sort(names.begin(), names.end());
    return names;
}

// The numbers after each "[[NAME(" in a text.
std::vector<int> MetalIndices(const std::string& text, const std::string& name)
{
    // The result is sorted and without repeats: a text with buffer attributes 2, 0 and 2 gives 0
    // and 2. Callers rely on the last element being the highest.
    std::vector<int> out;
    const std::string marker = "[[" + name + "(";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        out.push_back(std::atoi(text.c_str() + at + marker.size()));
    std::sort(out.begin(), out.end());
    // unique removes only equal neighbours, which is why the sort has to come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}
} // namespace

// Every shader of data/shaders, packed, read on the Metal renderer and made
// into Metal programs: each variant's function exists on the stand-in.
TEST(ShaderPackerMetalPrograms, EveryDataShaderGivesMetalProgramsWhoseFunctionsExist)
{
    // Goes one step further than the library scan: each piece is turned into a GpuProgramMetal,
    // and the function it finds must be of the kind the piece's type states.
    const std::string folder = std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/";
    const std::vector<std::string> names = DataShaderNames();
    ASSERT_GE(names.size(), 3u);

    MTLAutoreleasePool pool;
    MTLStandInDeviceConfig config;
    config.execute = false;
    g_PackedProgramDevice = new MTLDevice(config);
    MetalPlatformHooks hooks;
    hooks.mainMetalDevice = [] { return g_PackedProgramDevice; };
    // The hooks must be in place before the device is created below, so that it works on the
    // MTLDevice made here.
    SetMetalPlatformHooks(hooks);
    // The programs compile on the Metal device's own MTLDevice.
    GetGraphicsCaps() = GraphicsCaps();
    std::unique_ptr<GfxDevice> gfx(CreateGfxDeviceMetal());
    ASSERT_NE(gfx, nullptr);
    size_t programs = 0;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(PackShaderFile(folder + name, bytes, error)) << error;
        ShaderPtr shader = ReadOn(16, bytes);
        const auto pieces = Pieces(*shader);
        EXPECT_FALSE(pieces.empty());
        for (const auto& piece : pieces)
        {
            ASSERT_NE(piece, nullptr);
            const int type = piece->m_GpuProgramType;
            ASSERT_TRUE(type == kPackerProgramTypeMetalVertex || type == kPackerProgramTypeMetalFragment) << type;
            // The program is made directly from the piece's type and code, without the shader
            // system in between.
            std::unique_ptr<GpuProgram> program(CreateGpuProgramMetal(type, piece->m_Code.data(), piece->m_Code.size()));
            ASSERT_NE(program, nullptr);
            GpuProgramMetal* metal = static_cast<GpuProgramMetal*>(program.get());
            EXPECT_EQ(metal->GetKind(), type == kPackerProgramTypeMetalVertex ? GpuProgramMetal::kKindVertex : GpuProgramMetal::kKindFragment);
            EXPECT_FALSE(metal->GetEntryName().empty());
            MTLFunction* function = metal->GetFunction(kMetalNoRemap);
            ASSERT_NE(function, nullptr) << metal->GetEntryName();
            EXPECT_EQ(function->functionType(), type == kPackerProgramTypeMetalVertex ? MTLFunctionTypeVertex : MTLFunctionTypeFragment);
            EXPECT_NE(function->standInTwin(), nullptr);
            ++programs;
        }
    }
    // The graphics device goes first, while the hooks and the MTLDevice it was made on are still
    // there. The caps are put back to their defaults for later tests.
    gfx.reset();
    SetMetalPlatformHooks(MetalPlatformHooks());
    GetGraphicsCaps() = GraphicsCaps();
    MTLRelease(g_PackedProgramDevice);
    g_PackedProgramDevice = nullptr;
    // With three shaders at least six programs are needed, enough for a vertex and a fragment
    // program each.
    EXPECT_GE(programs, 2 * names.size());
}

// Made the shader system's way (the variant, then its program on the Metal
// device), every packed vertex program reads its inputs at the attribute
// indices of its text and binds vertex stream 0 past its last buffer.
TEST(ShaderPackerMetalPrograms, VertexProgramsTakeTheirAttributeIndicesAndStreamsPastTheirBuffers)
{
    // The expected numbers are taken from the Metal text of each program, so the test needs no
    // table of its own and follows the shaders as they change.
    const std::string folder = std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/";
    const std::vector<std::string> names = DataShaderNames();
    ASSERT_GE(names.size(), 3u);
    MTLAutoreleasePool pool;
    MTLStandInDeviceConfig config;
    config.execute = false;
    g_PackedProgramDevice = new MTLDevice(config);
    MetalPlatformHooks hooks;
    hooks.mainMetalDevice = [] { return g_PackedProgramDevice; };
    SetMetalPlatformHooks(hooks);
    GetGraphicsCaps() = GraphicsCaps();
    std::unique_ptr<GfxDevice> gfx(CreateGfxDeviceMetal());
    ASSERT_NE(gfx, nullptr);
    // EnsureGpuProgram below makes programs through the installed factory and the current real
    // device, so both are set before the first variant is created.
    InstallGpuProgramFactoryMetal();
    SetRealGfxDevice(gfx.get());
    size_t checked = 0, withBuffers = 0;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(PackShaderFile(folder + name, bytes, error)) << error;
        ShaderPtr shader = ReadOn(16, bytes);
        // The temporary vector returned by Pieces lives until the loop ends, so the references to
        // its elements stay valid.
        for (const auto& piece : Pieces(*shader))
        {
            if (piece->m_GpuProgramType != kPackerProgramTypeMetalVertex)
                continue;
            ParsedSubProgram* variant = CreateSubProgram(*piece, nullptr, shader.get());
            ASSERT_NE(variant, nullptr);
            // The program is made by this call, so it has to come before GetGpuProgram.
            variant->EnsureGpuProgram();
            const GpuProgramMetal* program = static_cast<const GpuProgramMetal*>(variant->GetGpuProgram());
            ASSERT_NE(program, nullptr);
            const std::string& text = program->GetSource();
            std::vector<int> slots;
            // A negative slot marks a channel the program does not read, and such channels are
            // left out of the comparison.
            for (int channel = 0; channel < kVertexChannelCount; ++channel)
                if (program->channelSlots[channel] >= 0)
                    slots.push_back(program->channelSlots[channel]);
            std::sort(slots.begin(), slots.end());
            // The list from the text has no repeats but the slots are not thinned out, so two
            // channels sharing one attribute index would fail here.
            EXPECT_EQ(slots, MetalIndices(text, "attribute")) << text;
            const std::vector<int> buffers = MetalIndices(text, "buffer");
            // The list is sorted, so its last element is the highest index: with buffers 0 and 1
            // the vertex streams start at 2, and with none they start at 0. A lower start would
            // put a stream on top of a constant buffer.
            EXPECT_EQ(program->GetFirstVertexBufferIndex(), buffers.empty() ? 0 : buffers.back() + 1) << text;
            // Counted so that the end of the test can show that the case with buffers really
            // occurred, and not only the trivial start at 0.
            withBuffers += buffers.empty() ? 0 : 1;
            ++checked;
            // The variant is destroyed inside the loop, while the shader it was created for and
            // the graphics device still exist.
            DestroyParsedSubProgram(variant);
        }
    }
    // The global device pointer is cleared before the device itself is destroyed, so it never
    // points at a dead object. The factory, hooks and caps follow, and the MTLDevice is released
    // last.
    SetRealGfxDevice(nullptr);
    gfx.reset();
    SetGpuProgramFactoryMetal(nullptr);
    SetMetalPlatformHooks(MetalPlatformHooks());
    GetGraphicsCaps() = GraphicsCaps();
    MTLRelease(g_PackedProgramDevice);
    g_PackedProgramDevice = nullptr;
    // Each shader must have given at least one vertex program on average, so the loop cannot pass
    // by skipping everything.
    EXPECT_GE(checked, names.size());
    EXPECT_GT(withBuffers, 0u);
}

// The grab-pass statement: a pass of stored type 2 carrying only its
// texture name (none: the default grab), between ordinary passes.
TEST(ShaderPackerGrabPass, AGrabPassIsStoredAsTypeTwoWithItsTextureName)
{
    // Checks the stored form of a packed shader first and then the parser alone, with short
    // descriptions given as text.
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(PackShaderFile(std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/GrabMirror.shader", bytes, error)) << error;
    ShaderPtr shader = ReadOn(11, bytes);
    const std::vector<SerializedPass>& passes = shader->GetParsedForm()->m_SubShaders.at(0).m_Passes;
    // The count is asserted because the lines below index all three passes.
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[0].m_Type, 0);
    EXPECT_EQ(passes[1].m_Type, 2);
    EXPECT_TRUE(passes[1].m_TextureName.empty());
    // No program bits are set, since a grab pass runs no shader stages.
    EXPECT_EQ(passes[1].m_ProgramMask, 0u);
    EXPECT_EQ(passes[2].m_Type, 0);

    const char* named = "Shader \"T\"\nSubShader\n  GrabPass _Behind\n    Tag LIGHTMODE ALWAYS\n";
    ShaderDescription d;
    ASSERT_TRUE(ParseShaderDescription(named, d, error)) << error;
    // Checked before the pass is indexed. The Tag line under the statement belongs to the same
    // pass and must not open another.
    ASSERT_EQ(d.subShaders.at(0).passes.size(), 1u);
    EXPECT_TRUE(d.subShaders[0].passes[0].grab);
    EXPECT_EQ(d.subShaders[0].passes[0].grabTextureName, "_Behind");
    EXPECT_FALSE(ParseShaderDescription("Shader \"T\"\nSubShader\n  GrabPass\n    Vertex a.vert\n", d, error))
        << "a grab pass runs no programs";
    // The statement takes one texture name at most, so a second word is an error and is not
    // dropped silently.
    EXPECT_FALSE(ParseShaderDescription("Shader \"T\"\nSubShader\n  GrabPass a b\n", d, error));
}
