/*
 * Finds the passes of the hidden video decode shader by name and draws video frames with them. The
 * first request builds one material and a table from entry numbers to shader passes, and later
 * calls reuse both until they are released. The blit functions set textures and parameters on that
 * material and draw into a render texture, while the composite draws a quad on the current target.
 * All entries share the one material, so values set for one draw stay for the next unless they are
 * set again. Release clears the table and flags, and the next request builds everything anew.
 */
#include "Modules/Video/Public/VideoDecode.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

// The render-texture side, kept apart: the texture headers and the
// material headers each define the texture dimensions.
int32_t GetVideoTextureInstanceID(Texture* texture);
void DiscardVideoTargetContents(RenderTexture* target);
RenderTexture* GetActiveVideoTarget();
void SetActiveVideoTarget(RenderTexture* target);

namespace
{
const char kVideoDecodeShaderName[] = "Hidden/VideoDecode";
// The position in this array is the entry number callers pass to GetVideoDecodePass, so the order
// must not change.
const char* const kVideoDecodePassNames[7] = {"YCbCr_TO_RGB1", "YCbCrA_TO_RGBAFull", "YCbCrA_TO_RGBA", "Flip_RGBA_To_RGBA", "Flip_RGBASplit_To_RGBA",
    "Flip_SemiPlanarYCbCr_To_RGB1", "Flip_SemiPlanarYCbCrA_To_RGBA"};
const char kVideoCompositePassName[] = "Composite_RGBA_TO_RGBA";

struct VideoDecodeMaterial
{
    int32_t shader = 0;
    int32_t requiredPassCount = 1;
    Material* material = nullptr;
};

VideoDecodeMaterial* g_Holder = nullptr;
VideoDecodePass g_Table[kVideoDecodePassCount];
// Set even when the build found no material, so a failure is logged once per build and not on each
// frame.
bool g_Built = false;
VideoDecodePass g_Composite;
bool g_CompositeLooked = false;
VideoDecodePass g_Outside;
bool g_DeviceHookRegistered = false;

struct PropertyNames
{
    FastPropertyName mainTex{"_MainTex"}, secondTex{"_SecondTex"}, thirdTex{"_ThirdTex"}, alpha{"_AlphaParam"}, rightEye{"_RightEyeUVOffset"};
};
const PropertyNames& Names()
{
    // Made on the first call, so the property names are not created during static initialization.
    static const PropertyNames s_Names;
    return s_Names;
}

// The pass names of the shader's first subshader: from its runtime form,
// which the player keeps, else from its stored form.
std::vector<core::string> FirstSubShaderPassNames(const Shader& shader)
{
    std::vector<core::string> names;
    // The stored form is read only when there is no runtime form; a runtime form without
    // subshaders gives an empty list.
    if (const ParsedShader* runtime = shader.GetShaderFormShader())
    {
        if (!runtime->subShaders.empty() && runtime->subShaders[0] != nullptr)
            for (const ParsedPass* pass : runtime->subShaders[0]->passes)
                names.push_back(pass != nullptr ? pass->name : core::string());
    }
    else if (const SerializedShader* form = shader.GetParsedForm())
    {
        if (!form->m_SubShaders.empty())
            for (const SerializedPass& pass : form->m_SubShaders[0].m_Passes)
                names.push_back(pass.m_Name);
    }
    return names;
}

bool HasParsedForm(const Shader& shader) { return shader.GetShaderFormShader() != nullptr || shader.GetParsedForm() != nullptr; }

bool MaterialAlive(const Material* m) { return m != nullptr && Object::IDToPointer(m->GetInstanceID()) == m; }

// The holder's material: made once per build for the shader, hidden and
// not saved, when the shader has at least the required passes.
Material* GetHolderMaterial()
{
    // The holder exists after the first attempt even if that failed, so the shader is not searched
    // for again until ReleaseVideoDecodeResources deletes the holder.
    if (g_Holder != nullptr)
        return MaterialAlive(g_Holder->material) ? g_Holder->material : nullptr;
    g_Holder = ZERUZ_NEW(VideoDecodeMaterial, kMemVideo);
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(kVideoDecodeShaderName)) : nullptr;
    g_Holder->shader = shader != nullptr ? shader->GetInstanceID() : 0;
    if (shader != nullptr)
    {
        if (FirstSubShaderPassNames(*shader).size() >= static_cast<size_t>(g_Holder->requiredPassCount))
            g_Holder->material = Material::CreateMaterial(shader, 61);
        else
            ErrorStringMsg("This custom render path shader needs to have at least %i passes.", g_Holder->requiredPassCount);
    }
    // The checks below only log. A material without a shader is still returned, and
    // FindVideoDecodePass then gives an empty entry for each name.
    Material* material = g_Holder->material;
    if (material == nullptr)
        ErrorStringMsg("Could not find material %s", kVideoDecodeShaderName);
    else if (material->GetShader() == nullptr)
        ErrorStringMsg("Material %s contains no shader.", kVideoDecodeShaderName);
    else if (!HasParsedForm(*material->GetShader()))
        ErrorStringMsg("Shader %s in material %s contains no internal shader.", material->GetShader()->GetName(), kVideoDecodeShaderName);
    return material;
}

bool SameNameIgnoringCase(const core::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    // The casts matter because toupper is undefined for negative values other than EOF, which a
    // plain char can hold.
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The index of the first matching name becomes the pass number used for drawing. With no match, or
// no material, it logs an error and returns pass -1 with a null material, which the drawing
// functions test for.
VideoDecodePass FindVideoDecodePass(Material* material, const char* name)
{
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader != nullptr)
    {
        const std::vector<core::string> passes = FirstSubShaderPassNames(*shader);
        for (size_t i = 0; i < passes.size(); ++i)
            if (SameNameIgnoringCase(passes[i], name))
                return VideoDecodePass{static_cast<int32_t>(i), material};
    }
    ErrorStringMsg("Could not find video decode shader pass %s in shader %s", name, shader != nullptr ? shader->GetName() : "<not found>");
    return VideoDecodePass();
}

void BuildTable()
{
    if (g_Built)
        return;
    Material* material = GetHolderMaterial();
    // Only the seven named entries are looked up; 7 to 12 are set empty. Without a material the
    // lookups are skipped, which avoids seven more errors after the one already logged.
    for (int i = 0; i < kVideoDecodePassCount; ++i)
        g_Table[i] = i < 7 && material != nullptr ? FindVideoDecodePass(material, kVideoDecodePassNames[i]) : VideoDecodePass();
    g_Built = true;
}

VideoDecodePass& GetVideoCompositePass()
{
    // The composite pass has its own flag because it lies outside the table and is looked up on
    // first use. BuildTable must run first, as it creates the holder read on the next line.
    if (!g_CompositeLooked)
    {
        BuildTable();
        Material* material = g_Holder != nullptr && MaterialAlive(g_Holder->material) ? g_Holder->material : nullptr;
        g_Composite = material != nullptr ? FindVideoDecodePass(material, kVideoCompositePassName) : VideoDecodePass();
        g_CompositeLooked = true;
    }
    return g_Composite;
}

// The table itself is built by the first video that needs it (an enabled
// player, a platform playback, a memory output), so a player without video
// looks up no shader and logs nothing at graphics start.
void OnGraphicsDeviceReady()
{
    g_Table[7] = VideoDecodePass();
    g_Table[8] = VideoDecodePass();
}

void SetTexture(Material& material, FastPropertyName name, Texture* texture)
{
    material.SetTexture(name, GetVideoTextureInstanceID(texture));
}
}  // namespace

VideoDecodePass& GetVideoDecodePass(int entry)
{
    BuildTable();
    if (entry < 0 || entry >= kVideoDecodePassCount)
    {
        // Reset on each call, because callers get a writable reference and an earlier caller may
        // have changed it.
        g_Outside = VideoDecodePass();
        return g_Outside;
    }
    return g_Table[entry];
}

// Judged by entry 0 alone; the first call may build the whole table.
bool IsVideoDecodeAvailable() { return GetVideoDecodePass(0).material != nullptr; }

// Does the lookups ahead of time, so that the first frame drawn does not have to.
void InitVideoDecodePasses()
{
    BuildTable();
    GetVideoCompositePass();
}

bool BlitVideoDecodePass(int entry, Texture* source, RenderTexture* target, const float scale[2], const float offset[2])
{
    const VideoDecodePass& pass = GetVideoDecodePass(entry);
    if (pass.material == nullptr || pass.pass < 0 || !MaterialAlive(pass.material))
        return false;
    Material& material = *pass.material;
    // DrawVideoComposite leaves its own alpha and right-eye offset on this shared material, so
    // both go back to neutral values before a blit.
    material.SetFloat(Names().alpha, 1.0f);
    material.SetVector(Names().rightEye, ShaderVector4f{0, 0, 0, 0});
    DiscardVideoTargetContents(target);
    // Remembered here and restored after the blit, so the caller's active target is unchanged.
    RenderTexture* active = GetActiveVideoTarget();
    ImageFilters::BlitWithMaterial(GetDefaultPassContext(), source, target, -1, material, kVideoDecodeShaderName, material.GetShader(), pass.pass, 3, -1,
        scale, offset);
    SetActiveVideoTarget(active);
    return true;
}

bool BlitVideoDecodePlanes(int entry, Texture* first, Texture* second, RenderTexture* target)
{
    const VideoDecodePass& pass = GetVideoDecodePass(entry);
    // The second plane must be on the material before the blit below. If the material is unusable
    // this step is skipped, and that blit returns false.
    if (pass.material != nullptr && MaterialAlive(pass.material))
        SetTexture(*pass.material, Names().secondTex, second);
    static const float kScale[2] = {1, 1}, kOffset[2] = {0, 0};
    return BlitVideoDecodePass(entry, first, target, kScale, kOffset);
}

bool BlitVideoDecodePlanes3(int entry, Texture* first, Texture* second, Texture* third, RenderTexture* target)
{
    const VideoDecodePass& pass = GetVideoDecodePass(entry);
    // Only entries 0 to 2 are given a third texture; for others the argument is ignored and the
    // call acts like the two-plane version.
    if (entry >= 0 && entry <= 2 && pass.material != nullptr && MaterialAlive(pass.material))
        SetTexture(*pass.material, Names().thirdTex, third);
    return BlitVideoDecodePlanes(entry, first, second, target);
}

void ApplyVideoStereoLayout(int stereoLayout, float& s0, float& t0, float& s1, float& t1, float rightEyeOffset[4])
{
    rightEyeOffset[0] = rightEyeOffset[1] = rightEyeOffset[2] = rightEyeOffset[3] = 0.0f;
    if (stereoLayout == 1)
    {
        // The left eye keeps the first half and the offset leads to the second: s from 0 to 1
        // becomes 0 to 0.5, with offset 0.5 for the right eye.
        const float ds = (s1 - s0) * 0.5f;
        s1 = s0 + ds;
        rightEyeOffset[0] = ds;
    }
    else if (stereoLayout == 2)
    {
        // The left eye takes the half next to t1: t from 0 to 1 gives dt -0.5, so t0 becomes 0.5
        // and the right eye is reached by going back 0.5. A flipped range, 1 to 0, gives dt +0.5
        // and works the same way.
        const float dt = (t1 - t0) * -0.5f;
        t0 = t0 - dt;
        rightEyeOffset[1] = dt;
    }
}

bool DrawVideoComposite(Texture* source, int stereoLayout, float x0, float y0, float x1, float y1, float z, float s0, float t0, float s1, float t1,
    float alpha)
{
    VideoDecodePass& pass = GetVideoCompositePass();
    if (pass.material == nullptr || !MaterialAlive(pass.material) || pass.pass < 0)
        return false;
    Material& material = *pass.material;
    SetTexture(material, Names().mainTex, source);
    material.SetFloat(Names().alpha, alpha);
    float offset[4];
    // Changes the local texture coordinates in place, so it must come before the corners are
    // filled in.
    ApplyVideoStereoLayout(stereoLayout, s0, t0, s1, t1, offset);
    material.SetVector(Names().rightEye, ShaderVector4f{offset[0], offset[1], offset[2], offset[3]});
    if (material.SetPass(pass.pass, GetDefaultPassContext(), 0) != -1)
    {
        GfxDevice& device = GetGfxDevice();
        device.ImmediateBegin(kImmediateQuads);
        // Each row is s, t, x, y. The corners follow the outline of the quad; another order would
        // make its edges cross.
        const float corners[4][4] = {{s0, t0, x0, y0}, {s0, t1, x0, y1}, {s1, t1, x1, y1}, {s1, t0, x1, y0}};
        for (const auto& c : corners)
        {
            device.ImmediateColor(1, 1, 1, 1);
            device.ImmediateTexCoordAll(c[0], c[1], 0);
            device.ImmediateVertex(c[2], c[3], z);
        }
        device.ImmediateEnd();
    }
    // Clears the slot so that the long-lived material does not go on referring to the frame's
    // texture.
    SetTexture(material, Names().mainTex, nullptr);
    return true;
}

void ReleaseVideoDecodeResources()
{
    if (g_Holder != nullptr)
    {
        // The material is destroyed before the holder, which has the pointer to it.
        if (MaterialAlive(g_Holder->material))
            DestroySingleObject(g_Holder->material);
        ZERUZ_DELETE(g_Holder, kMemVideo);
        g_Holder = nullptr;
    }
    // Entries must not keep pointers to the destroyed material; the cleared flags below make the
    // next use build again.
    for (VideoDecodePass& entry : g_Table)
        entry.material = nullptr;
    g_Composite.material = nullptr;
    g_CompositeLooked = false;
    g_Built = false;
}

// The hook runs once the device is up and the player's shaders are listed.
void RegisterVideoDecodeDeviceHook()
{
    // Makes repeated calls harmless, so the callback is registered once.
    if (g_DeviceHookRegistered)
        return;
    g_DeviceHookRegistered = true;
    GetEngineCallbackRegistry().playerGraphicsInitialized.Register(&OnGraphicsDeviceReady);
}

void UnregisterVideoDecodeDeviceHook()
{
    if (!g_DeviceHookRegistered)
        return;
    g_DeviceHookRegistered = false;
    GetEngineCallbackRegistry().playerGraphicsInitialized.Unregister(&OnGraphicsDeviceReady);
}
