// Sampler state on a real ES 3 context of Mesa's software rasteriser: 2D,
// volume, cube, array and cube-array textures and a render texture, uploaded and given
// their filtering and wrapping through the device interface, drawn by a
// program of the device over an 8 x 8 target and compared with the values
// the filter and wrap rules give for each pixel's coordinate.  The same
// script runs on the GLES device directly and through the client with its
// render thread.
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/GfxDevice/opengles/GlesModeDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace glessampling
{
constexpr int kTarget = 8;
constexpr int kRgba8 = 8, kSrgba8 = 4;

// The coordinate runs along one axis of the texture: u = _Map.x * (pixel
// position across the target, 0 to 1) + _Map.y.  Volumes take it on their
// depth axis, cubes across their +Z face, arrays on layer 1 and cube arrays
// across the +Z face of cube 1.
std::string SamplingProgram(int dimension)
{
    const char* sampler = "sampler2D";
    const char* lookup = "texture(_MainTex, vec2(v_U, 0.5))";
    if (dimension == 3)
    {
        sampler = "sampler3D";
        lookup = "texture(_MainTex, vec3(0.5, 0.5, v_U))";
    }
    else if (dimension == 4)
    {
        sampler = "samplerCube";
        lookup = "texture(_MainTex, vec3(2.0 * v_U - 1.0, 0.0, 1.0))";
    }
    else if (dimension == 5)
    {
        sampler = "sampler2DArray";
        lookup = "texture(_MainTex, vec3(v_U, 0.5, 1.0))";
    }
    else if (dimension == 6)
    {
        sampler = "samplerCubeArray";
        lookup = "texture(_MainTex, vec4(2.0 * v_U - 1.0, 0.0, 1.0, 1.0))";
    }
    // Cube arrays need ES 3.2's shading language.
    const std::string version = dimension == 6 ? "#version 320 es\n" : "#version 300 es\n";
    return "#ifdef VERTEX\n" + version + "in vec4 in_POSITION0;\nuniform vec4 _Map;\nout float v_U;\n"
           "void main() { gl_Position = in_POSITION0; v_U = (in_POSITION0.x * 0.5 + 0.5) * _Map.x + _Map.y; }\n"
           "#endif\n#ifdef FRAGMENT\n" + version + "precision highp float;\nuniform highp " +
           sampler + " _MainTex;\nin float v_U;\nout vec4 fragColor;\nvoid main() { fragColor = " + lookup +
           "; }\n#endif\n";
}

// Black left of x = 1, white from there: a 2 x 1 render texture's texels.
const char kHalvesProgram[] = "#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\n"
                              "void main() { gl_Position = in_POSITION0; }\n#endif\n"
                              "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\nout vec4 fragColor;\n"
                              "void main() { fragColor = vec4(vec3(step(1.0, gl_FragCoord.x)), 1.0); }\n#endif\n";

// Grey values along the sampled axis, level by level (each half the last).
using Levels = std::vector<std::vector<int>>;

struct SamplingCase
{
    const char* what;
    std::vector<int> dimensions;
    Levels levels;
    int filter, wrap;
    float scale, offset;
    int format = kRgba8;
    int colorSpace = 0;
};

// GL's wrap of texel index i into n texels.
int WrapTexel(int i, int n, int wrap)
{
    const auto mirror = [](int a) { return a >= 0 ? a : -(1 + a); };
    switch (wrap)
    {
        case 0: return ((i % n) + n) % n;
        case 2: return (n - 1) - mirror((((i % (2 * n)) + 2 * n) % (2 * n)) - n);
        case 3: return std::clamp(mirror(i), 0, n - 1);
        default: return std::clamp(i, 0, n - 1);
    }
}

double SampleLevel(const std::vector<int>& texels, double u, bool linear, int wrap)
{
    const int n = static_cast<int>(texels.size());
    if (!linear)
        return texels[static_cast<size_t>(WrapTexel(static_cast<int>(std::floor(u * n)), n, wrap))];
    const double t = u * n - 0.5;
    const int i0 = static_cast<int>(std::floor(t));
    const double a = t - i0;
    return (1.0 - a) * texels[static_cast<size_t>(WrapTexel(i0, n, wrap))] +
           a * texels[static_cast<size_t>(WrapTexel(i0 + 1, n, wrap))];
}

// The filtered value at u with a level of detail from the coordinate's
// step per pixel: nearest mip for point and bilinear, the two nearest mixed
// for trilinear, level 0 when magnified.
double ExpectedValue(const SamplingCase& c, double u, int wrap)
{
    const double lambda = std::log2(c.levels[0].size() * c.scale / kTarget);
    const int last = static_cast<int>(c.levels.size()) - 1;
    const bool linear = c.filter != 0;
    if (lambda <= 0.0 || last == 0)
        return SampleLevel(c.levels[0], u, linear, wrap);
    if (c.filter == 2)
    {
        const int d = std::min(static_cast<int>(std::floor(lambda)), last);
        const int e = std::min(d + 1, last);
        const double f = lambda - std::floor(lambda);
        return (1.0 - f) * SampleLevel(c.levels[static_cast<size_t>(d)], u, true, wrap) +
               f * SampleLevel(c.levels[static_cast<size_t>(e)], u, true, wrap);
    }
    const int d = lambda <= 0.5 ? 0 : std::min(static_cast<int>(std::ceil(lambda + 0.5)) - 1, last);
    return SampleLevel(c.levels[static_cast<size_t>(d)], u, linear, wrap);
}

// Filter weights are 8-bit on this rasteriser: a step either way.  Between
// two mips the level of detail counts too: log2 may be taken piecewise
// linearly between powers of two, up to 0.086 below the true value.
int Tolerance(const SamplingCase& c)
{
    const double lambda = std::log2(c.levels[0].size() * c.scale / kTarget);
    if (c.filter != 2 || lambda <= 0.0 || c.levels.size() < 2)
        return 1;
    const size_t d = std::min(static_cast<size_t>(std::floor(lambda)), c.levels.size() - 2);
    return 1 + static_cast<int>(std::ceil(0.09 * std::abs(c.levels[d][0] - c.levels[d + 1][0])));
}

double SrgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

void PutGrey(std::vector<uint8_t>& bytes, int v)
{
    const uint8_t g = static_cast<uint8_t>(v);
    bytes.insert(bytes.end(), {g, g, g, 255});
}

// The case's texture in the layout the device's upload of that dimension
// reads.  Cubes repeat the line on every row of +Z; +X holds its last value
// and -X its first, so that filtering across those edges reads as clamped.
// Arrays hold the inverted line in layer 0, which the program does not read.
struct UploadData
{
    std::vector<uint8_t> bytes;
    size_t element = 0;
};

UploadData MakeUploadData(const Levels& levels, int dimension)
{
    UploadData d;
    const bool cube = dimension == 4 || dimension == 6;
    const int faces = dimension == 4 ? 6 : dimension == 5 ? 2 : dimension == 6 ? 12 : 1;
    for (int element = 0; element < faces; ++element)
    {
        const size_t start = d.bytes.size();
        // Cube arrays hold two cubes: the first inverted, like layer 0.
        const int face = element % 6;
        const bool inverted = (dimension == 5 && element == 0) || (dimension == 6 && element < 6);
        for (const std::vector<int>& line : levels)
        {
            const int n = static_cast<int>(line.size());
            const int rows = cube ? n : 1;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < n; ++x)
                {
                    int v = line[static_cast<size_t>(x)];
                    if (cube && face == 0)
                        v = line.back();
                    else if (cube && face != 4)
                        v = line.front();
                    PutGrey(d.bytes, inverted ? 255 - v : v);
                }
        }
        d.element = d.bytes.size() - start;
    }
    return d;
}

void Upload(GfxDevice& device, TextureID id, int dimension, const SamplingCase& c, const UploadData& d)
{
    const int n = static_cast<int>(c.levels[0].size());
    const int mips = static_cast<int>(c.levels.size());
    if (dimension == 2)
        device.UploadTexture2D(id, 2, d.bytes.data(), d.bytes.size(), n, 1, c.format, mips, 0);
    else if (dimension == 3)
        device.UploadTexture3D(id, d.bytes.data(), d.bytes.size(), 1, 1, n, c.format, mips, 0);
    else if (dimension == 4)
        device.UploadTextureCube(id, d.bytes.data(), d.bytes.size(), static_cast<int>(d.element), n, c.format, mips, 0);
    else if (dimension == 5)
        device.UploadTexture2DArray(id, d.bytes.data(), d.element, n, 1, 2, c.format, mips, 0);
    else
        device.UploadTextureCubeArray(id, d.bytes.data(), d.element, n, 2, c.format, mips, 0);
}

TextureSamplerParams SamplerOf(int dimension, int filter, int wrap, bool mips, int colorSpace)
{
    TextureSamplerParams p;
    p.dimension = dimension;
    p.filter = filter;
    p.wrapU = p.wrapV = p.wrapW = wrap;
    p.hasMipMap = mips ? 1 : 0;
    p.colorSpace = colorSpace;
    return p;
}

struct Row
{
    std::string what;
    std::vector<int> pixels;  // the grey of row 4, left to right
};

// One device in the given mode, with the quad and the objects the script
// made, which go before the device does.
class SamplingScript
{
public:
    explicit SamplingScript(int mode) : m_Modes(mode)
    {
        if (!m_Modes.Ready())
            return;
        m_Device = &m_Modes.Device();
        const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        GfxBufferDesc desc;
        desc.size = sizeof(quad);
        m_Vertices = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(m_Vertices, quad, sizeof(quad));
        VertexChannelsInfo layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        m_Declaration = m_Device->GetVertexDeclaration(layout);
        GfxRasterState noCull;
        noCull.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
    }

    ~SamplingScript()
    {
        if (!m_Modes.Ready())
            return;
        GfxDeviceClient* client = m_Modes.Client();
        if (client != nullptr)
            client->AcquireThreadOwnership();
        m_Modes.Real().SetShadersThreadable(nullptr, nullptr);
        for (GpuProgram* p : m_Programs)
            delete p;
        if (client != nullptr)
            client->ReleaseThreadOwnership();
        for (RenderSurfaceBase* s : m_Surfaces)
            m_Device->DestroyRenderSurface(&s);
        for (TextureID id : m_Textures)
            m_Device->DeleteTexture(id);
        m_Device->DeleteBuffer(m_Vertices);
    }

    bool Ready() const { return m_Modes.Ready(); }
    GfxDevice& Device() { return *m_Device; }

    TextureID NewTexture()
    {
        m_Textures.push_back(AllocateTextureID());
        return m_Textures.back();
    }

    // A colour target of the device, with its texture id.
    RenderSurfaceBase* NewTarget(int width, int height)
    {
        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(AllocateTextureID(), width, height, 1, 1, 2, kRgba8, 0));
        return m_Surfaces.back();
    }

    // Draws the quad over `target` with `code`; a texture of the given
    // dimension is bound as _MainTex and _Map set from scale and offset.
    void Draw(RenderSurfaceBase* target, int width, int height, const std::string& code, TextureID texture, int dimension,
              float scale, float offset)
    {
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, width, height});
        m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1, 0);
        GpuProgramCreationParams params;
        GpuProgram* program = m_Device->CreateGpuProgram(4, code.data(), code.size(), AsGpuProgramParameters(&params));
        m_Programs.push_back(program);
        ShaderPropertySheet material(kMemShader), global(kMemShader);
        material.SetVector(FastPropertyName("_Map"), ShaderVector4f{scale, offset, 0, 0}, 0);
        if (texture.IsValid())
            material.SetTextureIds(FastPropertyName("_MainTex"), static_cast<int32_t>(texture.m_ID), dimension, 1);
        const ConstantBufferHandle none = 0;
        m_Device->BindConstantBuffers(&none, &none, 0, 4);
        dynamic_array<uint8_t> packed(kMemTempAlloc);
        m_Modes.SetProgram(program, material, global, packed);
        const VertexStreamSource stream{m_Vertices, 12};
        DrawBuffersRange range = {};
        range.topology = 1;
        range.vertexCount = 4;
        range.instanceCount = 1;
        m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Declaration);
        m_Device->BindConstantBuffers(nullptr, nullptr, 0, 0);
    }

    // A texture parameter as the driver holds it, once the script's calls
    // have reached the device.
    int TextureParameter(TextureID texture, GLenum name)
    {
        GfxDeviceClient* client = m_Modes.Client();
        if (client != nullptr)
            client->AcquireThreadOwnership();
        GlesFunctionTable& gl = m_Modes.Real().GetFunctionTable();
        const GlesTextureRecord* record = GetResource(texture);
        GLint value = -1;
        if (record != nullptr)
        {
            GLint previous = 0;
            gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
            gl.glBindTexture(record->target, record->name);
            gl.glGetTexParameteriv(record->target, name, &value);
            gl.glBindTexture(record->target, static_cast<GLuint>(previous));
        }
        if (client != nullptr)
            client->ReleaseThreadOwnership();
        return value;
    }

    // Row 4 of each target, as grey values (red channel), after the script;
    // alpha other than 255 or channels that differ read as -1.
    std::vector<int> ReadRow(RenderSurfaceBase* target)
    {
        GfxDeviceClient* client = m_Modes.Client();
        if (client != nullptr)
            client->AcquireThreadOwnership();
        const std::vector<uint32_t> pixels = m_Modes.ReadPixels(target, 0, 4, kTarget, 1);
        if (client != nullptr)
            client->ReleaseThreadOwnership();
        std::vector<int> grey;
        for (uint32_t p : pixels)
        {
            const uint32_t r = p & 255u, g = (p >> 8) & 255u, b = (p >> 16) & 255u, a = p >> 24;
            grey.push_back(r == g && g == b && a == 255 ? static_cast<int>(r) : -1);
        }
        return grey;
    }

private:
    GlesModeDevice m_Modes;
    GfxDevice* m_Device = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    std::vector<GpuProgram*> m_Programs;
    std::vector<RenderSurfaceBase*> m_Surfaces;
    std::vector<TextureID> m_Textures;
};

// A line of n texels from 0 to 255 in equal steps.
std::vector<int> Ramp(int n)
{
    std::vector<int> line;
    for (int i = 0; i < n; ++i)
        line.push_back(n == 1 ? 255 : 255 * i / (n - 1));
    return line;
}

// Thirty-two texels and their mips, each level one grey of its own.
Levels GreyMips()
{
    const int greys[] = {0, 200, 40, 120, 80, 160};
    Levels levels;
    for (int level = 0, n = 32; n >= 1; ++level, n /= 2)
        levels.push_back(std::vector<int>(static_cast<size_t>(n), greys[level]));
    return levels;
}

std::vector<SamplingCase> Cases(bool decodeSwitch)
{
    // Level of detail 1.25: 2^1.25 texels of level 0 per pixel, the
    // coordinate staying inside the cube's face.
    const float minified = std::pow(2.0f, 1.25f) * kTarget / 32.0f;
    const std::vector<int> all = {2, 3, 4, 5, 6}, flat = {2, 3, 5};
    std::vector<SamplingCase> cases = {
        {"2 x 1 clamped, bilinear", all, {{0, 255}}, 1, 1, 1, 0},
        {"2 x 1 clamped, point", all, {{0, 255}}, 0, 1, 1, 0},
        {"repeat beyond 1, bilinear", flat, {Ramp(4)}, 1, 0, 2, 0.3f},
        {"mirror beyond 1, point", flat, {Ramp(4)}, 0, 2, 2, 0.25f},
        {"mirror once from -1, bilinear", flat, {Ramp(4)}, 1, 3, 2, -1},
        {"clamp beyond 1, bilinear", flat, {Ramp(4)}, 1, 1, 2, -0.5f},
        {"minified trilinear mixes two mips", all, GreyMips(), 2, 0, minified, 0},
        {"minified bilinear takes the nearest mip", all, GreyMips(), 1, 0, minified, 0},
    };
    if (decodeSwitch)
    {
        cases.push_back({"sRGB storage decoded", {2}, {{128, 128}}, 0, 1, 1, 0, kSrgba8, 1});
        cases.push_back({"sRGB storage read as stored", {2}, {{128, 128}}, 0, 1, 1, 0, kSrgba8, 0});
    }
    return cases;
}

int ExpectedGrey(const SamplingCase& c, int pixel, bool mirrorOnce)
{
    const double u = c.scale * (pixel + 0.5) / kTarget + c.offset;
    const int wrap = c.wrap == 3 && !mirrorOnce ? 2 : c.wrap;
    double v = ExpectedValue(c, u, wrap);
    if (c.format == kSrgba8 && c.colorSpace == 1)
        v = 255.0 * SrgbToLinear(v / 255.0);
    return static_cast<int>(std::lround(v));
}

struct ModeResult
{
    std::vector<Row> rows;
    bool mirrorOnce = false, decodeSwitch = false;
    // A bilinear texture asked for anisotropy 4: the level the device asked
    // for and the one the driver holds.
    int anisotropyWanted = 0, anisotropyHeld = -1;
};

// Every case for every dimension, then the render texture: drawn black and
// white, then sampled point-filtered after its bilinear default.
ModeResult RunSampling(int mode)
{
    ModeResult result;
    SamplingScript script(mode);
    if (!script.Ready())
        return result;
    const GraphicsCaps& caps = GetGraphicsCaps();
    result.mirrorOnce = caps.hasMirrorOnce;
    result.decodeSwitch = caps.gles.hasSRGBDecode;
    GfxDevice& device = script.Device();
    std::vector<std::pair<std::string, RenderSurfaceBase*>> drawn;
    std::vector<UploadData> keep;
    for (const SamplingCase& c : Cases(result.decodeSwitch))
        for (int dimension : c.dimensions)
        {
            const TextureID id = script.NewTexture();
            keep.push_back(MakeUploadData(c.levels, dimension));
            Upload(device, id, dimension, c, keep.back());
            device.SetTextureParams(id, SamplerOf(dimension, c.filter, c.wrap, c.levels.size() > 1, c.colorSpace));
            RenderSurfaceBase* target = script.NewTarget(kTarget, kTarget);
            script.Draw(target, kTarget, kTarget, SamplingProgram(dimension), id, dimension, c.scale, c.offset);
            drawn.push_back({std::string(c.what) + ", dimension " + std::to_string(dimension), target});
        }
    RenderSurfaceBase* halves = script.NewTarget(2, 1);
    script.Draw(halves, 2, 1, kHalvesProgram, TextureID(), 2, 1, 0);
    device.SetTextureParams(halves->textureID, SamplerOf(2, 0, 1, false, 0));
    RenderSurfaceBase* target = script.NewTarget(kTarget, kTarget);
    script.Draw(target, kTarget, kTarget, SamplingProgram(2), halves->textureID, 2, 1, 0);
    drawn.push_back({"render texture, point", target});

    const TextureID anisotropic = script.NewTexture();
    const SamplingCase flat = {"anisotropic", {2}, {Ramp(4)}, 1, 0, 1, 0};
    keep.push_back(MakeUploadData(flat.levels, 2));
    Upload(device, anisotropic, 2, flat, keep.back());
    TextureSamplerParams params = SamplerOf(2, 1, 0, false, 0);
    params.anisotropy = 4;
    device.SetTextureParams(anisotropic, params);
    result.anisotropyWanted = caps.hasAnisoFilter ? std::min(caps.maxAnisoLevel, 4) : 1;
    result.anisotropyHeld = script.TextureParameter(anisotropic, 0x84FE);  // GL_TEXTURE_MAX_ANISOTROPY_EXT

    for (const auto& d : drawn)
        result.rows.push_back({d.first, script.ReadRow(d.second)});
    return result;
}

TEST(GlesSampling, FilterAndWrapReachEveryDimensionInBothDeviceModes)
{
    ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
    if (!ArePropertyNamesInitialized())
        InitPropertyNames();
    for (int mode : {kGfxThreadingModeDirect, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const ModeResult result = RunSampling(mode);
        ASSERT_FALSE(result.rows.empty());
        std::vector<std::vector<int>> expected;
        std::vector<int> tolerances;
        for (const SamplingCase& c : Cases(result.decodeSwitch))
            for (size_t i = 0; i < c.dimensions.size(); ++i)
            {
                tolerances.push_back(Tolerance(c));
                std::vector<int> row;
                for (int x = 0; x < kTarget; ++x)
                    row.push_back(ExpectedGrey(c, x, result.mirrorOnce));
                expected.push_back(row);
            }
        expected.push_back({0, 0, 0, 0, 255, 255, 255, 255});
        tolerances.push_back(0);
        ASSERT_EQ(result.rows.size(), expected.size());
        EXPECT_EQ(result.anisotropyHeld, result.anisotropyWanted);
        for (size_t r = 0; r < expected.size(); ++r)
        {
            const int tolerance = tolerances[r];
            for (int x = 0; x < kTarget; ++x)
                EXPECT_NEAR(result.rows[r].pixels[static_cast<size_t>(x)], expected[r][static_cast<size_t>(x)], tolerance)
                    << result.rows[r].what << ", pixel " << x;
        }
    }
}
}  // namespace glessampling
