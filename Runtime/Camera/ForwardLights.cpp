/*
 * Decides which lights shade an object in forward rendering and writes their values and keywords
 * for the shaders. ComputeForwardLightsBlock sorts an object's candidates into a main light, pixel
 * lights, vertex lights and a spherical-harmonics remainder, and appends the result to a byte
 * buffer. The Setup functions later read such a block, or a single light, and fill the built-in
 * value store. They overwrite the same slots and keywords on each call, so a draw has to use them
 * before the next set-up. The functions at the end answer smaller questions about scissor
 * rectangles, light validity and probe use.
 */
#include "Runtime/Camera/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Simd4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Each lane is 1 / (1 + 25 * d² / r²). With d² = 4 and r² = 100 that is 1 / (1 + 1) = 0.5; at the
// full range it is 1 / 26, small but not zero. Squared ranges must not be zero.
void LightAttenuation4(const float sqrDistances[4], const float sqrRanges[4], float out[4])
{
    // Never pointed at anything: its type alone selects the four-lane overloads, as Float1 does in
    // the scalar version.
    Float4* tag = nullptr;
    const Float4 one = Splat(tag, 1.0f);
    const Float4 d2 = LoadFloat4(sqrDistances);
    const Float4 r2 = LoadFloat4(sqrRanges);
    Store(out, one / (Splat(tag, 25.0f) * d2 / r2 + one));
}

void LightAttenuation4Scalar(const float sqrDistances[4], const float sqrRanges[4], float out[4])
{
    // The same steps one lane at a time.
    Float1* tag = nullptr;
    const Float1 one = Splat(tag, 1.0f);
    const Float1 k = Splat(tag, 25.0f);
    for (int i = 0; i < 4; ++i)
        Store(out + i, one / (k * LoadFloat1(sqrDistances + i) / LoadFloat1(sqrRanges + i) + one));
}

// The struct is followed by one light pointer and one occlusion float per light. This sum must
// match the size ComputeForwardLightsBlock reserves, or stepping from block to block goes astray.
size_t ForwardLightsBlock::ByteSize() const
{
    // Padded so that the block after it in the buffer starts aligned.
    const size_t size = sizeof(ForwardLightsBlock) + static_cast<size_t>(LightCount()) * (sizeof(const ActiveLight*) + sizeof(float));
    // Rounds up to a multiple of the alignment; the mask works because alignments are powers of
    // two. With alignment 8, 100 becomes 107 and then 104.
    return (size + alignof(ForwardLightsBlock) - 1) & ~(alignof(ForwardLightsBlock) - 1);
}

namespace
{
// Indices of the built-in values written here, looked up once.
struct ForwardBuiltinSlots
{
    int pos4[3], atten4, color[8], position[8], spotDirection[8], atten[8], vertexParams, worldLightPos, lightColor0;
    int worldToLight, matrixV;
    ForwardBuiltinSlots()
    {
        char name[64];
        FindBuiltinVector("zeruz_4LightPosX0", &pos4[0]);
        FindBuiltinVector("zeruz_4LightPosY0", &pos4[1]);
        FindBuiltinVector("zeruz_4LightPosZ0", &pos4[2]);
        FindBuiltinVector("zeruz_4LightAtten0", &atten4);
        // Vertex-lit drawing fills all eight of these; the forward base pass writes only the first
        // four colours.
        for (int i = 0; i < 8; ++i)
        {
            std::snprintf(name, sizeof(name), "zeruz_LightColor%d", i);
            FindBuiltinVector(name, &color[i]);
            std::snprintf(name, sizeof(name), "zeruz_LightPosition%d", i);
            FindBuiltinVector(name, &position[i]);
            std::snprintf(name, sizeof(name), "zeruz_SpotDirection%d", i);
            FindBuiltinVector(name, &spotDirection[i]);
            std::snprintf(name, sizeof(name), "zeruz_LightAtten%d", i);
            FindBuiltinVector(name, &atten[i]);
        }
        FindBuiltinVector("zeruz_VertexLightParams", &vertexParams);
        FindBuiltinVector("_WorldSpaceLightPos0", &worldLightPos);
        FindBuiltinVector("_LightColor0", &lightColor0);
        FindBuiltinMatrix("zeruz_WorldToLight", &worldToLight);
        FindBuiltinMatrix("zeruz_MatrixV", &matrixV);
    }
};

// The lookup by name runs on the first call, and later calls reuse the same object.
const ForwardBuiltinSlots& ForwardSlots()
{
    static const ForwardBuiltinSlots slots;
    return slots;
}

struct ForwardKeywords
{
    ShaderKeyword spot = GetShaderKeywordIndex("SPOT");
    ShaderKeyword directional = GetShaderKeywordIndex("DIRECTIONAL");
    ShaderKeyword directionalCookie = GetShaderKeywordIndex("DIRECTIONAL_COOKIE");
    ShaderKeyword point = GetShaderKeywordIndex("POINT");
    ShaderKeyword pointCookie = GetShaderKeywordIndex("POINT_COOKIE");
    ShaderKeyword vertexLight = GetShaderKeywordIndex("VERTEXLIGHT_ON");
};

const ForwardKeywords& ForwardKeywordIndices()
{
    static const ForwardKeywords k;
    return k;
}

// Raises the store's changed flag with every write. Writing through GetVector directly would leave
// the flag to the caller, as the matrix write in SetLightPositionAndMatrix has to do for itself.
void ForwardSetVector(BuiltinValueStore& store, int slot, float x, float y, float z, float w)
{
    store.GetVector(slot) = ShaderVector4f{x, y, z, w};
    store.changed = 1;
}

// Normalised because scale in the transform changes the axis length. A zero axis is returned as it
// is, to avoid dividing by zero.
Vector3f ForwardLightForward(const SharedLightData& d)
{
    const Vector3f f = d.m_LocalToWorld.GetAxisZ();
    const float len = Magnitude(f);
    return len > 0.0f ? f * (1.0f / len) : f;
}

// The forward fade at candidate position i, or -1 when there is none.
float ForwardFadeAt(const float* importance, int count, int i)
{
    // The fade compares both neighbours, so the first and last candidates have none.
    if (i <= 0 || i >= count - 1)
        return -1.0f;
    // Negated so that NaN is turned away together with gaps of 1000 or more.
    if (!(importance[i - 1] - importance[i + 1] < 1000.0f))
        return -1.0f;
    // Shows how far the light stands above its successor. Importances 5, 3, 1 give 2 / 4.001,
    // about 0.5; as the light sinks to its successor's level the fade nears 0, so the two can swap
    // places without a jump. The 0.001 keeps three equal importances from dividing by zero.
    const float f = (importance[i] - importance[i + 1]) / (importance[i - 1] - importance[i + 1] + 0.001f);
    return std::min(1.0f, std::max(0.0f, f));
}
} // namespace

// Adds the light as if it were directional, seen from the centre of the object's bounds. Weight
// lets a caller add only part of a light, such as the share a fading pixel light gives up.
void AddLightToSH(SphericalHarmonicsL2& sh, const Vector3f& centre, const Vector3f& extents, const SharedLightData& light, float weight)
{
    Vector3f direction;
    ColorRGBAf colour = light.m_FinalColor;
    if (light.m_Type == kLightDirectional)
        direction = ForwardLightForward(light) * -1.0f;
    else
    {
        const Vector3f toLight = light.m_LocalToWorld.GetPosition() - centre;
        const float len2 = SqrMagnitude(toLight);
        // A light sitting at the centre has no direction, so it gets a zero vector instead of a
        // division by zero.
        direction = len2 > 1e-30f ? toLight * (1.0f / std::sqrt(len2)) : Vector3f(0, 0, 0);
        const float range = (light.m_Type == kLightRectangle || light.m_Type == kLightDisc) ? light.m_AreaRange : light.m_Range;
        const float r2 = range * range;
        const float e2 = SqrMagnitude(extents);
        // Distance counts as at least the size of the bounds, so a light inside a large object
        // does not flare up as it nears the centre.
        float atten = 1.0f / (25.0f / r2 * std::max(len2, e2) + 1.0f);
        // Bounds larger than the range dim the light further. For r2 = 4, e2 = 16 and len2 = 1,
        // the line above gives 1 / 101 and this one a quarter of that, about 0.0025.
        if (e2 > r2)
            atten *= r2 / e2;
        colour = ColorRGBAf(colour.r * atten, colour.g * atten, colour.b * atten, colour.a * atten);
    }
    sh.AddDirectionalLight(direction, ColorRGBAf(colour.r * weight, colour.g * weight, colour.b * weight, colour.a * weight));
}

// Appends one block and returns its byte offset. An offset is returned because a later call may
// move the buffer, which would break pointers to earlier blocks. The block stores pointers into
// active.lights, so that vector must stay put for as long as blocks are read.
size_t ComputeForwardLightsBlock(std::vector<uint8_t>& buffer, const LightIndexAndImportance* candidates, int count,
                                 const VisibleLights& active, const RenderNode& node, const ShaderPropertySheet* sheet,
                                 bool filterOffscreen, const ForwardLightsSettings& settings, float occlusionBias)
{
    const uint8_t flags = settings.flags;
    const bool vertexLit = (flags & kForwardLightsVertexLit) != 0;
    // Off-screen lights out of the list first, in a copy.
    std::vector<LightIndexAndImportance> filtered;
    if (!vertexLit && filterOffscreen)
    {
        filtered.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            if (active.lights[static_cast<size_t>(candidates[i].index)].fading == 0)
                filtered.push_back(candidates[i]);
        // From here on candidates points into the local copy, which is why filtered is declared
        // outside this branch.
        candidates = filtered.data();
        count = static_cast<int>(filtered.size());
    }

    const ActiveLight* pixel[kForwardMaxPixelLights];
    const ActiveLight* vertex[8];
    int pixelCount = 0, vertexCount = 0;
    const ActiveLight* mainLight = nullptr;
    float lastPixelFade = 1.0f, lastVertexFade = 1.0f;
    const int probeMode = settings.ProbeMode();
    SphericalHarmonicsL2 sh;
    // Only probe modes 0 and 1 start from the ambient term; in the other modes, and when vertex
    // lit, the settings' ambient is not added.
    if (!vertexLit && probeMode <= 1)
        sh = settings.ambientSH;

    // Takes a position in the candidate list, not an index into active.lights; the two orders are
    // independent.
    auto lightAt = [&](int i) -> const ActiveLight& { return active.lights[static_cast<size_t>(candidates[i].index)]; };
    const Vector3f centre = node.worldAABB.center;
    const Vector3f extents = node.worldAABB.extent;

    if (vertexLit)
    {
        // Vertex-lit objects take the first eight candidates in order, with no main light, pixel
        // lights or harmonics remainder.
        const int n = std::min(count, 8);
        for (int i = 0; i < n; ++i)
            vertex[vertexCount++] = &lightAt(i);
    }
    else
    {
        if (active.hasMainLight != 0 && !active.lights.empty())
        {
            // Slot 0 becomes the main light only if its culling mask includes the node's layer and
            // it has no cookie. Masking the layer with 31 keeps the shift in range; layer 8 tests
            // bit 256.
            const ActiveLight& first = active.lights[0];
            if ((first.cullingMask & (1u << (static_cast<uint32_t>(node.layer) & 31u))) != 0 && first.hasCookie == 0)
                mainLight = &first;
        }
        const int maxPixel = std::min<int>(settings.maxPixelLights, kForwardMaxPixelLights);
        int lastAutoPixel = -1;
        const bool noAdditional = (flags & kForwardLightsNoAdditionalLights) != 0;
        if (!noAdditional)
        {
            for (int i = 0; i < count; ++i)
            {
                // The main light may be among the candidates too; taking it again would light the
                // object twice.
                if (mainLight != nullptr && candidates[i].index == 0)
                    continue;
                const ActiveLight& l = lightAt(i);
                // Without a main light so far, the first cookie-less directional light whose
                // render mode is not 2 takes the place.
                if (mainLight == nullptr && l.renderMode != 2 && l.type == kLightDirectional && l.hasCookie == 0)
                {
                    mainLight = &l;
                    continue;
                }
                // Mode 1 lights may exceed the quality limit, up to the array size; mode 2 lights
                // never get a pixel slot. With maxPixel 2 and candidates auto, auto, auto, mode 1,
                // the first two and the last become pixel lights, and the third auto light falls
                // through.
                if ((flags & kForwardLightsNoPixelLights) == 0 && pixelCount < kForwardMaxPixelLights &&
                    (l.renderMode == 1 || (l.renderMode != 2 && pixelCount < maxPixel)))
                {
                    pixel[pixelCount++] = &l;
                    // Remembers the light that fills the last regular slot, provided it was not
                    // forced there. That is the one a change in ranking could push out, so only it
                    // fades.
                    if (pixelCount == maxPixel && l.renderMode != 1)
                        lastAutoPixel = i;
                    continue;
                }
                // Lightmapped objects drop whatever did not become a main or pixel light.
                if ((flags & kForwardLightsLightmapped) != 0)
                    continue;
                // Vertex slots hold positions, so directional lights go to the harmonics, as does
                // everything after the fourth vertex light.
                if (l.type == kLightDirectional || vertexCount == 4)
                    AddLightToSH(sh, centre, extents, *l.lightData, 1.0f);
                else
                    vertex[vertexCount++] = &l;
            }
            std::vector<float> importance(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                importance[static_cast<size_t>(i)] = candidates[i].importance;
            int p = pixelCount + vertexCount - 1;
            const float pixelFade = lastAutoPixel >= 0 ? ForwardFadeAt(importance.data(), count, lastAutoPixel) : -1.0f;
            if (pixelFade >= 0.0f)
            {
                // Starts at 1, so a block without a fading pixel light keeps it at full strength.
                lastPixelFade = pixelFade;
                // The part the pixel light loses is handed to a cheaper form. With a fade of 0.7,
                // a directional light puts 0.3 of itself into the harmonics, and other types are
                // also listed as a vertex light.
                if ((flags & kForwardLightsLightmapped) == 0)
                {
                    const ActiveLight& l = lightAt(lastAutoPixel);
                    if (l.type == kLightDirectional)
                        AddLightToSH(sh, centre, extents, *l.lightData, 1.0f - pixelFade);
                    else
                    {
                        const bool full = vertexCount == 4;
                        // Moves the vertex lights up one place to free slot 0, where
                        // SetupForwardBaseLights applies one minus the pixel fade. Going from the
                        // top down avoids overwriting entries not yet moved; in a full list the
                        // fourth entry is replaced.
                        for (int k = std::min(vertexCount, 3); k > 0; --k)
                            vertex[k] = vertex[k - 1];
                        vertex[0] = &l;
                        vertexCount = std::min(vertexCount + 1, 4);
                        if (full)
                            --p;
                    }
                }
            }
            if (vertexCount > 0)
            {
                const float f = ForwardFadeAt(importance.data(), count, p);
                if (f >= 0.0f)
                    lastVertexFade = f;
            }
        }
    }

    // Blocks hold pointers: each starts aligned for them, whatever the
    // light count of the one before.
    const size_t offset = (buffer.size() + alignof(ForwardLightsBlock) - 1) & ~(alignof(ForwardLightsBlock) - 1);
    const int listed = pixelCount + vertexCount;
    const size_t size = sizeof(ForwardLightsBlock) + static_cast<size_t>(listed) * (sizeof(const ActiveLight*) + sizeof(float));
    // May reallocate, so the block reference is taken only afterwards and holds until the next
    // resize.
    buffer.resize(offset + ((size + alignof(ForwardLightsBlock) - 1) & ~(alignof(ForwardLightsBlock) - 1)));
    ForwardLightsBlock& block = *reinterpret_cast<ForwardLightsBlock*>(buffer.data() + offset);
    std::memcpy(block.sh, sh.sh, sizeof(block.sh));
    block.probeMode = probeMode;
    block.mainLight = mainLight;
    block.mainLightOcclusion = 1.0f;
    block.pixelLightCount = pixelCount;
    block.vertexLightCount = vertexCount;
    block.lastPixelLightFade = lastPixelFade;
    block.lastVertexLightFade = lastVertexFade;
    // Pixel lights come first and vertex lights after them; the set-up functions find the vertex
    // lights by skipping pixelLightCount entries.
    const ActiveLight** lights = reinterpret_cast<const ActiveLight**>(&block + 1);
    for (int i = 0; i < pixelCount; ++i)
        lights[i] = pixel[i];
    for (int i = 0; i < vertexCount; ++i)
        lights[pixelCount + i] = vertex[i];
    // Sits right behind the pointers and shares their indexing, so occlusion[i] belongs to
    // lights[i]. Pointers first keeps both arrays aligned without padding.
    float* occlusion = reinterpret_cast<float*>(lights + listed);
    static const FastPropertyName kProbesOcclusion("zeruz_ProbesOcclusion");
    if (probeMode == 5 && sheet != nullptr && sheet->HasProperty(kProbesOcclusion))
    {
        // Occlusion the caller supplies, one channel per shadow-mask light.
        const ShaderVector4f v = sheet->GetVectorByName(kProbesOcclusion);
        const float channels[4] = {v.x, v.y, v.z, v.w};
        auto channelValue = [&](const ActiveLight* l) {
            // A missing light or a channel outside 0 to 3 counts as unoccluded, 1 before the bias.
            const int c = l != nullptr ? l->bakingOutput.occlusionMaskChannel : -1;
            return (c >= 0 && c < 4 ? channels[c] : 1.0f) + occlusionBias;
        };
        block.mainLightOcclusion = std::max(0.0f, channelValue(mainLight));
        for (int i = 0; i < listed; ++i)
            occlusion[i] = std::min(1.0f, std::max(0.0f, channelValue(lights[i])));
    }
    else if ((flags & (3u << 3)) != 0 && settings.probeOcclusionAvailable != 0)
    {
        // No light probe holds occlusion for a light yet: fully lit, biased.
        const float value = std::min(1.0f, std::max(0.0f, 1.0f + occlusionBias));
        block.mainLightOcclusion = value;
        for (int i = 0; i < listed; ++i)
            occlusion[i] = value;
    }
    else
        for (int i = 0; i < listed; ++i)
            occlusion[i] = 1.0f;
    return offset;
}

// All five keywords are cleared first, so nothing stays on from the previous light and at most one
// ends up enabled. Types not in the switch leave them all off.
void SetLightTypeKeywords(const SharedLightData& light, ShaderKeywordSet& keywords)
{
    const ForwardKeywords& k = ForwardKeywordIndices();
    keywords.Disable(k.spot);
    keywords.Disable(k.directional);
    keywords.Disable(k.directionalCookie);
    keywords.Disable(k.point);
    keywords.Disable(k.pointCookie);
    switch (light.m_Type)
    {
        case kLightPoint: keywords.Enable(light.m_HasCookie ? k.pointCookie : k.point); break;
        case kLightDirectional: keywords.Enable(light.m_HasCookie ? k.directionalCookie : k.directional); break;
        case kLightSpot: keywords.Enable(k.spot); break;
        default: break;
    }
}

// Sets written to false when the light needs no matrix; the caller should then ignore the returned
// value. Range, cookie size and spot cotangent are divisors and must not be zero where their type
// uses them.
Matrix4x4f CalculateWorldToLightMatrix(const SharedLightData& light, bool& written)
{
    Matrix4x4f m;
    m.SetIdentity();
    written = true;
    switch (light.m_Type)
    {
        case kLightPoint:
        {
            // Dividing by the range puts the edge of the light at length 1: with range 10, a point
            // 5 units away lands at 0.5, if the light's own transform is unscaled.
            m.SetScale(Vector3f(1.0f / light.m_Range, 1.0f / light.m_Range, 1.0f / light.m_Range));
            m *= light.m_WorldToLocal;
            break;
        }
        case kLightDirectional:
        {
            if (!light.m_HasCookie)
            {
                written = false;
                break;
            }
            // Maps the cookie's square to 0..1. With cookie size 10, a local x of -5 becomes -0.5
            // and then 0, and +5 becomes 1. The zero z scale discards depth, as the cookie repeats
            // along the light's direction.
            m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            Matrix4x4f s;
            s.SetScale(Vector3f(1.0f / light.m_CookieSize, 1.0f / light.m_CookieSize, 0.0f));
            m *= s;
            m *= light.m_WorldToLocal;
            break;
        }
        case kLightSpot:
        {
            // Makes w proportional to z, so dividing by w projects along the cone: x / w is x *
            // cotangent / (2 * z). With cotangent 1, a point at x = z lands at 0.5. Clearing
            // element 15 removes the constant 1 that would otherwise be added to w.
            m.m_Data[2 * 4 + 3] = 2.0f / light.m_SpotCotangent;
            m.m_Data[15] = 0.0f;
            Matrix4x4f s;
            s.SetScale(Vector3f(1.0f / light.m_Range, 1.0f / light.m_Range, 1.0f / light.m_Range));
            m *= s;
            m *= light.m_WorldToLocal;
            break;
        }
        default: written = false; break;
    }
    return m;
}

namespace
{
void SetLightTextureAndColor(BuiltinValueStore& store, const SharedLightData& light, const ForwardLightTextures& textures, float multiplier)
{
    // The final colour is linear; a gamma project's shaders light in gamma
    // space, as its vertex lights do.
    ColorRGBAf c = light.m_FinalColor;
    if (LightsShadeInGammaSpace())
        c = ColorRGBAf(LightLinearToGamma(c.r), LightLinearToGamma(c.g), LightLinearToGamma(c.b), c.a);
    ForwardSetVector(store, ForwardSlots().lightColor0, c.r * multiplier, c.g * multiplier, c.b * multiplier, c.a * multiplier);
    // Without a property sheet only the colour can be set.
    if (textures.sheet == nullptr)
        return;
    const ShaderTextureQueries* texture = nullptr;
    switch (light.m_Type)
    {
        case kLightPoint: texture = light.m_HasCookie ? textures.cookie : textures.defaultPoint; break;
        case kLightDirectional: texture = light.m_HasCookie ? textures.cookie : nullptr; break;
        case kLightSpot: texture = light.m_HasCookie ? textures.cookie : textures.defaultSpot; break;
        default: break;
    }
    // Lights with no texture leave the sheet's entry unchanged, for instance a directional light
    // without a cookie.
    if (texture != nullptr)
        textures.sheet->SetTextureByName(FastPropertyName("_LightTexture0"), texture);
}

void SetLightPositionAndMatrix(BuiltinValueStore& store, const SharedLightData& light)
{
    if (light.m_Type == kLightDirectional)
    {
        // Directional lights store the direction toward the light with w = 0, others their
        // position with w = 1, so w tells the two apart.
        const Vector3f f = ForwardLightForward(light);
        ForwardSetVector(store, ForwardSlots().worldLightPos, -f.x, -f.y, -f.z, 0.0f);
    }
    else
    {
        const Vector3f p = light.m_LocalToWorld.GetPosition();
        ForwardSetVector(store, ForwardSlots().worldLightPos, p.x, p.y, p.z, 1.0f);
    }
    bool written = false;
    const Matrix4x4f m = CalculateWorldToLightMatrix(light, written);
    // When no matrix was made, the store keeps the one it had instead of receiving the identity.
    if (written)
    {
        store.GetMatrix(ForwardSlots().worldToLight) = m;
        store.changed = 1;
    }
}
} // namespace

// Writes the vertex lights and the main light of a block. Its other pixel lights are not touched
// here; SetupForwardAddLight sets up one light at a time.
void SetupForwardBaseLights(BuiltinValueStore& store, const ForwardLightsBlock& block, ShaderKeywordSet& keywords,
                            const ForwardLightTextures& textures)
{
    const ForwardBuiltinSlots& s = ForwardSlots();
    const int n = std::min(block.vertexLightCount, 4);
    const ActiveLight* const* lights = block.GetLights() + block.pixelLightCount;
    const float* occlusion = block.GetOcclusion() + block.pixelLightCount;
    if (n > 0)
    {
        // One array per coordinate, since the shader receives four x values in one vector, four y
        // values in the next, and so on. Unused places keep a black colour and so add nothing.
        float px[4] = {0, 0, 0, 0}, py[4] = {0, 0, 0, 0}, pz[4] = {0, 0, 0, 0}, at[4] = {1, 1, 1, 1};
        for (int i = 0; i < 4; ++i)
        {
            float colour[4] = {0, 0, 0, 0};
            if (i < n)
            {
                const SharedLightData& d = *lights[i]->lightData;
                float multiplier = 1.0f;
                // A pixel fade other than 1 takes priority in slot 0: 0.7 leaves this light 0.3.
                // Because of the else, a lone vertex light then ignores the vertex fade.
                if (i == 0 && block.lastPixelLightFade != 1.0f)
                    multiplier = 1.0f - block.lastPixelLightFade;
                else if (i == n - 1)
                    multiplier = block.lastVertexLightFade;
                multiplier *= occlusion[i];
                const Vector3f p = d.m_LocalToWorld.GetPosition();
                px[i] = p.x, py[i] = p.y, pz[i] = p.z;
                // The factor of d² in the curve of LightAttenuation4; a range of 5 gives exactly
                // 1.
                at[i] = 25.0f / (d.m_Range * d.m_Range);
                for (int c = 0; c < 4; ++c)
                    colour[c] = d.m_VertexLight.color[c] * multiplier;
            }
            ForwardSetVector(store, s.color[i], colour[0], colour[1], colour[2], colour[3]);
        }
        ForwardSetVector(store, s.pos4[0], px[0], px[1], px[2], px[3]);
        ForwardSetVector(store, s.pos4[1], py[0], py[1], py[2], py[3]);
        ForwardSetVector(store, s.pos4[2], pz[0], pz[1], pz[2], pz[3]);
        ForwardSetVector(store, s.atten4, at[0], at[1], at[2], at[3]);
        keywords.Enable(ForwardKeywordIndices().vertexLight);
    }
    else
        keywords.Disable(ForwardKeywordIndices().vertexLight);

    if (block.mainLight != nullptr)
    {
        const SharedLightData& d = *block.mainLight->lightData;
        SetLightPositionAndMatrix(store, d);
        SetLightTypeKeywords(d, keywords);
        SetLightTextureAndColor(store, d, textures, block.mainLightOcclusion);
    }
    else
    {
        // Black and zero replace what an earlier object's main light left in the store.
        ForwardSetVector(store, s.lightColor0, 0, 0, 0, 0);
        ForwardSetVector(store, s.worldLightPos, 0, 0, 0, 0);
    }
}

// Uses the same slots as the main light of the base pass, so each added light replaces the one
// before. The multiplier scales the colour, alpha included.
void SetupForwardAddLight(BuiltinValueStore& store, const SharedLightData& light, ShaderKeywordSet& keywords,
                          const ForwardLightTextures& textures, float multiplier)
{
    SetLightPositionAndMatrix(store, light);
    SetLightTypeKeywords(light, keywords);
    SetLightTextureAndColor(store, light, textures, multiplier);
}

void SetupVertexLitLights(BuiltinValueStore& store, const ForwardLightsBlock& block, ShaderKeywordSet& keywords)
{
    VertexLightData lights[8];
    const int n = std::min(block.LightCount(), 8);
    const ActiveLight* const* list = block.GetLights();
    const float* occlusion = block.GetOcclusion();
    for (int i = 0; i < n; ++i)
    {
        // A copy, so that scaling the colour does not alter the shared light data other objects
        // read.
        lights[i] = list[i]->lightData->m_VertexLight;
        const float multiplier = list[i]->fade * occlusion[i];
        for (int c = 0; c < 3; ++c)
            lights[i].color[c] *= multiplier;
        lights[i].color[3] = 1.0f;
    }
    SetupVertexLightParameters(store, lights, n, keywords);
}

// Positions and directions are turned into view space with the store's view matrix, which must
// therefore be current before this call.
void SetupVertexLightParameters(BuiltinValueStore& store, const VertexLightData* lights, int count, ShaderKeywordSet& keywords)
{
    const ForwardBuiltinSlots& s = ForwardSlots();
    const Matrix4x4f& v = store.GetMatrix(s.matrixV);
    bool anySpot = false, anyLocal = false;
    count = std::min(count, 8);
    for (int i = 0; i < count; ++i)
    {
        const VertexLightData& l = lights[i];
        ForwardSetVector(store, s.color[i], l.color[0], l.color[1], l.color[2], l.color[3]);
        const Vector3f p(l.position[0], l.position[1], l.position[2]);
        if (l.type == kLightDirectional)
        {
            // For directional lights the position field holds the direction the light travels;
            // negating it gives the direction toward the light, marked by w = 0.
            const Vector3f d = v.MultiplyVector3(p);
            ForwardSetVector(store, s.position[i], -d.x, -d.y, -d.z, 0.0f);
        }
        else
        {
            const Vector3f q = v.MultiplyPoint3(p);
            ForwardSetVector(store, s.position[i], q.x, q.y, q.z, 1.0f);
        }
        const float range2 = l.range * l.range;
        if (l.type == kLightSpot && l.spotAngle > 0.0f)
        {
            const Vector3f d = v.MultiplyVector3(Vector3f(l.spotDirection[0], l.spotDirection[1], l.spotDirection[2]));
            ForwardSetVector(store, s.spotDirection[i], -d.x, -d.y, -d.z, 0.0f);
            // The cone fades between a quarter and a half of the spot angle. For 60 degrees, cos
            // 30 is 0.866 and cos 15 is 0.966, so the stored scale is about 10, and (cosine -
            // 0.866) * 10 runs from 0 at the rim to 1 at the inner cone. Very small angles can
            // make the difference zero, hence the fallback to 1.
            const float a = l.spotAngle * 3.14159265f / 180.0f;
            const float cosHalf = std::cos(a * 0.5f);
            const float diff = std::cos(a * 0.25f) - cosHalf;
            ForwardSetVector(store, s.atten[i], cosHalf, diff != 0.0f ? 1.0f / diff : 1.0f, l.quadAtten, range2);
            anySpot = true;
        }
        else
        {
            // Values that switch the cone off: in the same formula, any cosine of 0 or more gives
            // (cosine + 1) * 1, which is at least 1.
            ForwardSetVector(store, s.spotDirection[i], 0, 0, 1, 0);
            ForwardSetVector(store, s.atten[i], -1, 1, l.quadAtten, range2);
        }
        anyLocal = anyLocal || l.type != kLightDirectional;
    }
    // Blanks the slots left by an earlier call with more lights, so a shader that loops over all
    // eight sees black.
    for (int i = count; i < 8; ++i)
    {
        ForwardSetVector(store, s.color[i], 0, 0, 0, 0);
        ForwardSetVector(store, s.position[i], 0, 0, 1, 0);
    }
    ForwardSetVector(store, s.vertexParams, static_cast<float>(count), 0, 1, 0);
    const ForwardKeywords& k = ForwardKeywordIndices();
    keywords.Disable(k.spot);
    keywords.Disable(k.directional);
    keywords.Disable(k.directionalCookie);
    keywords.Disable(k.point);
    keywords.Disable(k.pointCookie);
    // One keyword covers the whole set, the most demanding type winning: a single spot among point
    // lights selects SPOT. Directional lights alone leave all five off.
    if (anySpot)
        keywords.Enable(k.spot);
    else if (anyLocal)
        keywords.Enable(k.point);
}

void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}

void SetLightScissorRect(const LightScreenRect rects[2], bool useEye, int currentEye, const int viewport[4], GfxDevice& device)
{
    // Without eyes the first rectangle is used; the mask keeps the eye index within the two
    // entries.
    const LightScreenRect& r = rects[useEye ? (currentEye & 1) : 0];
    // The rectangle is a fraction of the camera's viewport and the scissor
    // is in target pixels: a camera drawing into part of the target (a
    // second camera over the right half) needs the viewport's origin added
    // with or without eyes, or its lights are cut off outside the viewport.
    const float x = static_cast<float>(viewport[0]) + r.x * static_cast<float>(viewport[2]);
    const float y = static_cast<float>(viewport[1]) + r.y * static_cast<float>(viewport[3]);
    // Sizes scale with the viewport but take no origin. For a viewport of 960, 0, 960, 1080, an
    // r.x of 0.25 and a width of 0.5 give x = 1200 and w = 480.
    const float w = r.width * static_cast<float>(viewport[2]);
    const float h = r.height * static_cast<float>(viewport[3]);
    const RectInt pixels = RoundRectToPixels(x, y, w, h);
    device.SetScissorRect(pixels);
}

// Turns away point and spot lights whose range, or spot angle, is too close to zero, including
// NaN; CalculateWorldToLightMatrix divides by the range. Other types pass unchecked.
bool IsLightValidToRender(const SharedLightData& light)
{
    if (light.m_Type == kLightPoint)
        return light.m_Range >= 1e-8f;
    if (light.m_Type == kLightSpot)
        return light.m_Range >= 0.001f && light.m_SpotAngle >= 0.001f;
    return true;
}

int GetLightmapMixingKind(const SharedLightData& light)
{
    // Area lights answer 2 whatever their bake type says.
    if (light.m_Type == kLightRectangle || light.m_Type == kLightDisc)
        return 2;
    switch (light.GetBakeType())
    {
        case 2: return 2;
        // Bake type 1 counts as mixed only under mixed lighting mode 1; otherwise it is treated
        // like the default.
        case 1: return light.m_BakingOutput.lightmapBakeMode.mixedLightingMode == 1 ? 1 : 0;
        default: return 0;
    }
}

// The order of the tests is the priority: dynamic lightmap, then usage 4, then probes for lower
// detail levels, then static lightmap, then plain probes.
int GetRendererProbeMode(uint32_t context, const RenderNode& node, bool lowerLODProbes)
{
    // Probe usage sits in bits 15 to 17 of the flags; 0x10000 gives 2. Usages 1 and 2 need bit 1
    // of the context, and usage 3 needs bit 0.
    const uint32_t u = (node.flags >> 15) & 7u;
    const bool available = (u == 1 || u == 2) ? (context & 2u) != 0 : u == 3 ? (context & 1u) != 0 : false;
    // Lightmap indices from 0xFFFE up do not refer to a lightmap.
    const bool staticLightmap = node.lightmapIndex < 0xFFFE;
    if (node.lightmapIndexDynamic < 0xFFFE)
        return 0;
    if (u == 4)
        return 5;
    // A mask of 2 or more has a bit above the lowest, so the node belongs to a lower detail level.
    // It uses probes even when it has a static lightmap, and 3 or 4 records which case it was.
    if (available && lowerLODProbes && node.lodMask >= 2)
        return staticLightmap ? 3 : 4;
    if (staticLightmap)
        return 0;
    return available ? 4 : 1;
}
