// The decode pass table over the engine's own "Hidden/VideoDecode" packed
// from data/shaders, on the null device: passes found by name, the empty
// entries, the errors of a missing shader and of missing passes, the
// stereo layouts and the composite's material properties.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Modules/Video/Clip/VideoMediaMemoryOutput.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/WebM/VP8VideoMedia.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/support/TempDir.h"
#include "tests/support/video/TestVideoPlayback.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Modules/Video/VideoNullDeviceSetup.h"
#include "tools/shaderpacker/ShaderPacker.h"

void RegisterTexture2DClass();

namespace
{
std::vector<std::string>* g_DecodeLog = nullptr;
bool DecodeCapture(const LogEntry& entry)
{
    if (g_DecodeLog != nullptr)
        g_DecodeLog->push_back(entry.message ? entry.message : "");
    return g_DecodeLog == nullptr;
}

class DecodeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetLogEntryCallback(&DecodeCapture);
        m_Device = StartVideoNullDevice();
    }
    void TearDown() override
    {
        StopVideoNullDevice(m_Device);
        SetLogEntryCallback(nullptr);
    }

private:
    GfxDevice* m_Device = nullptr;
};
[[maybe_unused]] testing::Environment* const s_DecodeEnvironment = testing::AddGlobalTestEnvironment(new DecodeEnvironment);

struct DecodeLog
{
    std::vector<std::string> lines;
    DecodeLog() { g_DecodeLog = &lines; }
    ~DecodeLog() { g_DecodeLog = nullptr; }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& l : lines)
            n += l.find(text) != std::string::npos;
        return n;
    }
};

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

std::string ShaderFolder()
{
    const char* root = std::getenv("ZERUZ_SOURCE_DIR");
    return std::string(root ? root : ".") + "/data/shaders";
}

// The decode shader packed from its description, passes past `keepPasses`
// left out (every pass when negative), listed in a script mapper.
struct DecodeShaderRig
{
    ScriptMapper* mapper = nullptr;
    Shader* shader = nullptr;
    ShaderProgramBlobs blobs;

    explicit DecodeShaderRig(int keepPasses = -1)
    {
        std::ifstream in(ShaderFolder() + "/VideoDecode.shader");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(in.good());
        std::string description = text.str();
        if (keepPasses >= 0)
        {
            size_t at = 0;
            for (int i = 0; i <= keepPasses && at != std::string::npos; ++i)
                at = description.find("  Pass\n", at + 1);
            if (at != std::string::npos)
                description = description.substr(0, at) + "Fallback \"\"\n";
        }
        ShaderDescription parsed;
        std::string error;
        EXPECT_TRUE(ParseShaderDescription(description, parsed, error)) << error;
        shader = Produce<Shader>();
        EXPECT_TRUE(PackShader(parsed, ShaderFolder(), *shader, blobs, error)) << error;
        shader->SetName(parsed.name.c_str());
        shader->AwakeFromLoad(0);
        mapper = Produce<ScriptMapper>();
        mapper->AddShader(shader, core::string("Hidden/VideoDecode"));
        SetManagerPtrInContext(kScriptMapper, mapper);
        ReleaseVideoDecodeResources();
    }
    ~DecodeShaderRig()
    {
        ReleaseVideoDecodeResources();
        SetManagerPtrInContext(kScriptMapper, nullptr);
        DestroySingleObject(mapper);
        DestroySingleObject(shader);
    }
};
}  // namespace

TEST(VideoDecode, MissingShaderLeavesEveryEntryEmpty)
{
    ReleaseVideoDecodeResources();
    DecodeLog log;
    InitVideoDecodePasses();
    InitVideoDecodePasses();
    EXPECT_EQ(log.Count("Could not find material Hidden/VideoDecode"), 1u);
    for (int i = -1; i <= kVideoDecodePassCount; ++i)
    {
        EXPECT_EQ(GetVideoDecodePass(i).material, nullptr) << i;
        EXPECT_EQ(GetVideoDecodePass(i).pass, -1) << i;
    }
    EXPECT_FALSE(IsVideoDecodeAvailable());
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    EXPECT_FALSE(BlitVideoDecodePass(0, nullptr, nullptr, scale, offset));
    EXPECT_FALSE(BlitVideoDecodePlanes3(0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(DrawVideoComposite(nullptr, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1));
    // A release makes the next use build again, and log again.
    ReleaseVideoDecodeResources();
    InitVideoDecodePasses();
    EXPECT_EQ(log.Count("Could not find material Hidden/VideoDecode"), 2u);
}

// Graphics start looks nothing up: a player without the shader logs nothing
// there, and one whose shader is listed after the start still finds it at
// the first video that needs it.
TEST(VideoDecode, GraphicsStartLooksUpNothingAndTheFirstVideoFindsTheShader)
{
    ReleaseVideoDecodeResources();
    DecodeLog log;
    RegisterVideoDecodeDeviceHook();
    GetEngineCallbackRegistry().playerGraphicsInitialized.Invoke();
    UnregisterVideoDecodeDeviceHook();
    EXPECT_EQ(log.Count("Could not find material Hidden/VideoDecode"), 0u);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];

    DecodeShaderRig rig;
    RegisterVideoDecodeDeviceHook();
    GetEngineCallbackRegistry().playerGraphicsInitialized.Invoke();
    UnregisterVideoDecodeDeviceHook();
    EXPECT_TRUE(IsVideoDecodeAvailable());
    EXPECT_EQ(GetVideoDecodePass(0).material != nullptr ? GetVideoDecodePass(0).material->GetShader() : nullptr, rig.shader);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
}

TEST(VideoDecode, PassesFoundByNameAndEmptyEntries)
{
    DecodeShaderRig rig;
    DecodeLog log;
    InitVideoDecodePasses();
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    ASSERT_TRUE(IsVideoDecodeAvailable());
    Material* material = GetVideoDecodePass(0).material;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), rig.shader);
    EXPECT_EQ(material->GetHideFlags(), 61u);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(GetVideoDecodePass(i).pass, i);
        EXPECT_EQ(GetVideoDecodePass(i).material, material);
    }
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    for (int i = 7; i < kVideoDecodePassCount; ++i)
    {
        EXPECT_EQ(GetVideoDecodePass(i).material, nullptr);
        EXPECT_FALSE(BlitVideoDecodePass(i, nullptr, nullptr, scale, offset)) << i;
    }
    // The device hook keeps entries 7 and 8 empty.
    GetEngineCallbackRegistry().playerGraphicsInitialized.Invoke();
    EXPECT_EQ(GetVideoDecodePass(0).material, material);
    // Other modules linked in register their own hooks: the video hook is
    // the one entry a registration adds, whatever else is there, and its
    // removal leaves the others as they were.
    auto hooks = [] {
        const auto& list = GetEngineCallbackRegistry().playerGraphicsInitialized;
        std::vector<CallbackArrayCore::AnyFunction> functions;
        for (uint32_t i = 0; i < list.GetNumRegistered(); ++i)
            functions.push_back(list.GetEntry(i).function);
        return functions;
    };
    const std::vector<CallbackArrayCore::AnyFunction> before = hooks();
    RegisterVideoDecodeDeviceHook();
    RegisterVideoDecodeDeviceHook();
    std::vector<CallbackArrayCore::AnyFunction> registered = hooks();
    ASSERT_EQ(registered.size(), before.size() + 1) << "registered once";
    const CallbackArrayCore::AnyFunction videoHook = registered.back();
    registered.pop_back();
    EXPECT_EQ(registered, before);
    EXPECT_EQ(std::count(before.begin(), before.end(), videoHook), 0) << "not registered before";
    UnregisterVideoDecodeDeviceHook();
    UnregisterVideoDecodeDeviceHook();
    EXPECT_EQ(hooks(), before);

    // The blits set their material's parameters and draw through the pass
    // (on the null device the texture bindings are not kept to read back).
    // A texture made by class name: this unit keeps to the material headers.
    const RuntimeTypeRecord* textureType = FindTypeByName("Texture2D");
    ASSERT_NE(textureType, nullptr);
    Object* texture = Object::Produce(textureType, textureType, 0, kMemBaseObject, kCreateObjectDefault);
    // Texture derives from Object alone, so the two share an address.
    Texture* source = reinterpret_cast<Texture*>(texture);
    EXPECT_TRUE(BlitVideoDecodePlanes3(0, source, source, source, nullptr));
    EXPECT_EQ(material->GetFloat(FastPropertyName("_AlphaParam")), 1.0f);
    // The composite: its alpha and right-eye offset stay on the material.
    EXPECT_TRUE(DrawVideoComposite(source, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0.5f));
    EXPECT_EQ(material->GetFloat(FastPropertyName("_AlphaParam")), 0.5f);
    const ColorRGBAf eye = material->GetColor(FastPropertyName("_RightEyeUVOffset"));
    EXPECT_EQ(eye.r, 0.5f);
    EXPECT_EQ(eye.g, 0.0f);
    DestroySingleObject(texture);
}

TEST(VideoDecode, MissingPassesAreReported)
{
    DecodeShaderRig rig(3);
    DecodeLog log;
    InitVideoDecodePasses();
    EXPECT_EQ(GetVideoDecodePass(2).pass, 2);
    EXPECT_EQ(GetVideoDecodePass(3).material, nullptr);
    for (const char* name : {"Flip_RGBA_To_RGBA", "Flip_RGBASplit_To_RGBA", "Flip_SemiPlanarYCbCr_To_RGB1", "Flip_SemiPlanarYCbCrA_To_RGBA", "Composite_RGBA_TO_RGBA"})
        EXPECT_EQ(log.Count(std::string("Could not find video decode shader pass ") + name + " in shader Hidden/VideoDecode"), 1u) << name;
    EXPECT_FALSE(DrawVideoComposite(nullptr, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1));
}

TEST(VideoDecode, StereoLayouts)
{
    struct Case { int layout; float s0, t0, s1, t1, offX, offY; } cases[] = {
        {0, 0, 0, 1, 1, 0, 0}, {1, 0, 0, 0.5f, 1, 0.5f, 0}, {2, 0, 0.5f, 1, 1, 0, -0.5f}, {7, 0, 0, 1, 1, 0, 0}};
    for (const Case& c : cases)
    {
        float s0 = 0, t0 = 0, s1 = 1, t1 = 1, offset[4] = {9, 9, 9, 9};
        ApplyVideoStereoLayout(c.layout, s0, t0, s1, t1, offset);
        EXPECT_EQ((std::vector<float>{s0, t0, s1, t1, offset[0], offset[1], offset[2], offset[3]}),
                  (std::vector<float>{c.s0, c.t0, c.s1, c.t1, c.offX, c.offY, 0, 0}))
            << c.layout;
    }
}

// The memory output's plane textures and its presentation through the
// decode passes, over a VP8 clip made by ffmpeg.
TEST(VideoDecode, TheMemoryOutputUploadsItsPlanesAndReleasesShownFramesAfterTheDevice)
{
    zeruz_test::TempDir dir;
    const std::string clip = dir.File("clip.webm");
    ASSERT_EQ(std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'testsrc2=s=66x50:r=10:d=1' -c:v libvpx -auto-alt-ref 0 '" + clip + "'").c_str()), 0);
    CreateFileSystem();
    VP8VideoMedia media;
    ASSERT_TRUE(media.OpenPath(clip.c_str(), 0, 0, 'r', nullptr));
    {
        // Without the decode shader the output cannot convert: status 8.
        VideoMediaMemoryOutput output(&media, true, 16);
        output.CreateTextures();
        EXPECT_EQ(output.GetStatus(), 8);
    }
    DecodeShaderRig rig;
    VideoMediaMemoryOutput output(&media, true, 16);
    output.CreateTextures();
    EXPECT_EQ(output.GetStatus(), 0);
    const struct
    {
        int32_t id;
        const char* name;
        int width, height;
    } textures[] = {{output.GetYTexture(), "VideoMediaMemoryOutput_YTex", 66, 50},
        {output.GetUTexture(), "VideoMediaMemoryOutput_UTex", 33, 25},
        {output.GetVTexture(), "VideoMediaMemoryOutput_VTex", 33, 25}};
    for (const auto& t : textures)
    {
        Texture2D* texture = dynamic_cast<Texture2D*>(InstanceIDToObject(t.id));
        ASSERT_NE(texture, nullptr) << t.name;
        EXPECT_STREQ(texture->GetName(), t.name);
        EXPECT_EQ(texture->GetDataWidth(), t.width) << t.name;
        EXPECT_EQ(texture->GetDataHeight(), t.height) << t.name;
        EXPECT_EQ(texture->GetStoredTextureFormat(), kTexFormatAlpha8) << t.name;
    }
    EXPECT_EQ(output.GetConversionPass(), 0);

    CreateJobSystem();
    std::atomic<int32_t> generation{0};
    JobBatcher batch(0, -1);
    JobWaitHandle handle;
    output.ScheduleDecode(handle, {}, &media, false, &generation, batch, JobWaitHandle(), 1.0f);
    batch.Kick();
    WaitForJobAndClear(handle);
    ASSERT_EQ(output.GetReadyFrameCount(), 10u);
    TestVideoPlayback playback;
    playback.frameRate = 10.0f, playback.frameCount = 10, playback.duration = 1.0f;
    VideoMediaOutputFrame* frame = nullptr;
    int64_t index = -1;
    EXPECT_FALSE(output.PresentFrame(nullptr, nullptr, &playback, false, index));
    // Paused: the frame is shown and kept.
    ASSERT_TRUE(output.FindFrame(0.3, &playback, frame));
    ASSERT_TRUE(output.PresentFrame(nullptr, frame, &playback, false, index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(output.GetReadyFrameCount(), 10u);
    // Playing: frames up to the shown one are released; the shown one once
    // the device took its upload (the null device runs that at once).
    playback.playing = true;
    ASSERT_TRUE(output.PresentFrame(nullptr, frame, &playback, false, index));
    EXPECT_EQ(output.GetReadyFrameCount(), 6u);
    EXPECT_EQ(output.GetQueue().uploading.size(), 1u);
    ASSERT_TRUE(output.FindFrame(0.4, &playback, frame));
    EXPECT_TRUE(output.GetQueue().uploading.empty());
    EXPECT_EQ(output.GetFreeFrameCount(), 4);

    // RGBA frames go through a texture of their own and the copy pass.
    ASSERT_TRUE(media.Rewind());
    VideoMediaMemoryOutput rgba(&media, false, 4);
    rgba.CreateTextures();
    EXPECT_EQ(rgba.GetYTexture(), 0);
    JobWaitHandle rgbaJobs;
    rgba.ScheduleDecode(rgbaJobs, {}, &media, false, &generation, batch, JobWaitHandle(), 1.0f);
    batch.Kick();
    WaitForJobAndClear(rgbaJobs);
    ASSERT_EQ(rgba.GetReadyFrameCount(), 4u);
    ASSERT_TRUE(rgba.FindFrame(0.25, &playback, frame));
    index = -1;
    ASSERT_TRUE(rgba.PresentFrame(nullptr, frame, &playback, false, index));
    EXPECT_EQ(index, 2);
    Texture2D* texture = dynamic_cast<Texture2D*>(InstanceIDToObject(rgba.GetYTexture()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 66);
    EXPECT_EQ(texture->GetStoredTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(rgba.GetReadyFrameCount(), 1u);
    DestroyJobSystem();
    media.CloseFile();
    DestroyFileSystem();
}
