// Cube maps, 2D arrays and volumes uploaded through their texture classes
// to the GLES device on Mesa's software rasteriser, sampled by a small
// program at one direction, layer or depth into a 1 x 1 device target and
// read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

namespace
{
// Brings the engine's type system up once before the first test of the program and takes it down
// after the last, so that every fixture instance finds the texture classes registered and the
// object model running.
class LayeredGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        // The three texture classes that the tests make through Make<T> are registered ahead of
        // InitializeObjectModel, so they are known by the time the object model is set up.
        RegisterCubemapClass();
        RegisterTexture3DClass();
        RegisterTexture2DArrayClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        // Undoes SetUp from the end: the object model is shut down while the static state it was
        // built on still exists.
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment and deletes it, so the pointer kept here must not be freed.
const testing::Environment* const s_LayeredGlesEnvironment = testing::AddGlobalTestEnvironment(new LayeredGlesEnvironment);

// Passes positions through as clip coordinates, so a quad with corners at -1 and 1 covers the
// target's single pixel whatever the viewport size.
const char* const kProbeVertex = "#version 300 es\n"
                                 "in vec2 pos;\n"
                                 "void main() { gl_Position = vec4(pos, 0.0, 1.0); }\n";

// The three samplers, each read at the uniform coordinate and level.
struct ProbeKind
{
    // Has to agree with the sampler type in the fragment source, since Probe binds the texture to
    // this target on the unit the sampler reads.
    GLenum target;
    const char* fragment;
};
// Here `at` is a direction. Its largest component picks the face and its length does not matter.
// The level is given explicitly, because a one-pixel target offers no useful derivatives to choose
// one.
const ProbeKind kCubeProbe = {GL_TEXTURE_CUBE_MAP, "#version 300 es\n"
                                                   "precision highp float;\n"
                                                   "uniform highp samplerCube tex;\n"
                                                   "uniform vec3 at;\n"
                                                   "uniform float lod;\n"
                                                   "out vec4 colour;\n"
                                                   "void main() { colour = textureLod(tex, at, lod); }\n"};
// The third component of `at` is the layer itself, not a normalised coordinate: 2.0 reads layer 2.
const ProbeKind kArrayProbe = {GL_TEXTURE_2D_ARRAY, "#version 300 es\n"
                                                    "precision highp float;\n"
                                                    "uniform highp sampler2DArray tex;\n"
                                                    "uniform vec3 at;\n"
                                                    "uniform float lod;\n"
                                                    "out vec4 colour;\n"
                                                    "void main() { colour = textureLod(tex, at, lod); }\n"};
// All three components are normalised, so a depth is addressed by its centre: depth 1 of 4 lies at
// 1.5 / 4 = 0.375.
const ProbeKind kVolumeProbe = {GL_TEXTURE_3D, "#version 300 es\n"
                                               "precision highp float;\n"
                                               "uniform highp sampler3D tex;\n"
                                               "uniform vec3 at;\n"
                                               "uniform float lod;\n"
                                               "out vec4 colour;\n"
                                               "void main() { colour = textureLod(tex, at, lod); }\n"};

// Six different colours, so a face or layer stored in the wrong place reads back as a mismatch.
// Each has alpha 255, which also keeps it apart from an all-zero pixel.
const uint8_t kLayerColours[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                     {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

// Owns everything a test makes on the device. The helpers append to the lists below and TearDown
// empties the device through them, so tests return early on a failed assertion without cleaning
// up.
class LayeredOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside Create ends SetUp here, which leaves m_Device null. TearDown
        // still runs and relies on that null to skip the GL clean-up.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
    }
    void TearDown() override
    {
        // The upload service gets one more turn before the resource files and the textures that an
        // upload could refer to are removed.
        GetTextureUploadService().Update();
        for (const std::string& file : m_Files)
            std::remove(file.c_str());
        // rmdir removes only an empty directory, so the files have to be deleted first.
        if (!m_Folder.empty())
            rmdir(m_Folder.c_str());
        // Textures are destroyed while the device they were uploaded to still exists.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        if (m_Device != nullptr)
        {
            GlesFunctionTable& gl = m_Device->GetFunctionTable();
            for (GLuint program : m_Programs)
                gl.glDeleteProgram(program);
            // Both names stay 0 until the first Probe, so a test that never probed has nothing to
            // delete here.
            if (m_Buffer != 0)
                gl.glDeleteBuffers(1, &m_Buffer);
            if (m_VertexArray != 0)
                gl.glDeleteVertexArrays(1, &m_VertexArray);
            // The call receives the address of the loop's own copy, so the entries of m_Surfaces
            // keep their old values and must not be used afterwards.
            for (RenderSurfaceBase* s : m_Surfaces)
                m_Device->DestroyRenderSurface(&s);
        }
        // Comes last, because the function table used above belongs to this device.
        m_Gles.Destroy();
        m_Device = nullptr;
    }

    // Creates an engine object by its class, gives it an instance ID and resets it before use. The
    // fixture owns the result and destroys it in TearDown, so a test must not destroy it as well.
    template<class T>
    T* Make()
    {
        T* t = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, ObjectCreationMode(0)));
        Object::AllocateAndAssignInstanceID(t);
        t->Reset();
        t->SetStoredColorSpace(0);
        m_Objects.push_back(t);
        return t;
    }

    // The caller owns the returned shader. The check is an EXPECT because fatal assertions need a
    // void function; a shader that failed to compile then also shows up as a failed link in Probe.
    GLuint Compile(GLenum type, const char* source)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        const GLuint shader = gl.glCreateShader(type);
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        GLint ok = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_TRUE);
        return shader;
    }

    // The texture sampled at `at` and `lod` into a new 1 x 1 target, as
    // RGBA bytes.
    uint32_t Probe(const ProbeKind& kind, TextureID texture, float x, float y, float z, float lod = 0.0f)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        // Each call builds its own program, which stays alive in m_Programs until TearDown.
        const GLuint vs = Compile(GL_VERTEX_SHADER, kProbeVertex);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, kind.fragment);
        const GLuint program = gl.glCreateProgram();
        m_Programs.push_back(program);
        gl.glAttachShader(program, vs);
        gl.glAttachShader(program, fs);
        // An attribute location takes effect at the next link, so this must precede glLinkProgram.
        // Location 0 is the one the vertex array feeds.
        gl.glBindAttribLocation(program, 0, "pos");
        gl.glLinkProgram(program);
        // The shaders are still attached, so this only marks them. GL frees them when the program
        // is deleted.
        gl.glDeleteShader(vs);
        gl.glDeleteShader(fs);
        GLint linked = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // The quad is made by the first probe and reused. The vertex array remembers the buffer
        // and the layout of attribute 0, so later probes only bind it again.
        if (m_VertexArray == 0)
        {
            const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
            gl.glGenVertexArrays(1, &m_VertexArray);
            gl.glBindVertexArray(m_VertexArray);
            gl.glGenBuffers(1, &m_Buffer);
            gl.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
            gl.glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
            gl.glEnableVertexAttribArray(0);
            // A stride of 0 means tightly packed pairs, and the null pointer is offset 0 into the
            // buffer bound just above.
            gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        RenderSurfaceBase* target = m_Device->CreateRenderColorSurface(AllocateTextureID(), 1, 1, 1, 1, 2, 8, 0);
        EXPECT_NE(target, nullptr);
        // The 0 returned here equals no entry of the colour table, so the caller's comparison
        // fails too.
        if (target == nullptr)
            return 0;
        m_Surfaces.push_back(target);
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        GlesFramebufferCache* cache = m_Device->GetFramebufferCache();
        // The drawing below calls GL directly rather than through the device, so the framebuffer
        // for this target is bound explicitly.
        BindGlFramebuffer(gl, 0, cache->GetColorFramebuffer(target));
        gl.glViewport(0, 0, 1, 1);
        // Any of these states left on by earlier work could blend, reject or mask the one pixel
        // that is compared.
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glUseProgram(program);
        gl.glBindVertexArray(m_VertexArray);
        // Unit 0 is the value given to the sampler uniform below; the two have to agree.
        gl.glActiveTexture(GL_TEXTURE0);
        const GlesTextureRecord* record = GetResource(texture);
        EXPECT_NE(record, nullptr);
        // Without a record, name 0 is bound, so the failed expectation above is reported instead
        // of a null pointer being read.
        gl.glBindTexture(kind.target, record != nullptr ? record->name : 0);
        gl.glUniform1i(gl.glGetUniformLocation(program, "tex"), 0);
        const float at[3] = {x, y, z};
        gl.glUniform3fv(gl.glGetUniformLocation(program, "at"), 1, at);
        gl.glUniform1fv(gl.glGetUniformLocation(program, "lod"), 1, &lod);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        uint32_t pixel = 0;
        // glReadPixels takes its pixels from the framebuffer bound for reading, so the target is
        // bound once more, with 1 in place of the 0 used for drawing.
        BindGlFramebuffer(gl, 1, cache->GetColorFramebuffer(target));
        gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        // GL keeps an error until it is asked for, so this one check covers the calls above as
        // well as the read.
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        return pixel;
    }

    // The bytes in a resource file of a temporary folder, as a texture's
    // streamed data from offset 16.
    StreamingInfo WriteResource(const char* name, const uint8_t* bytes, size_t size)
    {
        if (m_Folder.empty())
        {
            // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
            // writable array and not a string literal.
            char pattern[] = "/tmp/zeruz-gles-layered-XXXXXX";
            EXPECT_NE(mkdtemp(pattern), nullptr);
            m_Folder = pattern;
        }
        const std::string path = m_Folder + "/" + name;
        m_Files.push_back(path);
        // Sixteen filler bytes come before the pixels. A load that ignored the offset would take
        // 0xAB bytes for its first texels, which match no colour.
        std::vector<uint8_t> file(16, 0xAB);
        file.insert(file.end(), bytes, bytes + size);
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr)
        {
            std::fwrite(file.data(), 1, file.size(), f);
            std::fclose(f);
        }
        StreamingInfo info;
        info.offset = 16;
        // The size counts the pixels without the filler: six 4 x 4 faces of 4 bytes per texel give
        // 384, in a file of 400 bytes.
        info.size = uint32_t(size);
        info.path = path.c_str();
        return info;
    }

    // A texture of the same class read from the source's serialized form,
    // which names streamed data and holds no pixels.
    template<class T>
    T* ReadBack(T& source)
    {
        // Serialises the source to memory and reads the bytes into a fresh object with its own
        // instance ID, which the fixture destroys like any other made by Make.
        std::vector<uint8_t> bytes;
        WriteObjectToVector(source, bytes);
        T* t = Make<T>();
        ReadObjectFromVector(*t, bytes);
        return t;
    }

    // Puts byte 0 in the lowest position, as glReadPixels into an integer does on a little-endian
    // machine. Red {255, 0, 0, 255} becomes 0xFF0000FF.
    static uint32_t Packed(const uint8_t* c) { return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24; }

    // Borrowed from m_Gles, valid from a successful Create until Destroy.
    GfxDeviceGLES* m_Device = nullptr;
    MesaGfxDevice m_Gles;
    std::vector<Object*> m_Objects;
    std::vector<RenderSurfaceBase*> m_Surfaces;
    std::vector<GLuint> m_Programs;
    GLuint m_Buffer = 0, m_VertexArray = 0;
    // Empty until the first WriteResource, which makes the folder; later files of the same test
    // share it.
    std::string m_Folder;
    std::vector<std::string> m_Files;
};

TEST_F(LayeredOnGles, EachCubeFaceReadsBackItsColour)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6));
    SharedTextureData* d = cube->GetTextureData();
    // Faces lie one after another, GetImageSize bytes apart. A 4 x 4 face has 16 texels of 4
    // bytes, each set to the colour of its face.
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16; ++i)
            std::memcpy(d->GetData() + d->GetImageSize() * face + i * 4, kLayerColours[face], 4);
    cube->UploadTexture();
    ASSERT_TRUE(cube->IsUploadedToDevice());
    // Face order +X, -X, +Y, -Y, +Z, -Z.
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Each direction hits the centre of a face, where four texels meet. They share one colour, so
    // filtering cannot change the result.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(Probe(kCubeProbe, cube->GetTextureIDValue(), directions[face][0], directions[face][1], directions[face][2]),
                  Packed(kLayerColours[face]))
            << face;
}

TEST_F(LayeredOnGles, ArraySlicesAndVolumeDepthsReadBackTheirColours)
{
    ASSERT_TRUE(GetGraphicsCaps().has3DTextures);
    ASSERT_TRUE(GetGraphicsCaps().has3DAndArrayTextures);
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    for (int layer = 0; layer < 4; ++layer)
        for (int i = 0; i < 16; ++i)
        {
            // The array's layers are placed by its reported slice size, while the volume's offset
            // is worked out from texel counts: depth 2, texel 3 starts at (2 * 16 + 3) * 4 = 140.
            std::memcpy(array->GetPixelData() + array->GetSliceSize() * uint64_t(layer) + i * 4, kLayerColours[layer], 4);
            // The volume uses colours 2 to 5 where the array uses 0 to 3, so at every index the
            // two textures differ and cannot be mistaken for each other.
            std::memcpy(volume->GetPixelData() + (layer * 16 + i) * 4, kLayerColours[layer + 2], 4);
        }
    array->UploadTexture();
    volume->UploadTexture();
    for (int layer = 0; layer < 4; ++layer)
    {
        EXPECT_EQ(Probe(kArrayProbe, array->GetTextureIDValue(), 0.5f, 0.5f, float(layer)), Packed(kLayerColours[layer])) << layer;
        // Samples the centre of each depth, so no neighbouring depth is blended in.
        EXPECT_EQ(Probe(kVolumeProbe, volume->GetTextureIDValue(), 0.5f, 0.5f, (float(layer) + 0.5f) / 4.0f), Packed(kLayerColours[layer + 2]))
            << layer;
    }
}

TEST_F(LayeredOnGles, CheckerCubeRebuiltToItsLastLevelReadsTheAverage)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, kTexInitMipChain, 6));
    // Levels of 4, 2 and 1 texels make three, so the level of detail 2.0 probed below is the 1 x 1
    // level.
    ASSERT_EQ(cube->GetMipmapCount(), 3);
    SharedTextureData* d = cube->GetTextureData();
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Neighbouring texels alternate, so each 2 x 2 block holds two of 255 and two of
                // 0. The mean is 127.5 at level 1 and stays there at level 2, hence 128 with a
                // tolerance of 1.
                const uint8_t v = ((x + y) & 1) != 0 ? 255 : 0;
                uint8_t* texel = d->GetData() + d->GetImageSize() * face + (y * 4 + x) * 4;
                texel[0] = texel[1] = texel[2] = v;
                texel[3] = 255;
            }
    // The loops above filled only level 0, so the average probed at level 2 has to come from this
    // call.
    cube->UpdateImageData();
    const uint32_t got = Probe(kCubeProbe, cube->GetTextureIDValue(), 0, 0, 1, 2.0f);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int((got >> (8 * c)) & 255u), 128, 1) << c;
    // Alpha is 255 in every texel and must survive the averaging exactly.
    EXPECT_EQ(int(got >> 24), 255);
}

// Cubes, volumes and arrays whose pixels lie in a resource file load through
// the upload service, each by its own dimension's upload, and read back
// face by face, depth by depth and layer by layer as stored.
TEST_F(LayeredOnGles, StreamedCubeVolumeAndArrayReadBackAsStored)
{
    ASSERT_TRUE(GetGraphicsCaps().has3DTextures);
    ASSERT_TRUE(GetGraphicsCaps().has3DAndArrayTextures);
    Cubemap* cubeSource = Make<Cubemap>();
    ASSERT_TRUE(cubeSource->InitTexture(4, 4, kTexFormatRGBA32, 0, 6));
    SharedTextureData* d = cubeSource->GetTextureData();
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16; ++i)
            std::memcpy(d->GetData() + d->GetImageSize() * face + i * 4, kLayerColours[face], 4);
    cubeSource->SetIsReadable(false);
    // The file receives the source's own face bytes. The source itself is never uploaded; only the
    // copy read back from its stored form is.
    cubeSource->SetStreamedData(WriteResource("cube.resS", d->GetData(), size_t(d->GetImageSize() * 6)));
    Cubemap* cube = ReadBack(*cubeSource);
    // Starts the streamed upload and leaves it pending. AwakeFromLoad has to bring it to
    // completion, because the cube must be on the device directly afterwards.
    cube->AwakeFromLoadThreaded();
    EXPECT_TRUE(cube->HasPendingAsyncUpload());
    cube->AwakeFromLoad(0);
    ASSERT_TRUE(cube->IsUploadedToDevice());

    // A volume and an array first uploaded directly from zeroed pixels,
    // which frees them, then streamed from files holding the colour table's
    // depths and layers one after the other.
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    std::vector<uint8_t> depths, layers;
    for (int layer = 0; layer < 4; ++layer)
        for (int i = 0; i < 16; ++i)
        {
            depths.insert(depths.end(), kLayerColours[layer + 2], kLayerColours[layer + 2] + 4);
            layers.insert(layers.end(), kLayerColours[layer], kLayerColours[layer] + 4);
        }
    // The files must hold exactly as many bytes as the textures expect: 4 layers of 16 texels of 4
    // bytes, 256 in all.
    ASSERT_EQ(volume->GetDataSize(), depths.size());
    ASSERT_EQ(array->GetDataSize(), layers.size());
    volume->GetStreamData() = WriteResource("volume.resS", depths.data(), depths.size());
    array->GetStreamData() = WriteResource("array.resS", layers.data(), layers.size());
    for (LayeredTexture* t : {static_cast<LayeredTexture*>(volume), static_cast<LayeredTexture*>(array)})
    {
        // The first upload puts zeros on the device. If the streamed load then did nothing, the
        // probes would read 0 and not a table colour.
        std::memset(t->GetPixelData(), 0, size_t(t->GetDataSize()));
        // Set before the upload, since a texture that is not readable gives up its pixels once
        // they are uploaded, as the null check below confirms.
        t->SetIsReadable(false);
        t->UploadTexture();
        ASSERT_EQ(t->GetPixelData(), nullptr);
        // With no pixels left in memory, the data can only come from the resource file named in
        // the stream data.
        t->UploadToGfxDevice();
        EXPECT_TRUE(t->IsUploadedToDevice());
    }

    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(Probe(kCubeProbe, cube->GetTextureIDValue(), directions[face][0], directions[face][1], directions[face][2]),
                  Packed(kLayerColours[face]))
            << "cube face " << face;
    for (int layer = 0; layer < 4; ++layer)
    {
        EXPECT_EQ(Probe(kArrayProbe, array->GetTextureIDValue(), 0.5f, 0.5f, float(layer)), Packed(kLayerColours[layer])) << "layer " << layer;
        EXPECT_EQ(Probe(kVolumeProbe, volume->GetTextureIDValue(), 0.5f, 0.5f, (float(layer) + 0.5f) / 4.0f), Packed(kLayerColours[layer + 2]))
            << "depth " << layer;
    }
}
} // namespace
