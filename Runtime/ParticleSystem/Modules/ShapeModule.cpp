/*
 * Places newly emitted particles in or on an emission shape and gives them a direction, a tint
 * and, where asked, a rotation. PlaceNewParticles fills a ShapeBatch with what the whole batch
 * shares, then walks the slots in fours: ShapeGroup or MeshGroup picks a point, and Finish carries
 * it into emitter space. PlaceNewParticles1 takes the same steps one lane at a time. ResetSeed
 * starts the generator and the phases, UpdatePhases moves the phases the loop modes read, and a
 * mesh source places nothing until BuildMeshSamplingTables has filled its primitives. Draws come
 * from shared generator state in a fixed order, so an added or moved draw changes the particles
 * after it.
 */
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Camera/RenderUtilities/TriangleStrips.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/MeshSkinningRecord.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/TransferImplementation.h"

// Named arrays rather than literals, because a template argument of type const char* must point at
// an object with linkage and a string literal is not allowed there.
const char kShapeMeshTypeName[] = "PPtr<Mesh>";
const char kShapeMeshRendererTypeName[] = "PPtr<MeshRenderer>";
const char kShapeSkinnedMeshRendererTypeName[] = "PPtr<SkinnedMeshRenderer>";
const char kShapeSpriteTypeName[] = "PPtr<Sprite>";
const char kShapeSpriteRendererTypeName[] = "PPtr<SpriteRenderer>";
const char kShapeTexture2DTypeName[] = "PPtr<Texture2D>";

template<const char* TypeName>
template<class TransferFunction>
void ShapeObjectReference<TypeName>::Transfer(TransferFunction& transfer)
{
    transfer.TransferPPtr(m_InstanceID, kPPtrFieldMetaFlags);
}

// --- settings ------------------------------------------------------------------------------

template<class TransferFunction>
void MultiModeParameter::Transfer(TransferFunction& transfer)
{
    // Radius and arc are built with a value, the mesh spawn parameter without one, so the mesh
    // spawn's data holds just mode, spread and speed. The clamp runs after the transfer, so a
    // value read out of range is corrected before any placement uses it.
    if (hasValue)
    {
        transfer.Transfer(value, "value");
        if (clamp == kClampRadius)
            value = ClampParticleSetting(value, 0.0001f, kNoUpperBoundFloat);
        else if (clamp == kClampArc)
            value = ClampParticleSetting(value, 0.0f, 360.0f);
    }
    TransferClamped(transfer, mode, "mode", int32_t(0), int32_t(3));
    TransferClamped(transfer, spread, "spread", 0.0f, 1.0f);
    TransferMinMaxCurve(transfer, speed, "speed");
}

// Reset ends up in ReleaseEmissionData, which tests meshData and hands on skinning, so both
// members need an initial value before this body runs. Reset also sets enabled, so a new module
// comes out as an enabled cone.
ShapeModule::ShapeModule(MemLabelId label)
    : radius(label, true, MultiModeParameter::kClampRadius), arc(label, true, MultiModeParameter::kClampArc),
      m_MeshSpawn(label, false, MultiModeParameter::kClampNone), primitives(label), primitiveLookup(label), primitiveEnds(label), slotColors(label),
      texturePixels(label)
{
    enabled = false;
    ShapeModule::Reset();
}

// Puts the settings back to a cone of radius 1 and 25 degrees and drops the mesh source. The
// primitive arrays keep their contents, but they cannot be placed from: meshData becomes null and
// PrepareMeshSource refuses without it. The random generator is left as it is; ResetSeed is what
// seeds it.
void ShapeModule::Reset()
{
    enabled = true;
    type = kShapeCone;
    radius.Reset(1.0f);
    angle = 25.0f;
    length = 5.0f;
    radiusThickness = 1.0f;
    donutRadius = 0.2f;
    boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
    arc.Reset(360.0f);
    m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    m_Rotation = Vector3f(0.0f, 0.0f, 0.0f);
    m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    placementMode = kMeshVertex;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_MeshSpawn.Reset(0.0f);
    // The source is forgotten with the sizes, so the next pass samples it
    // again rather than use tables whose total was just cleared.
    totalSize = 0.0f;
    // BuildMeshSamplingTables sets this to 2 or 3 as it adds primitives. It is used as a divisor
    // when a random corner is picked, so it must not be 0.
    verticesPerPrimitive = 3;
    cachedBoundsCenter = cachedBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
    cachedMeshID = 0;
    cachedMaterialIndex = 0;
    cachedUseMeshMaterialIndex = cachedUseMeshColors = false;
    ReleaseEmissionData();
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    m_TextureClipChannel = 3;
    m_TextureClipThreshold = 0.0f;
    m_TextureColorAffectsParticles = true;
    m_TextureAlphaAffectsParticles = true;
    m_TextureBilinearFiltering = false;
    m_TextureUVChannel = 0;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    randomPositionAmount = 0.0f;
    alignToDirection = false;
    cachedTextureID = 0;
    // Current and previous phases are cleared together. If just one of a pair were cleared, the
    // next batch would be spread over the whole jump between them.
    radiusPhase = radiusPhasePrevious = arcPhase = arcPhasePrevious = meshSpawnPhase = meshSpawnPhasePrevious = 0.0f;
    meshEmittedCount = 0;
}

namespace
{
template<class TransferFunction>
void TransferShapeVector(TransferFunction& transfer, Vector3f& v, const char* name)
{
    transfer.Transfer(v, name, kTransferAsArrayEntryFlag);
}
}

// The call order is the layout of the written data, so a field that is moved, added or removed
// needs a new version and a branch for the old form. Radius and arc come late because their form
// depends on the version, and the upgrade of old shell types has to be done before the arc is
// settled.
template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    ParticleSystemModule::Transfer(transfer);
    TransferClamped(transfer, type, "type", int32_t(0), int32_t(20));
    TransferClamped(transfer, angle, "angle", 0.0f, 90.0f);
    TransferClamped(transfer, length, "length", 0.0f, kNoUpperBoundFloat);
    TransferShapeVector(transfer, boxThickness, "boxThickness");
    // The box placement scales each coordinate by 1 - thickness * w with w from 0 to 1. Limiting
    // thickness to 0..1 keeps that factor from going negative and throwing points through to the
    // other side.
    boxThickness = Vector3f(ClampParticleSetting(boxThickness.x, 0.0f, 1.0f), ClampParticleSetting(boxThickness.y, 0.0f, 1.0f),
                            ClampParticleSetting(boxThickness.z, 0.0f, 1.0f));
    TransferClamped(transfer, radiusThickness, "radiusThickness", 0.0f, 1.0f);
    TransferClamped(transfer, donutRadius, "donutRadius", 0.0001f, kNoUpperBoundFloat);
    TransferShapeVector(transfer, m_Position, "m_Position");
    TransferShapeVector(transfer, m_Rotation, "m_Rotation");
    TransferShapeVector(transfer, m_Scale, "m_Scale");
    TransferClamped(transfer, placementMode, "placementMode", int32_t(0), int32_t(2));
    TransferClamped(transfer, m_MeshMaterialIndex, "m_MeshMaterialIndex", int32_t(0), kNoUpperBoundInt);
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_MeshSpawn, "m_MeshSpawn");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_SpriteRenderer, "m_SpriteRenderer");
    TransferBool(transfer, m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    TransferBool(transfer, m_UseMeshColors, "m_UseMeshColors");
    TransferBool(transfer, alignToDirection, "alignToDirection");
    // The flags before this are single bytes; the alignment pads them so that the next field
    // starts on its boundary. Reader and writer run the same call, so it has to stay after the
    // same run of flags.
    transfer.Align();
    transfer.Transfer(m_Texture, "m_Texture");
    // Used as an index into red, green, blue and alpha, hence 0 to 3; the default of 3 tests
    // alpha.
    TransferClamped(transfer, m_TextureClipChannel, "m_TextureClipChannel", int32_t(0), int32_t(3));
    TransferClamped(transfer, m_TextureClipThreshold, "m_TextureClipThreshold", 0.0f, 1.0f);
    TransferClamped(transfer, m_TextureUVChannel, "m_TextureUVChannel", int32_t(0), int32_t(7));
    TransferBool(transfer, m_TextureColorAffectsParticles, "m_TextureColorAffectsParticles");
    TransferBool(transfer, m_TextureAlphaAffectsParticles, "m_TextureAlphaAffectsParticles");
    TransferBool(transfer, m_TextureBilinearFiltering, "m_TextureBilinearFiltering");
    transfer.Align();
    TransferClamped(transfer, randomDirectionAmount, "randomDirectionAmount", 0.0f, 1.0f);
    TransferClamped(transfer, sphericalDirectionAmount, "sphericalDirectionAmount", 0.0f, 1.0f);
    TransferClamped(transfer, randomPositionAmount, "randomPositionAmount", 0.0f, kNoUpperBoundFloat);
    // Decided at compile time: the upgrade code exists for this one reader, and the other transfer
    // functions take the current form in the else branch.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Older data, in the order the forms changed.
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            if (type == kShapeBox || type == kShapeBoxShell || type == kShapeBoxEdge)
            {
                // The box is now placed as a unit cube, so the old side lengths become the scale
                // and replace the m_Scale transferred above. An old boxX of 2 gives x from -0.5 to
                // 0.5 times 2, which is -1 to 1. A field that is absent leaves its side at 1.
                float box[3] = {1.0f, 1.0f, 1.0f};
                transfer.Transfer(box[0], "boxX");
                transfer.Transfer(box[1], "boxY");
                transfer.Transfer(box[2], "boxZ");
                m_Scale = Vector3f(box[0], box[1], box[2]);
            }
            else if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer)
            {
                float scale = 1.0f;
                transfer.Transfer(scale, "m_MeshScale");
                m_Scale = Vector3f(scale, scale, scale);
            }
            // The shell types became their solid forms with no thickness.
            static const int32_t kSolidOfShell[][2] = {{kShapeSphereShell, kShapeSphere}, {kShapeHemisphereShell, kShapeHemisphere},
                                                       {kShapeConeShell, kShapeCone}, {kShapeConeVolumeShell, kShapeConeVolume},
                                                       {kShapeCircleEdge, kShapeCircle}};
            for (const auto& pair : kSolidOfShell)
                if (type == pair[0])
                {
                    // Must happen before the arc is handled below: a sphere shell turns into a
                    // sphere here and is then given the full arc with the other spheres.
                    // PrepareShapeBatch places nothing for the shell types, so without this step
                    // old shells would emit from no shape. Thickness 0 makes the inner limit equal
                    // to the outer one, which puts the points on the surface.
                    type = pair[1];
                    radiusThickness = 0.0f;
                    break;
                }
        }
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            // Radius and arc were plain numbers in this form. They do not pass through
            // MultiModeParameter::Transfer, so its clamps have to be repeated here. The starting
            // values 1 and 360 stand when a field is absent.
            float r = 1.0f, a = 360.0f;
            transfer.Transfer(r, "radius");
            transfer.Transfer(a, "arc");
            radius.Reset(ClampParticleSetting(r, 0.0001f, kNoUpperBoundFloat));
            arc.Reset(ClampParticleSetting(a, 0.0f, 360.0f));
        }
        else
        {
            transfer.Transfer(radius, "radius");
            transfer.Transfer(arc, "arc");
        }
        // Spheres and hemispheres had no arc.
        if (transfer.IsVersionSmallerOrEqual(5) && (type == kShapeSphere || type == kShapeHemisphere))
            arc.Reset(360.0f);
        // The old switch becomes the two ends of the amount: off is 0, on is 1, a fully random
        // direction.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool randomDirection = false;
            transfer.Transfer(randomDirection, "randomDirection");
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }
    else
    {
        transfer.Transfer(radius, "radius");
        transfer.Transfer(arc, "arc");
    }
}

// The Transfer templates are defined in this source file, so other files can link to them only
// through the instantiations made here.
ZERUZ_INSTANTIATE_TRANSFER(ShapeModule)

void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& ro)
{
    // Starts the generator, the phases and the running vertex count together, so the same seed and
    // the same steps give the same particles again. Leaving one of them out would let the earlier
    // run show through.
    random.Seed(ro.randomSeed);
    radiusPhase = radiusPhasePrevious = arcPhase = arcPhasePrevious = meshSpawnPhase = meshSpawnPhasePrevious = 0.0f;
    meshEmittedCount = 0;
}

namespace
{
// A speed curve's value at normalised time t with the random factor 1: the
// upper bound of the two-value modes.
float ShapeSpeedAt(const MinMaxCurve& curve, float t)
{
    switch (curve.GetState())
    {
    case kMinMaxCurveCurve:
    case kMinMaxCurveTwoCurves:
        // The scalar multiplies the curve: a curve value of 0.5 under a scalar of 4 gives a speed
        // of 2. A missing curve counts as a flat 1 and leaves the scalar.
        return curve.GetMaxCurve() != nullptr ? EvaluateCurveWithoutCache(*curve.GetMaxCurve(), t) * curve.GetScalar() : curve.GetScalar();
    default:
        return curve.GetScalar();
    }
}
}

// Moves the three phases by speed times dt and keeps where they were, so that a batch can be
// spread between the two ends of the step. Each call overwrites the previous phases, so two calls
// before a placement leave only the second step's span. The phases are not wrapped here; the
// placement wraps them. The system length must not be 0, as it divides the time.
void ShapeModule::UpdatePhases(const ParticleSystemReadOnlyState& ro, const ParticleSystemPlayback& state, float dt)
{
    const float tau = state.t / ro.lengthInSec;
    radiusPhasePrevious = radiusPhase;
    radiusPhase += dt * ShapeSpeedAt(radius.speed, tau);
    arcPhasePrevious = arcPhase;
    arcPhase += dt * ShapeSpeedAt(arc.speed, tau);
    meshSpawnPhasePrevious = meshSpawnPhase;
    meshSpawnPhase += dt * ShapeSpeedAt(m_MeshSpawn.speed, tau);
}

bool ShapeModule::SupportsProceduralSimulation() const
{
    switch (type)
    {
    case kShapeCone:
    case kShapeConeVolume:
    case kShapeCircle:
    case kShapeDonut:
        // In the random mode an arc value depends on its own draw alone. The loop modes read
        // phases built up over earlier steps, and burst spread reads the particle's number within
        // its batch.
        return arc.mode == kMultiModeRandom;
    case kShapeEdge:
        return radius.mode == kMultiModeRandom;
    default:
        return true;
    }
}

// --- texture sampling ----------------------------------------------------------------------

void ShapeModule::SetTexturePixels(const ColorRGBA32* pixels, int32_t width, int32_t height)
{
    // The product is taken in size_t so that large sizes do not overflow int. A null pointer or a
    // size of 0 or less gives an empty array, and both dimensions then go to 0 with it, so array
    // and size agree.
    const size_t n = pixels != nullptr && width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    texturePixels.assign(pixels, pixels + n);
    textureWidth = n != 0 ? width : 0;
    textureHeight = n != 0 ? height : 0;
}

ShapeTextureSampler ShapeModule::MakeTextureSampler() const
{
    ShapeTextureSampler sampler;
    if (texturePixels.empty())
        return sampler;
    // The sampler borrows the module's texels. It stays usable only until texturePixels is next
    // assigned, so it is made afresh for each batch.
    sampler.pixels = texturePixels.data();
    sampler.pixelCount = texturePixels.size();
    sampler.width = textureWidth;
    sampler.height = textureHeight;
    sampler.clipChannel = m_TextureClipChannel;
    // Truncated to whole steps of 1/256 and compared with a byte. 0.5 gives 128, so 127 is clipped
    // and 128 stays; 1.0 gives 256, above any byte, so every texel is clipped; anything under
    // 1/256 gives 0 and clips nothing.
    sampler.clipThreshold = static_cast<int32_t>(m_TextureClipThreshold * 256.0f);
    sampler.colorAffects = m_TextureColorAffectsParticles;
    sampler.alphaAffects = m_TextureAlphaAffectsParticles;
    sampler.bilinear = m_TextureBilinearFiltering;
    return sampler;
}

namespace
{
// Red in the low byte.
inline uint32_t PackTexel(ColorRGBA32 c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}
inline ColorRGBA32 UnpackTexel(uint32_t u)
{
    return ColorRGBA32(uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24));
}
// p + ((q - p) * f >> 8) on each byte, the shift rounding down; each
// channel on its own, as the four-lane blend's 16-bit pair lanes keep them.
inline uint32_t BlendTexels(uint32_t p, uint32_t q, uint32_t f)
{
    // f runs from 0 to 255 and stands for f/256, so q itself is not fully reached: from 0 to 255
    // with f = 255 gives 65025 >> 8 = 254. Downwards, from 20 to 10 with f = 128, gives -1280 >> 8
    // = -5 and so 15.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int32_t a = int32_t((p >> shift) & 0xFFu), b = int32_t((q >> shift) & 0xFFu);
        out |= (uint32_t(a + (((b - a) * int32_t(f)) >> 8)) & 0xFFu) << shift;
    }
    return out;
}
}

// The clip test reads the texel as sampled, before the two switches overwrite channels with 255.
// In the other order an alpha that is switched off would always read 255 and would hardly ever
// clip. A clipped texel keeps its colour and gets alpha 0, the mark the placement looks for.
ColorRGBA32 ShapeTextureSampler::ApplyClip(ColorRGBA32 texel) const
{
    const uint8_t channels[4] = {texel.r, texel.g, texel.b, texel.a};
    if (static_cast<int32_t>(channels[clipChannel & 3]) < clipThreshold)
    {
        texel.a = 0;
        return texel;
    }
    if (!colorAffects)
        texel.r = texel.g = texel.b = 255;
    if (!alphaAffects)
        texel.a = 255;
    return texel;
}

namespace
{
// The vector minimum and maximum's rules: the second operand when either is
// NaN.
inline float MinLikeVector(float a, float b)
{
    // std::min(a, b) would return its first operand when one of them is NaN. Using it here would
    // make Sample1 differ from Sample4 on such coordinates.
    return a < b ? a : b;
}
inline float MaxLikeVector(float a, float b)
{
    return a > b ? a : b;
}
}

ColorRGBA32 ShapeTextureSampler::Sample1(float u, float v) const
{
    // Coordinates outside [0, 1] (and NaN) are kept inside the texture.
    float x = MinLikeVector(u, 0.9999f) * static_cast<float>(width);
    // The factor 0.9999 keeps a coordinate of 1 inside the last texel: with a height of 4 it gives
    // 3.9996, row 3.
    float y = MinLikeVector(v, 0.9999f) * static_cast<float>(height);
    const int32_t lastColumn = width - 1, lastRow = height - 1;
    if (!bilinear)
    {
        const int32_t c = std::clamp(static_cast<int32_t>(MaxLikeVector(x, 0.0f)), 0, lastColumn);
        const int32_t r = std::clamp(static_cast<int32_t>(MaxLikeVector(y, 0.0f)), 0, lastRow);
        return ApplyClip(pixels[size_t(c) + size_t(width) * size_t(r)]);
    }
    // Texel centres lie at half steps, so the blend works on coordinates moved by half a texel.
    // With a width of 4 and u = 0.5, x goes from 2.0 to 1.5: columns 1 and 2, weight 0.5 * 255 cut
    // to 127. Within the first half texel the coordinate is held at 0.
    x = MaxLikeVector(x - 0.5f, 0.0f);
    y = MaxLikeVector(y - 0.5f, 0.0f);
    const int32_t c = std::clamp(static_cast<int32_t>(x), 0, lastColumn), r = std::clamp(static_cast<int32_t>(y), 0, lastRow);
    // At the last column or row the neighbour is the texel itself, so the blend holds the edge and
    // does not wrap round to the other side.
    const int32_t c1 = std::min(c + 1, lastColumn), r1 = std::min(r + 1, lastRow);
    const uint32_t a = static_cast<uint32_t>((x - std::floor(x)) * 255.0f);
    const uint32_t b = static_cast<uint32_t>((y - std::floor(y)) * 255.0f);
    const size_t row0 = size_t(width) * size_t(r), row1 = size_t(width) * size_t(r1);
    const uint32_t top = BlendTexels(PackTexel(pixels[row0 + size_t(c)]), PackTexel(pixels[row0 + size_t(c1)]), a);
    const uint32_t bottom = BlendTexels(PackTexel(pixels[row1 + size_t(c)]), PackTexel(pixels[row1 + size_t(c1)]), a);
    return ApplyClip(UnpackTexel(BlendTexels(top, bottom, b)));
}

// Four lanes of Sample1, and the results must agree bit for bit, since the two placement paths use
// one each. A change to rounding, clamping or operand order in one needs the same change in the
// other.
void ShapeTextureSampler::Sample4(const float u[4], const float v[4], ColorRGBA32 out[4]) const
{
    // The texel addresses are gathered per lane; the bilinear blend runs on
    // the four packed texels at once.
    const __m128 limit = _mm_set1_ps(0.9999f);
    const __m128 zero = _mm_setzero_ps();
    // The operand order matters: _mm_min_ps returns its second operand when either is NaN, so a
    // NaN coordinate becomes the limit. With the operands swapped the NaN would pass through.
    __m128 x = _mm_mul_ps(_mm_min_ps(_mm_loadu_ps(u), limit), _mm_set1_ps(static_cast<float>(width)));
    __m128 y = _mm_mul_ps(_mm_min_ps(_mm_loadu_ps(v), limit), _mm_set1_ps(static_cast<float>(height)));
    const __m128i lastColumn = _mm_set1_epi32(width - 1), lastRow = _mm_set1_epi32(height - 1);
    const __m128i zeroI = _mm_setzero_si128();
    // Clamp of lane indices into [0, last] without SSE4.1 min/max.
    auto clampIndex = [&](__m128i i, __m128i last) {
        // The first mask keeps positive indices and turns 0 and below into 0; the second puts in
        // the last index where the lane is above it.
        i = _mm_and_si128(i, _mm_cmpgt_epi32(i, zeroI));
        const __m128i over = _mm_cmpgt_epi32(i, last);
        return _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, i));
    };
    alignas(16) int32_t columns[4], rows[4];
    if (!bilinear)
    {
        // max(x, 0) first: a NaN coordinate lands on 0 as in the twin.
        _mm_store_si128(reinterpret_cast<__m128i*>(columns), clampIndex(_mm_cvttps_epi32(_mm_max_ps(x, zero)), lastColumn));
        _mm_store_si128(reinterpret_cast<__m128i*>(rows), clampIndex(_mm_cvttps_epi32(_mm_max_ps(y, zero)), lastRow));
        for (int k = 0; k < 4; ++k)
            out[k] = ApplyClip(pixels[size_t(columns[k]) + size_t(width) * size_t(rows[k])]);
        return;
    }
    const __m128 half = _mm_set1_ps(0.5f);
    x = _mm_max_ps(_mm_sub_ps(x, half), zero);
    y = _mm_max_ps(_mm_sub_ps(y, half), zero);
    const __m128i ci = clampIndex(_mm_cvttps_epi32(x), lastColumn), ri = clampIndex(_mm_cvttps_epi32(y), lastRow);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i c1i = clampIndex(_mm_add_epi32(ci, one), lastColumn), r1i = clampIndex(_mm_add_epi32(ri, one), lastRow);
    // x and y are at least 0 here, so floor is the truncation.
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128i a = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(_mm_cvttps_epi32(x))), scale));
    const __m128i b = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(y, _mm_cvtepi32_ps(_mm_cvttps_epi32(y))), scale));
    alignas(16) int32_t c0[4], c1[4], r0[4], r1[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(c0), ci);
    _mm_store_si128(reinterpret_cast<__m128i*>(c1), c1i);
    _mm_store_si128(reinterpret_cast<__m128i*>(r0), ri);
    _mm_store_si128(reinterpret_cast<__m128i*>(r1), r1i);
    alignas(16) uint32_t t00[4], t10[4], t01[4], t11[4];
    for (int k = 0; k < 4; ++k)
    {
        const size_t row0 = size_t(width) * size_t(r0[k]), row1 = size_t(width) * size_t(r1[k]);
        t00[k] = PackTexel(pixels[row0 + size_t(c0[k])]);
        t10[k] = PackTexel(pixels[row0 + size_t(c1[k])]);
        t01[k] = PackTexel(pixels[row1 + size_t(c0[k])]);
        t11[k] = PackTexel(pixels[row1 + size_t(c1[k])]);
    }
    // Splits each texel into red and blue, and green and alpha, with one channel per 16-bit half.
    // That leaves 8 spare bits above each channel for the product.
    const __m128i mask = _mm_set1_epi32(0x00FF00FF);
    // The 16-bit multiplies keep the low 16 bits of each product, the same
    // bits the twin's 32-bit pair arithmetic keeps below its 8-bit shift.
    auto blend = [&](__m128i p, __m128i q, __m128i f) {
        // The weight is copied into both halves of the lane, so one 16-bit multiply serves both
        // channels of the pair.
        const __m128i f16 = _mm_or_si128(f, _mm_slli_epi32(f, 16));
        const __m128i prb = _mm_and_si128(p, mask), pga = _mm_and_si128(_mm_srli_epi32(p, 8), mask);
        const __m128i qrb = _mm_and_si128(q, mask), qga = _mm_and_si128(_mm_srli_epi32(q, 8), mask);
        // A falling channel works through wrap-around. From 20 to 10 with f = 128 the product
        // -1280 is 0xFB00, the shift gives 251, and 20 + 251 = 271 keeps 15 under the mask, as in
        // BlendTexels. Each half's sum stays below 512, so nothing carries into the other channel.
        const __m128i rb = _mm_and_si128(_mm_add_epi32(prb, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(qrb, prb), f16), 8)), mask);
        const __m128i ga = _mm_and_si128(_mm_add_epi32(pga, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(qga, pga), f16), 8)), mask);
        return _mm_or_si128(rb, _mm_slli_epi32(ga, 8));
    };
    const __m128i top = blend(_mm_load_si128(reinterpret_cast<const __m128i*>(t00)), _mm_load_si128(reinterpret_cast<const __m128i*>(t10)), a);
    const __m128i bottom = blend(_mm_load_si128(reinterpret_cast<const __m128i*>(t01)), _mm_load_si128(reinterpret_cast<const __m128i*>(t11)), a);
    alignas(16) uint32_t result[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(result), blend(top, bottom, b));
    for (int k = 0; k < 4; ++k)
        out[k] = ApplyClip(UnpackTexel(result[k]));
}

// --- placement -----------------------------------------------------------------------------

namespace
{
// Bit views between the float and integer lanes.
inline Int4 AsInt(Float4 a) { return {_mm_castps_si128(a.v)}; }
inline Float4 AsFloat(Int4 a) { return {_mm_castsi128_ps(a.v)}; }
inline Int1 AsInt(Float1 a) { return {static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(a.v)))}; }
inline Float1 AsFloat(Int1 a) { return {_mm_castsi128_ps(_mm_cvtsi32_si128(static_cast<int32_t>(a.v)))}; }
// The pointer argument only selects the overload for the lane type; callers pass null and it is
// never read.
inline Int4 LaneNumbers(Int4*) { return {_mm_setr_epi32(0, 1, 2, 3)}; }
inline Int1 LaneNumbers(Int1*) { return {0u}; }

// The placement's arithmetic over a lane set: the four-lane and the one-lane
// instance take the same rounding steps.
template<class L>
struct ShapeMath
{
    // Everything goes through the lane type L, which is what keeps both widths on the same steps.
    // A plain float shortcut or a library call in one width would let the two paths drift apart.
    typedef typename L::F F;
    typedef typename L::I I;
    static F C(float f) { return L::Set(f); }
    // -0.0f has the sign bit set and nothing else, so masking it away clears the sign.
    static F Abs(F x) { return MaskAndNot(C(-0.0f), x); }
    static F Trunc(F x) { return SignedToFloat(TruncateToInt(x)); }
    static F Floor(F x)
    {
        // Truncation goes towards zero, so a negative fraction lands one too high and is taken
        // down: -1.5 truncates to -1, which is above -1.5, and becomes -2. It goes through a
        // 32-bit integer, so the operand must fit one.
        const F t = Trunc(x);
        return t - MaskAnd(CmpGt(t, x), C(1.0f));
    }
    static F Ceil(F x)
    {
        const F t = Trunc(x);
        return t + MaskAnd(CmpLt(t, x), C(1.0f));
    }
    // To nearest, halves to even: 2^23 added and taken off with the
    // operand's sign.
    static F Round(F x)
    {
        // At 2^23 a float has no fraction bits left, so the addition itself does the rounding: 0.5
        // gives 0 and 1.5 gives 2. It depends on the addition and subtraction being done as
        // written; a compiler setting that reorders float arithmetic would cancel them.
        const F s = MaskOr(MaskAnd(x, C(-0.0f)), C(8388608.0f));
        return (x + s) - s;
    }
    static F Clamp01(F x) { return Min(Max(x, C(0.0f)), C(1.0f)); }
    // At 0 the reciprocal root is infinite and the product would be NaN; the mask puts 0 there.
    // Slightly negative inputs, such as 1 - z * z after rounding, also come out as 0.
    static F Sqrt(F v) { return MaskAndNot(CmpLe(v, C(0.0f)), v * ReciprocalSqrt(v)); }
    // sin(2 pi s) near s in [-0.25, 0.25].
    static F Poly(F s)
    {
        const F s2 = s * s;
        return s * (C(6.283185f) + s2 * (C(-41.34166f) + s2 * (C(81.60182f) + s2 * (C(-76.56862f) + s2 * C(39.657032f)))));
    }
    static void SinCos(F turns, F& sinOut, F& cosOut)
    {
        // Rounding removes whole turns, and the distance that is left, 0 to 0.5, folds into the
        // -0.25 to 0.25 that Poly covers. Half a turn gives 0.25 - 0.5 = -0.25, whose sine is -1,
        // the cosine wanted. The sine below is the cosine a quarter turn later.
        cosOut = Poly(C(0.25f) - Abs(turns - Round(turns)));
        const F shifted = turns - C(0.25f);
        sinOut = Poly(C(0.25f) - Abs(shifted - Round(shifted)));
    }
    // Splits the float into exponent and mantissa, approximates log2, takes a third of it and
    // rebuilds the power of two from the whole and fractional parts. 0.125 has exponent -3 and
    // mantissa 1, so y is -1 and the result is 0.5. The sign bit is dropped, so the input should
    // not be negative. 0 gives a tiny positive number, not 0.
    static F CubeRoot(F v)
    {
        const I bits = AsInt(v);
        const F e = SignedToFloat((ShiftRight<23>(bits) & L::SetInt(0xFFu)) - L::SetInt(127u));
        const F f = AsFloat((bits & L::SetInt(0x7FFFFFu)) | L::SetInt(0x3F800000u)) - C(1.0f);
        const F log2v = e + f * C(1.4379071f) + (f * f) * (f * C(0.19438113f) - C(0.6322882f));
        const F y = Max(log2v * C(0.33333334f), C(-127.0f));
        const F whole = Floor(y);
        const F g = y - whole;
        const F power = AsFloat(ShiftLeft<23>(TruncateToInt(whole) + L::SetInt(127u)));
        return power * (C(1.0f) + C(0.6822701f) * g + C(0.31772992f) * (g * g));
    }
    // Normalised, or (0, 0, 1) at or below a squared length of 1e-30.
    static void Normalize(F& x, F& y, F& z)
    {
        const F len2 = x * x + y * y + z * z;
        const F ok = CmpGt(len2, C(1e-30f));
        // Lanes that are too short take the root of 1 instead of a near-infinite one, and the
        // selects below replace their result. A NaN length fails the comparison as well and
        // becomes (0, 0, 1).
        const F inv = ReciprocalSqrt(Select(ok, len2, C(1.0f)));
        x = MaskAnd(ok, x * inv);
        y = MaskAnd(ok, y * inv);
        z = Select(ok, z * inv, C(1.0f));
    }
    // Reduces to a ratio of at most 1, using pi/2 minus the angle of the reciprocal above that,
    // then restores the quadrant from the signs. y = 1, x = -1 gives pi/4 and then 3 pi/4. An
    // infinite ratio, from x = 0, is turned into 0 and so into pi/2. The operands must not both be
    // 0, as 0 / 0 has no ratio.
    static F Atan2(F y, F x)
    {
        const F r = y / x;
        F k = Abs(r);
        const F big = CmpGt(k, C(1.0f));
        const F infinite = CmpEq(k, C(INFINITY));
        k = Select(big, MaskAndNot(infinite, Reciprocal(Select(infinite, C(1.0f), k))), k);
        const F k2 = k * k;
        F a = k * (C(0.99999946f) +
                   k2 * (C(-0.33326459f) + k2 * (C(0.19881524f) + k2 * (C(-0.13487266f) + k2 * (C(0.083871357f) + k2 * (C(-0.037013143f) + k2 * C(0.0078625083f)))))));
        a = Select(big, C(1.5707964f) - a, a);
        // Spreads the sign bit over the whole lane as a mask. Unlike a comparison with 0 it also
        // counts -0 as negative.
        const F negativeX = AsFloat(ShiftRightArithmetic<31>(AsInt(x)));
        a = Select(negativeX, C(3.1415927f) - a, a);
        return MaskOr(Abs(a), MaskAnd(y, C(-0.0f)));
    }
};

// What one batch fixes before its groups.
struct ShapeBatch
{
    const ShapeModule* module;
    ParticleSystemParticles* ps;
    float S[9];  // column-major 3x3
    Vector3f T;
    float M[9];
    int32_t type;
    int32_t mode;             // of arc, or of radius for the edge
    float extent, quantum;    // a, q
    float invExtent;          // 1 / a by the refined reciprocal; 0 for a = 0
    float quantumCount;       // ceil(a / q)
    float invDivisor;         // 1 / D of burst spread
    float phase, phaseDelta;  // loop phase and (previous - phase), scaled to the extent's unit
    float emissionStep, emissionOffset;
    size_t first, end;
    float e;                  // the shape's thickness term
    float sinAngle, cosAngle;
    float randomDirection, sphericalDirection, randomPosition;
    bool align, allowAxis, rotation3D, axes;
    ShapeTextureSampler sampler;
};

// Goes through the one-lane Reciprocal so that a factor fixed per batch is rounded as the lanes
// would round it.
inline float RefinedReciprocal(float d)
{
    Float1 r = Reciprocal(Splat(static_cast<Float1*>(nullptr), d));
    float out;
    Store(&out, r);
    return out;
}

template<class L>
struct ShapeGroup
{
    // Holds references only: the batch is shared and read, while rnd is moved on by every draw.
    // Both widths must draw the same numbers in the same order, so a draw made under a condition
    // has to depend on the batch and not on a single lane.
    typedef typename L::F F;
    typedef ShapeMath<L> Mth;
    const ShapeBatch& b;
    ParticleRandomLanes<L>& rnd;

    F C(float f) const { return L::Set(f); }

    // The arc angle (radians) or edge distance of each lane.
    F Value(size_t index)
    {
        const F a = C(b.extent), q = C(b.quantum);
        const bool quantised = b.quantum > 0.0f;
        // Numbers the lanes from the start of the batch, not of the particle array: a group that
        // starts at first + 4 has 4, 5, 6 and 7.
        const F k = SignedToFloat(L::SetInt(static_cast<uint32_t>(index - b.first)) + LaneNumbers(static_cast<typename L::I*>(nullptr)));
        switch (b.mode)
        {
        case kMultiModeRandom:
        {
            const F u = rnd.Next();
            // Picks one of the steps evenly. A full circle with spread 0.25 has q at 90 degrees
            // and 4 steps, so u = 0.6 gives floor(2.4) = 2 and 180 degrees. The count is rounded
            // up, so that spread 0.3 still has its fourth step at 0.9 of the arc.
            return quantised ? q * Mth::Floor(C(b.quantumCount) * u) : a * u;
        }
        case kMultiModeLoop:
        case kMultiModePingPong:
        {
            if (b.extent == 0.0f)
                return C(0.0f);
            // Places the particle within the step: t = 0 is the current phase and t = 1 the
            // previous one. With the phase at 0.6, the previous at 0.2 and t = 0.25, v is 0.6 -
            // 0.25 * 0.4 = 0.5. The clamp keeps lanes past the end of the batch inside the step.
            const F t = Mth::Clamp01(C(b.emissionStep) * (C(b.emissionOffset) + k));
            F v = C(b.phase) + t * C(b.phaseDelta);
            if (quantised)
                v = q * Mth::Floor(v / q);
            if (b.mode == kMultiModeLoop)
            {
                // Removes whole extents, then lifts a negative rest by one extent, which is what a
                // negative speed needs: -0.25 a becomes 0.75 a.
                v = v - a * Mth::Trunc(v * C(b.invExtent));
                return v + MaskAnd(CmpLt(v, C(0.0f)), a);
            }
            const F x = v * C(b.invExtent);
            // Folds x into a triangle wave with period 2: 0.25 stays, and 1.25 turns back to
            // 0.749999. The 1e-6 keeps x = 1 at 0.999999, because the floor on the return line
            // would turn an exact 1 into 0 and throw the particle to the start at the turning
            // point.
            F K = Mth::Abs(x - C(2.0f) * Mth::Trunc(x * C(0.5f)));
            K = Select(CmpGe(K, C(1.0f)), C(2.0f) - K - C(1e-6f), K);
            return a * (K - Mth::Floor(K));
        }
        default:
        {
            // Spreads particle k evenly by its number alone, with no draw; invDivisor decides
            // whether the last particle lands on the end of the extent.
            F v = (a * k) * C(b.invDivisor);
            if (quantised)
                v = q * Mth::Floor(v / q);
            return v;
        }
        }
    }

    // Goes through radians and back, which gives the draw again except for rounding. Simplifying
    // it to the bare draw could change the last bits of the results.
    F RandomTurns() { return (rnd.Next() * C(6.2831855f)) * C(0.15915494f); }

    void RandomUnitVector(F& x, F& y, F& z)
    {
        // An even z together with an even turn gives directions evenly spread over the sphere. It
        // always uses two draws, and their order fixes which becomes the turn.
        const F u1 = rnd.Next(), u2 = rnd.Next();
        z = C(2.0f) * u2 - C(1.0f);
        const F r = Mth::Sqrt(C(1.0f) - z * z);
        F s, c;
        Mth::SinCos((u1 * C(6.2831855f)) * C(0.15915494f), s, c);
        x = r * c;
        y = r * s;
    }

    // The shape's working position, direction and texture coordinate of
    // one group; answers whether the finishing step may blend in a random
    // direction (the cone spreads its own).
    bool Shape(size_t index, F p[3], F d[3], F& U, F& V)
    {
        const F R = C(b.module->radius.value);
        const F zero = C(0.0f), one = C(1.0f), half = C(0.5f);
        switch (b.type)
        {
        case kShapeSphere:
        case kShapeHemisphere:
        {
            const F theta = Value(index);
            F u1 = rnd.Next();
            // Moves the draw into the upper half, so z = 2 u1 - 1 runs from 0 to 1 and the
            // direction never points below the base.
            if (b.type == kShapeHemisphere)
                u1 = half + half * u1;
            const F z = C(2.0f) * u1 - one;
            const F s = Mth::Sqrt(one - z * z);
            const F turns = theta * C(0.15915494f);
            F sn, cs;
            Mth::SinCos(turns, sn, cs);
            d[0] = s * cs, d[1] = s * sn, d[2] = z;
            const F u2 = rnd.Next();
            // The cube root spreads points evenly by volume between the inner and the outer
            // radius. With a thickness of 0.5, e is 0.125: u2 = 0 gives rho 1, and u2 near 1 gives
            // about 0.5.
            const F rho = Mth::CubeRoot(C(b.e) * u2 + (one - u2));
            for (int a = 0; a < 3; ++a)
                p[a] = (d[a] * R) * rho;
            U = turns, V = u1;
            return true;
        }
        case kShapeCone:
        case kShapeConeVolume:
        {
            const F theta = Value(index);
            const F u1 = rnd.Next();
            const F m = C(b.e) * u1 + (one - u1);
            const F rho = Mth::Sqrt(m);
            F sn, cs;
            Mth::SinCos(theta * C(0.15915494f), sn, cs);
            p[0] = (R * rho) * cs, p[1] = (R * rho) * sn, p[2] = zero;
            const F sa = C(b.sinAngle);
            if (b.type == kShapeCone)
            {
                // The sideways part grows with the distance from the axis: particles from the
                // middle go straight up, those on the rim lean out by the full cone angle. The
                // random part is blended in here towards a point of the disc, so the direction
                // stays inside the cone. The false returned below keeps Finish from blending a
                // second time.
                F sx = cs * rho, sy = sn * rho;
                if (b.randomDirection > 0.0f)
                {
                    const F phi = RandomTurns();
                    const F u3 = rnd.Next();
                    const F rho2 = Mth::Sqrt(C(0.001f) * u3 + (one - u3));
                    F ps, pc;
                    Mth::SinCos(phi, ps, pc);
                    const F amount = C(b.randomDirection);
                    sx = sx + amount * (pc * rho2 - sx);
                    sy = sy + amount * (ps * rho2 - sy);
                }
                d[0] = sa * sx, d[1] = sa * sy, d[2] = C(b.cosAngle);
            }
            else
            {
                d[0] = (sa * rho) * cs, d[1] = (sa * rho) * sn, d[2] = C(b.cosAngle);
                // Volume particles start on the base disc and are pushed a random share of the
                // length along their own direction, so they fill the flared body. The unit
                // direction is used because the working one is not normalised until Finish. A
                // direction too short to normalise gets no push.
                const F along = C(b.module->length) * rnd.Next();
                F n[3] = {d[0], d[1], d[2]};
                const F len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
                const F ok = CmpGt(len2, C(1e-30f));
                const F inv = ReciprocalSqrt(Select(ok, len2, one));
                for (int a = 0; a < 3; ++a)
                    p[a] = p[a] + MaskAnd(ok, n[a] * inv) * along;
            }
            U = m * cs * half + half, V = m * sn * half + half;
            return b.type != kShapeCone;
        }
        case kShapeCircle:
        {
            const F theta = Value(index);
            const F u1 = rnd.Next();
            const F e = C(b.e);
            // The square root spreads points evenly by area. With a thickness of 0.5, e is 0.25,
            // so u1 = 0 lands on half the radius and u1 near 1 on the rim.
            const F rho = Mth::Sqrt(e + (one - e) * u1);
            F sn, cs;
            Mth::SinCos(theta * C(0.15915494f), sn, cs);
            p[0] = (R * rho) * cs, p[1] = (R * rho) * sn, p[2] = zero;
            d[0] = cs, d[1] = sn, d[2] = zero;
            U = rho * cs * half + half, V = rho * sn * half + half;
            return true;
        }
        case kShapeEdge:
        {
            const F v = Value(index);
            // The value runs over 0 to the radius and is stretched to -R to R, so the edge is
            // twice the radius long. With R = 1, v = 0.25 gives x = -0.5.
            p[0] = C(2.0f) * v - R, p[1] = zero, p[2] = zero;
            d[0] = zero, d[1] = one, d[2] = zero;
            U = v * C(b.invExtent), V = zero;
            return true;
        }
        case kShapeDonut:
        {
            const F theta = Value(index);
            F ps, pc, sn, cs;
            Mth::SinCos(RandomTurns(), ps, pc);
            Mth::SinCos(theta * C(0.15915494f), sn, cs);
            d[0] = cs * pc, d[1] = sn * pc, d[2] = ps;
            // Two angles: theta runs round the ring and the random turn round the tube. The
            // distance from the tube's centre runs evenly between k and 1 of the tube radius. With
            // R = 1, a tube of 0.2, tau = 0.5 and pc = 1, h is 0.1 and the point lies 1.1 from the
            // axis.
            const F k = C(b.e);
            const F tau = k + (one - k) * rnd.Next();
            const F h = tau * C(b.module->donutRadius);
            const F ring = R + h * pc;
            p[0] = ring * cs, p[1] = ring * sn, p[2] = h * ps;
            U = tau * pc * half + half, V = tau * ps * half + half;
            return true;
        }
        case kShapeBox:
        case kShapeRectangle:
        {
            const F u1 = rnd.Next(), u2 = rnd.Next();
            p[0] = u1 - half, p[1] = u2 - half;
            // Only the box makes a third draw, so the same seed gives a box and a rectangle
            // different numbers from the second group on.
            p[2] = b.type == kShapeBox ? rnd.Next() - half : zero;
            d[0] = zero, d[1] = zero, d[2] = one;
            U = u1, V = u2;
            return true;
        }
        default:  // box shell and box edge
        {
            // Braces evaluate their elements from left to right, so x, y and z get their draws in
            // that order. The same three calls as function arguments would have no fixed order.
            F u[3] = {rnd.Next(), rnd.Next(), rnd.Next()};
            typename L::I faceWords = rnd.NextRaw();
            uint32_t words[L::kCount];
            Store(words, faceWords);
            for (uint32_t& w : words)
                w %= 3u;
            const F face = SignedToFloat(L::Load(words));
            const bool edge = b.type == kShapeBoxEdge;
            for (int a = 0; a < 3; ++a)
            {
                // Snapping moves a coordinate to the nearer side, 0 or 1. The shell snaps the
                // chosen axis and leaves the point on a face; the edge form snaps the other two.
                // With axis 0 and u = (0.3, 0.7, 0.2) the shell gives (0, 0.7, 0.2) and the edge
                // form (0.3, 1, 0).
                const F snapped = MaskAnd(CmpGe(u[a], half), one);
                const F onFace = CmpEq(face, C(static_cast<float>(a)));
                u[a] = edge ? Select(onFace, u[a], snapped) : Select(onFace, snapped, u[a]);
            }
            const float k[3] = {1.0f - b.module->boxThickness.x, 1.0f - b.module->boxThickness.y, 1.0f - b.module->boxThickness.z};
            for (int a = 0; a < 3; ++a)
            {
                const F w = rnd.Next();
                u[a] = u[a] * (C(k[a]) * w + (one - w));
                p[a] = u[a] - half;
            }
            d[0] = zero, d[1] = zero, d[2] = one;
            U = u[0], V = u[1];
            return true;
        }
        }
    }

    void Mul3(const float* m, const F v[3], F out[3]) const
    {
        for (int r = 0; r < 3; ++r)
            out[r] = C(m[r]) * v[0] + C(m[3 + r]) * v[1] + C(m[6 + r]) * v[2];
    }

    // From shape space into the particles of the group at index.
    void Finish(size_t index, F p[3], F d[3], bool blendRandom)
    {
        ParticleSystemParticles& ps = *b.ps;
        // The shapes may hand in directions of any length, so they are brought to length 1 before
        // the amounts below are used as blend weights. The blends shorten the vector again; it is
        // normalised once more after the shape matrix.
        Mth::Normalize(d[0], d[1], d[2]);
        if (blendRandom && b.randomDirection > 0.0f)
        {
            F r[3];
            RandomUnitVector(r[0], r[1], r[2]);
            for (int a = 0; a < 3; ++a)
                d[a] = d[a] + C(b.randomDirection) * (r[a] - d[a]);
        }
        if (b.sphericalDirection > 0.0f)
        {
            // Blends towards the line from the shape's origin through the point. A point on the
            // origin has no such line and takes (0, 0, 1).
            F n[3] = {p[0], p[1], p[2]};
            Mth::Normalize(n[0], n[1], n[2]);
            for (int a = 0; a < 3; ++a)
                d[a] = d[a] + C(b.sphericalDirection) * (n[a] - d[a]);
        }
        // Comes after the directions, so that the random shift of the position does not turn the
        // spherical direction.
        if (b.randomPosition > 0.0f)
        {
            F r[3];
            RandomUnitVector(r[0], r[1], r[2]);
            for (int a = 0; a < 3; ++a)
                p[a] = p[a] + C(b.randomPosition) * r[a];
        }
        F sp[3], placed[3];
        Mul3(b.S, p, sp);
        sp[0] = sp[0] + C(b.T.x), sp[1] = sp[1] + C(b.T.y), sp[2] = sp[2] + C(b.T.z);
        Mul3(b.M, sp, placed);
        // Added to what the slot already holds, so the caller must have set a start position; the
        // batch carries just the emitter's 3x3 part and no translation.
        for (int a = 0; a < 3; ++a)
            Store(ps.position[a].data() + index, L::Load(ps.position[a].data() + index) + placed[a]);
        F sd[3], dir[3];
        // The direction takes the matrix without T, since moving the shape must not turn it.
        // Velocity is overwritten with this direction, not added to.
        Mul3(b.S, d, sd);
        Mth::Normalize(sd[0], sd[1], sd[2]);
        Mul3(b.M, sd, dir);
        for (int a = 0; a < 3; ++a)
            Store(ps.velocity[a].data() + index, dir[a]);
        if (b.rotation3D && b.align)
        {
            const F x = d[0], y = d[1], z = d[2];
            // Turns the shape-space direction into a pitch about x and a yaw about y. Only ratios
            // enter, so d need not have length 1. (0, 0, 1) gives a pitch of 0 and a yaw of pi. A
            // direction along y leaves x and z at 0, so the selects put in other operands. The
            // angles are added to the rotation already there.
            const F l2 = x * x + z * z;
            const F ok = CmpGt(l2, C(1e-30f));
            // Negation through -0 - v keeps the sign of zeros.
            const F negY = C(-0.0f) - y;
            const F alpha = Mth::Atan2(negY, Select(ok, Mth::Sqrt(l2), C(-0.0f) - x * y));
            const F beta = Mth::Atan2(Select(ok, x, negY), Select(ok, C(-0.0f) - z, C(-0.0f)));
            Store(ps.rotation[0].data() + index, L::Load(ps.rotation[0].data() + index) + alpha);
            Store(ps.rotation[1].data() + index, L::Load(ps.rotation[1].data() + index) + beta);
        }
        if (b.axes && b.allowAxis)
        {
            // The axis is the direction turned a quarter turn in the xy plane: (1, 0, 0) gives (0,
            // 1, 0). When the direction is nearly along z, with a sideways length of 0.1 or less,
            // the placed offset is used in its place; if that is too short as well, the axis is
            // (0, 1, 0).
            F ax = C(0.0f) - d[1], ay = d[0];
            const F useOffset = CmpLe(ax * ax + ay * ay, C(0.01f));
            ax = Select(useOffset, C(0.0f) - placed[1], ax);
            ay = Select(useOffset, placed[0], ay);
            const F len2 = ax * ax + ay * ay;
            const F ok = CmpGt(len2, C(0.01f));
            const F inv = ReciprocalSqrt(Select(ok, len2, C(1.0f)));
            Store(ps.axisOfRotation[0].data() + index, MaskAnd(ok, ax * inv));
            Store(ps.axisOfRotation[1].data() + index, Select(ok, ay * inv, C(1.0f)));
            Store(ps.axisOfRotation[2].data() + index, C(0.0f));
        }
    }

    void Modulate(size_t index, F U, F V)
    {
        float u[4], v[4];
        Store(u, U);
        Store(v, V);
        ColorRGBA32 texels[4];
        if constexpr (L::kCount == 4)
            b.sampler.Sample4(u, v, texels);
        else
            texels[0] = b.sampler.Sample1(u[0], v[0]);
        ParticleSystemParticles& ps = *b.ps;
        const bool clip = b.sampler.clipThreshold >= 1;
        for (int k = 0; k < L::kCount; ++k)
        {
            ColorRGBA32& c = ps.color[index + size_t(k)];
            uint8_t* channels = &c.r;
            const uint8_t* s = &texels[k].r;
            for (int ch = 0; ch < 4; ++ch)
            {
                // Multiplies two bytes as fractions of 255, rounded to nearest, without a
                // division. 255 * 128 + 128 = 32768, plus 128 is 32896, and the shift gives 128,
                // so white leaves the other factor unchanged.
                const uint32_t x = uint32_t(channels[ch]) * uint32_t(s[ch]) + 128u;
                channels[ch] = static_cast<uint8_t>((x + (x >> 8)) >> 8);
            }
            // An age just past 100 percent marks the particle as finished. It is done only while
            // clipping is on, so without a threshold a fully transparent texel leaves the particle
            // alive. The test against end leaves the filler lanes of the last group unmarked.
            if (clip && c.a == 0 && index + size_t(k) < b.end)
                ps.agePercent[index + size_t(k)] = 100.00001f;
        }
    }

    // Writes a whole lane group from index on, even when the batch ends inside it, so the arrays
    // need room up to the end of the last group. The tint comes last and multiplies the colour
    // already in the slot.
    void Place(size_t index)
    {
        F p[3], d[3], U, V;
        const bool blendRandom = Shape(index, p, d, U, V);
        Finish(index, p, d, blendRandom);
        if (b.sampler.HasTexels())
            Modulate(index, U, V);
    }
};

// Builds S as emitter scale times rotation times shape scale, and T as the scaled position. The
// angles are degrees and are halved for the quaternion, which turns about z first, then x, then y.
// 90 degrees about z gives z = w = 0.7071, so the first column is (0, 1, 0). ComputeEmissionBounds
// repeats the same formulas and must follow any change.
void MakeShapeMatrix(const ShapeModule& m, const Vector3f& E, float S[9], Vector3f& T)
{
    const float hx = m.m_Rotation.x * 0.017453292f * 0.5f, hy = m.m_Rotation.y * 0.017453292f * 0.5f, hz = m.m_Rotation.z * 0.017453292f * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx), cy = std::cos(hy), sy = std::sin(hy), cz = std::cos(hz), sz = std::sin(hz);
    const float x = sx * cy * cz + cx * sy * sz, y = cx * sy * cz - sx * cy * sz, z = cx * cy * sz - sx * sy * cz, w = cx * cy * cz + sx * sy * sz;
    const float R[9] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y),
                        2.0f * (x * y - w * z),        1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x),
                        2.0f * (x * z + w * y),        2.0f * (y * z - w * x),        1.0f - 2.0f * (x * x + y * y)};
    const float e[3] = {E.x, E.y, E.z};
    const float s[3] = {m.m_Scale.x, m.m_Scale.y, m.m_Scale.z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            S[c * 3 + r] = e[r] * R[c * 3 + r] * s[c];
    T = Vector3f(E.x * m.m_Position.x, E.y * m.m_Position.y, E.z * m.m_Position.z);
}

// The same list as ShapeModule::IsMeshType, for use by the free functions; a new mesh source has
// to be added to both.
bool IsMeshShape(int32_t type)
{
    return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer || type == kShapeSprite || type == kShapeSpriteRenderer;
}

// Fills the batch; false when the type places nothing.
bool PrepareShapeBatch(const ShapeModule& m, const ParticleSystemPlayback& state, ParticleSystemParticles& ps, float step, float offset,
                       const Matrix4x4f& emitter, size_t first, bool allowAxis, size_t count, ShapeBatch& b)
{
    // The old shell types have no placement of their own. On false the batch is left unfilled, so
    // callers must stop there.
    switch (m.type)
    {
    case kShapeSphereShell:
    case kShapeHemisphereShell:
    case kShapeConeShell:
    case kShapeConeVolumeShell:
    case kShapeCircleEdge:
        return false;
    default:
        if (m.type < 0 || m.type > kShapeSpriteRenderer || count == 0)
            return false;
        break;
    }
    b.module = &m;
    b.ps = &ps;
    MakeShapeMatrix(m, state.emitterScale, b.S, b.T);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            b.M[c * 3 + r] = emitter.m_Data[c * 4 + r];
    b.type = m.type;
    const bool edge = m.type == kShapeEdge;
    const MultiModeParameter& param = edge ? m.radius : m.arc;
    // Any mode but random, loop and ping-pong spreads like a burst.
    b.mode = param.mode >= kMultiModeRandom && param.mode <= kMultiModePingPong ? param.mode : int32_t(kMultiModeBurstSpread);
    const bool sphereFamily = m.type == kShapeSphere || m.type == kShapeHemisphere;
    // The edge works in distance, the others in radians. The two angle formulas agree except for
    // rounding; 90 degrees gives about 1.5708 in both.
    b.extent = edge ? m.radius.value : sphereFamily ? m.arc.value / 360.0f * 2.0f * 3.1415927f : m.arc.value * 0.017453292f;
    b.quantum = b.extent * param.spread;
    b.invExtent = b.extent != 0.0f ? RefinedReciprocal(b.extent) : 0.0f;
    b.quantumCount = b.quantum > 0.0f ? std::ceil(b.extent / b.quantum) : 0.0f;
    // On a closed circle the last particle would land on the first, so the circle is divided by
    // the count: 4 particles stand at 0, 90, 180 and 270 degrees. An open arc uses the count less
    // one and reaches its end: over 180 degrees they stand at 0, 60, 120 and 180. A single
    // particle divides by 1, not 0.
    const bool fullCircle = !edge && m.arc.value == 360.0f;
    const float divisor = fullCircle ? float(count) : count == 1 ? 1.0f : float(count - 1);
    b.invDivisor = RefinedReciprocal(divisor);
    if (edge)
    {
        // Edge phases are used as distances along the extent as they stand, with no factor of 2
        // pi.
        b.phase = m.radiusPhase;
        b.phaseDelta = m.radiusPhasePrevious - m.radiusPhase;
    }
    else
    {
        // Arc phases are turns.
        b.phase = 2.0f * 3.1415927f * m.arcPhase;
        b.phaseDelta = 2.0f * 3.1415927f * (m.arcPhasePrevious - m.arcPhase);
    }
    b.emissionStep = step;
    b.emissionOffset = offset;
    b.first = first;
    // The real end of the batch. The loops run in fours and may pass it, so whatever must not
    // touch filler slots compares against this.
    b.end = first + count;
    const float t = m.radiusThickness;
    // The term has to match the root the shape takes later: cubed for the sphere's cube root,
    // squared for the circle's square root. At a thickness of 0.5 that makes 0.125, 0.25 and, for
    // the rest, 0.5. The lower limit of 0.001 keeps the inner radius of the rest above 0.
    switch (m.type)
    {
    case kShapeSphere:
    case kShapeHemisphere:
        b.e = (1.0f - t) * (1.0f - t) * (1.0f - t);
        break;
    case kShapeCircle:
        b.e = (1.0f - t) * (1.0f - t);
        break;
    default:
        b.e = std::max(1.0f - t, 0.001f);
        break;
    }
    const float alpha = m.angle * 0.017453292f;
    b.sinAngle = std::sin(alpha);
    b.cosAngle = std::cos(alpha);
    b.randomDirection = m.randomDirectionAmount;
    b.sphericalDirection = m.sphericalDirectionAmount;
    b.randomPosition = m.randomPositionAmount;
    b.align = m.alignToDirection;
    b.allowAxis = allowAxis && m.type != kShapeRectangle;
    b.rotation3D = ps.uses3DRotation;
    b.axes = ps.usesAxisOfRotation;
    b.sampler = m.MakeTextureSampler();
    return true;
}
}

// --- mesh sources --------------------------------------------------------------------------

void ShapeModule::ReleaseEmissionData()
{
    // The pointers are cleared straight after the release, so a second call does not release
    // meshData twice and PrepareMeshSource sees that there is no source.
    if (meshData != nullptr)
        meshData->Release();
    meshData = nullptr;
    MeshSkinningRecord::Release(skinning);
    skinning = nullptr;
}

bool ShapeModule::IsMeshType() const
{
    return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer || type == kShapeSprite || type == kShapeSpriteRenderer;
}

namespace
{
// The indices of one submesh that lie inside the index buffer.
struct SubMeshIndices
{
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    bool wide = false;
    // Not checked against count: the caller keeps k below it. The copy through memcpy avoids
    // reading the byte buffer through a pointer of another type or alignment.
    uint32_t operator[](uint32_t k) const
    {
        if (wide)
        {
            uint32_t v;
            std::memcpy(&v, bytes + size_t(k) * 4, 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, bytes + size_t(k) * 2, 2);
        return v;
    }
};

SubMeshIndices IndicesOf(const SharedMeshData& data, const SubMesh& sm)
{
    SubMeshIndices out;
    out.wide = data.indexFormat == kMeshIndexFormat32;
    const size_t size = out.wide ? 4 : 2;
    // A range past the end of the buffer is not read: only what lies inside.
    if (sm.firstByte >= data.indexBuffer.size())
        return out;
    out.bytes = data.indexBuffer.data() + sm.firstByte;
    // With 16-bit indices, a 100-byte buffer, a start at byte 90 and 12 indices wanted, the count
    // is cut to 5.
    out.count = static_cast<uint32_t>(std::min<size_t>(sm.indexCount, (data.indexBuffer.size() - sm.firstByte) / size));
    return out;
}

Vector3f ReadVector3(const VertexData::StrideIterator& it, uint32_t vertex)
{
    // No range check here. The table builder tests its indices before it reads, and FetchVertex
    // clamps the vertex first.
    float v[3];
    std::memcpy(v, it.data + size_t(vertex) * it.stride, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}
}

// Turns the used submeshes into a list of triangles or lines with sizes, running sums and colour
// slots. The first pass counts so that the list can be reserved at once; the second fills it.
// False means a topology that is not handled or positions that cannot be read, and it is returned
// before any primitive is added. A null source gives true and empty tables.
bool ShapeModule::BuildMeshSamplingTables(const SharedMeshData* data)
{
    primitives.clear();
    primitiveLookup.clear();
    primitiveEnds.clear();
    slotColors.clear();
    totalSize = 0.0f;
    if (data == nullptr)
        return true;
    const uint32_t vertexCount = data->vertexData.GetVertexCount();
    const size_t subMeshCount = data->subMeshes.size();
    auto used = [&](size_t j) { return !m_UseMeshMaterialIndex || static_cast<int32_t>(j) == m_MeshMaterialIndex; };
    // Count pass.
    size_t total = 0;
    for (size_t j = 0; j < subMeshCount; ++j)
    {
        if (!used(j))
            continue;
        const SubMesh& sm = data->subMeshes[j];
        const SubMeshIndices idx = IndicesOf(*data, sm);
        if (sm.indexCount == 0)
        {
            // A submesh without indices is read as one line through all vertices in order, which
            // makes one segment fewer than there are vertices.
            total += vertexCount > 0 ? vertexCount - 1 : 0;
            continue;
        }
        switch (sm.topology)
        {
        case kPrimitiveTriangles: total += idx.count / 3; break;
        case kPrimitiveTriangleStrip:
            total += idx.wide ? CountStripTriangles(reinterpret_cast<const uint32_t*>(idx.bytes), int(idx.count))
                              : CountStripTriangles(reinterpret_cast<const uint16_t*>(idx.bytes), int(idx.count));
            break;
        case kPrimitiveLines: total += idx.count / 2; break;
        case kPrimitiveLineStrip:
            for (uint32_t k = 1; k < idx.count; ++k)
                total += idx[k - 1] != idx[k] ? 1 : 0;
            break;
        default: return false;
        }
    }
    const VertexData& vd = data->vertexData;
    const ChannelInfo& positionChannel = vd.GetChannel(kVertexChannelPosition);
    const VertexData::StrideIterator positions = vd.MakeStrideIterator(vd.GetDataPtr(), kVertexChannelPosition, 0);
    // The positions are read as three floats without conversion, so any other format is refused.
    // The component count is in the low four bits of dimension.
    if (positions.data == nullptr || positionChannel.format != kVertexFormatFloat || (positionChannel.dimension & 15) < 3)
        return false;
    primitives.reserve(total);
    int32_t slot = 0;
    auto addTriangle = [&](uint32_t i0, uint32_t i1, uint32_t i2) {
        // A triangle with an index past the vertices is dropped whole, so the list may end up
        // shorter than the count pass reserved.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            return;
        MeshPrimitive p;
        p.size = TriangleArea(ReadVector3(positions, i0), ReadVector3(positions, i1), ReadVector3(positions, i2));
        p.index0 = i0, p.index1 = i1, p.index2 = i2, p.slot = slot;
        totalSize += p.size;
        primitives.push_back(p);
        verticesPerPrimitive = 3;
    };
    auto addLine = [&](uint32_t i0, uint32_t i1) {
        if (i0 >= vertexCount || i1 >= vertexCount)
            return;
        MeshPrimitive p;
        p.size = Magnitude(ReadVector3(positions, i0) - ReadVector3(positions, i1));
        // The second end is repeated as the third corner, because fetchCorners reads three
        // vertices for every primitive and each must be valid.
        p.index0 = i0, p.index1 = i1, p.index2 = i1, p.slot = slot;
        totalSize += p.size;
        primitives.push_back(p);
        verticesPerPrimitive = 2;
    };
    // Fill pass.
    std::vector<uint32_t> strip;
    for (size_t j = 0; j < subMeshCount; ++j)
    {
        if (!used(j))
            continue;
        const SubMesh& sm = data->subMeshes[j];
        const SubMeshIndices idx = IndicesOf(*data, sm);
        if (sm.indexCount == 0)
        {
            for (uint32_t v = 1; v < vertexCount; ++v)
                addLine(v - 1, v);
        }
        else if (sm.topology == kPrimitiveTriangles)
        {
            // The bound drops one or two leftover indices at the end that do not make a full
            // triangle.
            for (uint32_t k = 0; k + 2 < idx.count; k += 3)
                addTriangle(idx[k], idx[k + 1], idx[k + 2]);
        }
        else if (sm.topology == kPrimitiveTriangleStrip)
        {
            strip.clear();
            if (idx.wide)
                AppendStripAsTriangles(reinterpret_cast<const uint32_t*>(idx.bytes), int(idx.count), strip);
            else
                AppendStripAsTriangles(reinterpret_cast<const uint16_t*>(idx.bytes), int(idx.count), strip);
            for (size_t k = 0; k + 2 < strip.size(); k += 3)
                addTriangle(strip[k], strip[k + 1], strip[k + 2]);
        }
        else if (sm.topology == kPrimitiveLines)
        {
            for (uint32_t k = 0; k + 1 < idx.count; k += 2)
                addLine(idx[k], idx[k + 1]);
        }
        else
        {
            for (uint32_t k = 1; k < idx.count; ++k)
                if (idx[k - 1] != idx[k])
                    addLine(idx[k - 1], idx[k]);
        }
        // Counts used submeshes only, so with the material index filter on, the one submesh that
        // is kept has slot 0 whatever its place in the mesh.
        ++slot;
    }
    // Material colours come with the renderers' materials; until then every
    // slot is white.
    slotColors.resize_uninitialized(size_t(slot));
    for (ColorRGBA32& c : slotColors)
        c = ColorRGBA32(255, 255, 255, 255);
    primitiveEnds.resize_uninitialized(primitives.size());
    float running = 0.0f;
    // Adds the sizes in the same order as totalSize was built, so the last running end equals the
    // total and a fraction below 1 finds a primitive.
    for (size_t j = 0; j < primitives.size(); ++j)
        primitiveEnds[j] = running += primitives[j].size;
    if (placementMode != kMeshVertex && !primitives.empty())
    {
        // Up to 50 evenly spaced entries, each holding the primitive that covers its target and
        // the sum before it. Sizes 1, 2 and 3 give a step of 2 and the entries (0, 0), (1, 1) and
        // (3, 2) as start and primitive. When all sizes are 0 the walk runs off the end, and the
        // clamp below brings it back to the last primitive.
        const size_t n = std::min<size_t>(primitives.size(), 50);
        const float step = totalSize / static_cast<float>(n);
        float sum = 0.0f;
        size_t p = 0;
        for (size_t k = 0; k < n; ++k)
        {
            const float target = step * static_cast<float>(k);
            while (p < primitives.size() && sum + primitives[p].size <= target)
                sum += primitives[p++].size;
            PrimitiveLookupEntry e;
            e.start = sum;
            e.primitive = static_cast<int32_t>(std::min(p, primitives.size() - 1));
            primitiveLookup.push_back(e);
        }
    }
    return true;
}

namespace
{
// What the mesh routines read of the source during one batch.
struct MeshSource
{
    // Borrows the module, its mesh data and the iterators, so it must not outlive the batch or a
    // change of the mesh.
    const ShapeModule* module;
    const SharedMeshData* data;
    uint32_t vertexCount;
    VertexData::StrideIterator positions, normals, colors, uvs;
    bool byteColors;
    const MeshSkinningRecord* skinning;
};

void FetchVertex(const MeshSource& src, uint32_t vertex, float p[3], float n[3], ColorRGBA32& color, float uv[2])
{
    // The subtraction would wrap on an empty mesh; PrepareMeshSource has turned that case away
    // before any fetch.
    vertex = std::min(vertex, src.vertexCount - 1);
    const Vector3f pos = ReadVector3(src.positions, vertex);
    p[0] = pos.x, p[1] = pos.y, p[2] = pos.z;
    if (src.normals.data != nullptr)
    {
        const Vector3f nor = ReadVector3(src.normals, vertex);
        n[0] = nor.x, n[1] = nor.y, n[2] = nor.z;
    }
    else
        n[0] = 0.0f, n[1] = 0.0f, n[2] = 1.0f;
    if (src.skinning != nullptr)
        src.skinning->SkinVertex(vertex, p, n);
    color = ColorRGBA32(255, 255, 255, 255);
    if (src.colors.data != nullptr && src.colors.stride != 0)
    {
        const uint8_t* c = src.colors.data + size_t(vertex) * src.colors.stride;
        if (src.byteColors)
            color = ColorRGBA32(c[0], c[1], c[2], c[3]);
        else
        {
            float f[4];
            std::memcpy(f, c, sizeof(f));
            color = ColorRGBA32(NormalizedToByte(f[0]), NormalizedToByte(f[1]), NormalizedToByte(f[2]), NormalizedToByte(f[3]));
        }
    }
    uv[0] = uv[1] = 0.0f;
    if (src.uvs.data != nullptr)
        std::memcpy(uv, src.uvs.data + size_t(vertex) * src.uvs.stride, 2 * sizeof(float));
}

// The same rounded product of byte fractions as in ShapeGroup::Modulate, so 255 leaves the other
// factor as it is.
inline uint8_t MulByte(uint32_t c, uint32_t s)
{
    const uint32_t x = c * s + 128u;
    return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

// The size-weighted search of N particles: the primitive at fraction x of
// the total size and the fraction along it (0 on a primitive of no size).
// The first primitive whose running end reaches the target, found by
// bisection over the running sums (a walk from the coarse lookup entry
// would cover about a fiftieth of a large mesh per particle); none:
// primitive 0 at 0.  The N searches take the same steps side by side,
// without branches, so the four-lane caller overlaps their loads.
template<int N>
void FindPrimitives(const ShapeModule& m, const float* x, size_t* chosen, float* fraction)
{
    // With running ends 1, 3 and 6 and x = 0.5 the target is 3. The first step moves base to 1,
    // the second stays as 3 is not below 3, and primitive 1 is chosen with fraction (3 - (3 - 2))
    // / 2 = 1. The list must not be empty, because ends[0] is read in any case.
    const float* ends = m.primitiveEnds.data();
    const size_t P = m.primitiveEnds.size();
    float target[N];
    size_t base[N];
    for (int k = 0; k < N; ++k)
        target[k] = x[k] * m.totalSize, base[k] = 0;
    for (size_t n = P; n > 1;)
    {
        // The number of steps depends on the list length alone, so lanes with different targets
        // finish together.
        const size_t half = n / 2;
        for (int k = 0; k < N; ++k)
            base[k] = ends[base[k] + half - 1] < target[k] ? base[k] + half : base[k];
        n -= half;
    }
    for (int k = 0; k < N; ++k)
    {
        const size_t j = base[k] + (ends[base[k]] < target[k] ? 1 : 0);
        chosen[k] = 0;
        fraction[k] = 0.0f;
        if (j >= P)
            continue;
        const float size = m.primitives[j].size;
        chosen[k] = j;
        fraction[k] = size > 0.0f ? (target[k] - (ends[j] - size)) / size : 0.0f;
    }
}

template<class L>
struct MeshGroup
{
    // Uses the random lanes and the finishing step of the ShapeGroup it refers to, so mesh
    // particles get the same direction blends, matrices and rotations as the plain shapes.
    typedef typename L::F F;
    ShapeGroup<L>& shape;
    const MeshSource& src;

    F C(float f) const { return L::Set(f); }

    void Place(size_t index)
    {
        const ShapeBatch& b = shape.b;
        const ShapeModule& m = *src.module;
        ParticleRandomLanes<L>& rnd = shape.rnd;
        constexpr int N = L::kCount;
        float px[3][4], nx[3][4], uv[2][4];
        ColorRGBA32 colors[4];
        const uint32_t P = static_cast<uint32_t>(m.primitives.size());
        const int32_t spawnMode = m.m_MeshSpawn.mode;
        const bool vertexColors = src.colors.data != nullptr && src.colors.stride != 0;
        // Mixes three corners by the weights w for position, normal and texture coordinate.
        // Without vertex colours the primitive's slot colour is used. With them each weight is cut
        // to a byte first: halves become 127, so two white corners give 127 + 127 = 254. The limit
        // of 255 guards the sum before it is stored in a byte.
        auto fetchCorners = [&](int k, const MeshPrimitive& prim, const float w[3]) {
            float p[3][3], n[3][3], t[3][2];
            ColorRGBA32 c[3];
            const uint32_t corners[3] = {prim.index0, prim.index1, prim.index2};
            for (int v = 0; v < 3; ++v)
                FetchVertex(src, corners[v], p[v], n[v], c[v], t[v]);
            for (int a = 0; a < 3; ++a)
            {
                px[a][k] = w[0] * p[0][a] + w[1] * p[1][a] + w[2] * p[2][a];
                nx[a][k] = w[0] * n[0][a] + w[1] * n[1][a] + w[2] * n[2][a];
            }
            for (int a = 0; a < 2; ++a)
                uv[a][k] = w[0] * t[0][a] + w[1] * t[1][a] + w[2] * t[2][a];
            if (!vertexColors)
            {
                colors[k] = m.slotColors.empty() ? ColorRGBA32(255, 255, 255, 255) : m.slotColors[size_t(prim.slot) % m.slotColors.size()];
                return;
            }
            uint8_t* out = &colors[k].r;
            for (int ch = 0; ch < 4; ++ch)
            {
                uint32_t sum = 0;
                for (int v = 0; v < 3; ++v)
                    sum += MulByte((&c[v].r)[ch], static_cast<uint32_t>(std::clamp(w[v], 0.0f, 1.0f) * 255.0f));
                out[ch] = static_cast<uint8_t>(std::min(sum, 255u));
            }
        };
        // Takes a primitive evenly, not by size, then one of its corners. A vertex shared by many
        // primitives is therefore chosen more often than one that belongs to a single primitive.
        if (m.placementMode == kMeshVertex && spawnMode == kMultiModeRandom)
        {
            uint32_t primitiveWords[4], cornerWords[4];
            Store(primitiveWords, rnd.NextRaw());
            Store(cornerWords, rnd.NextRaw());
            for (int k = 0; k < N; ++k)
            {
                const MeshPrimitive& prim = m.primitives[primitiveWords[k] % P];
                const uint32_t corner = cornerWords[k] % uint32_t(m.verticesPerPrimitive);
                const float w[3] = {corner == 0 ? 1.0f : 0.0f, corner == 1 ? 1.0f : 0.0f, corner == 2 ? 1.0f : 0.0f};
                fetchCorners(k, prim, w);
            }
        }
        else if (m.placementMode == kMeshVertex)
        {
            const uint32_t V = src.vertexCount;
            for (int k = 0; k < N; ++k)
            {
                // Goes through the vertices in order and carries on where the last batch stopped.
                // meshEmittedCount is raised only after the batch, so it stays fixed while the
                // groups are placed. The sum is unsigned, where overflow wraps in a defined way.
                const uint32_t running = uint32_t(m.meshEmittedCount) + uint32_t(index + size_t(k) - b.first);
                uint32_t vertex = running % V;
                if (spawnMode != kMultiModeLoop)
                {
                    // The other modes go back and forth with a period of twice the vertex count.
                    // With 3 vertices the order is 0, 1, 2, 2, 1, 0: each end comes twice in a
                    // row.
                    const uint32_t mm = running % (2u * V);
                    vertex = mm < V ? mm : 2u * V - 1u - mm;
                }
                float p[3], n[3], t[2];
                FetchVertex(src, vertex, p, n, colors[k], t);
                for (int a = 0; a < 3; ++a)
                    px[a][k] = p[a], nx[a][k] = n[a];
                uv[0][k] = t[0], uv[1][k] = t[1];
            }
        }
        else
        {
            float fractions[4];
            const float spread = m.m_MeshSpawn.spread;
            // Triangle placement always draws its fraction, whatever the spawn mode. The looping
            // modes in the else branch matter for edge placement alone.
            if (m.placementMode == kMeshTriangle || spawnMode == kMultiModeRandom)
            {
                Store(fractions, rnd.Next());
                if (m.placementMode == kMeshEdge && spread > 0.0f)
                    for (int k = 0; k < N; ++k)
                        fractions[k] = spread * std::floor(fractions[k] / spread);
            }
            else
            {
                for (int k = 0; k < N; ++k)
                {
                    const float kk = static_cast<float>(index + size_t(k) - b.first);
                    const float t = std::clamp(b.emissionStep * (b.emissionOffset + kk), 0.0f, 1.0f);
                    float x = m.meshSpawnPhase + t * (m.meshSpawnPhasePrevious - m.meshSpawnPhase);
                    // The range here is 1, so the spread is itself the step: 0.6 with a spread of
                    // 0.25 becomes 0.5. The wrapping below follows ShapeGroup::Value, including
                    // the 0.000001 that keeps the turning point below 1.
                    if (spread > 0.0f)
                        x = spread * std::floor(x / spread);
                    if (spawnMode == kMultiModeLoop)
                    {
                        x = x - std::trunc(x);
                        x = x < 0.0f ? x + 1.0f : x;
                    }
                    else
                    {
                        float K = std::fabs(x - 2.0f * std::trunc(x / 2.0f));
                        if (K >= 1.0f)
                            K = 2.0f - K - 0.000001f;
                        x = K - std::floor(K);
                    }
                    fractions[k] = x;
                }
            }
            float a4[4] = {}, b4[4] = {};
            if (m.placementMode == kMeshTriangle)
            {
                // Drawn after the fraction and only for triangles. Edge placement makes no second
                // draw, so moving these calls out of the branch would change its particles.
                Store(a4, rnd.Next());
                Store(b4, rnd.Next());
            }
            size_t chosen[4];
            float along[4];
            FindPrimitives<N>(m, fractions, chosen, along);
            for (int k = 0; k < N; ++k)
            {
                const size_t j = chosen[k];
                const float f = along[k];
                float w[3];
                if (m.placementMode == kMeshEdge)
                {
                    // On a triangle the fraction runs round the outline, a third for each side. f
                    // = 0.5 gives o = 1.5 and weights (0, 0.5, 0.5), the middle of the second
                    // side; from o = 2 on it returns to corner 0. On a line the weights are 1 - f
                    // and f.
                    const float o = m.verticesPerPrimitive == 3 ? 3.0f * f : f;
                    w[0] = std::clamp(o - 2.0f, 0.0f, 1.0f) + std::clamp(1.0f - o, 0.0f, 1.0f);
                    w[1] = std::clamp(o, 0.0f, 1.0f) - std::clamp(o - 1.0f, 0.0f, 1.0f);
                    w[2] = std::clamp(o - 1.0f, 0.0f, 1.0f) - std::clamp(o - 2.0f, 0.0f, 1.0f);
                }
                else
                {
                    float u = a4[k], v = b4[k];
                    // Two draws cover a square; the half outside the triangle is folded back,
                    // which keeps the points evenly spread. (0.8, 0.7) becomes (0.2, 0.3), and the
                    // third weight is 0.5.
                    if (u + v > 1.0f)
                        u = 1.0f - u, v = 1.0f - v;
                    w[0] = u, w[1] = v, w[2] = 1.0f - u - v;
                }
                fetchCorners(k, m.primitives[j], w);
            }
        }
        if (b.sampler.HasTexels())
        {
            float u[4] = {}, v[4] = {};
            for (int k = 0; k < N; ++k)
            {
                // Repeats the texture outside 0 to 1, as the samplers would hold the edge instead.
                // The factor comes first so that a coordinate of exactly 1 gives 0.9999, the far
                // edge, and does not wrap to 0.
                const float su = 0.9999f * uv[0][k], sv = 0.9999f * uv[1][k];
                u[k] = su - std::floor(su);
                v[k] = sv - std::floor(sv);
            }
            ColorRGBA32 texels[4];
            if (N == 4)
                b.sampler.Sample4(u, v, texels);
            else
                texels[0] = b.sampler.Sample1(u[0], v[0]);
            for (int k = 0; k < N; ++k)
                for (int ch = 0; ch < 4; ++ch)
                    (&colors[k].r)[ch] = MulByte((&colors[k].r)[ch], (&texels[k].r)[ch]);
        }
        F p[3], d[3];
        for (int a = 0; a < 3; ++a)
        {
            d[a] = L::Load(nx[a]);
            // The offset is applied in shape space, before scale and rotation, along the normal as
            // mixed from the corners; Finish normalises it only afterwards.
            p[a] = L::Load(px[a]) + C(m.m_MeshNormalOffset) * d[a];
        }
        shape.Finish(index, p, d, true);
        ParticleSystemParticles& ps = *b.ps;
        for (int k = 0; k < N; ++k)
        {
            ColorRGBA32& c = ps.color[index + size_t(k)];
            for (int ch = 0; ch < 4; ++ch)
                (&c.r)[ch] = MulByte((&c.r)[ch], (&colors[k].r)[ch]);
            // Here an alpha of 0 ends the particle whether or not a clip threshold is set,
            // whatever the source: the start colour, the vertex or slot colour, or the texture.
            if (c.a == 0 && index + size_t(k) < b.end)
                ps.agePercent[index + size_t(k)] = 100.00001f;
        }
    }
};

bool PrepareMeshSource(const ShapeModule& m, MeshSource& src)
{
    // On false the source is left partly filled and must not be used. An empty primitive list has
    // to be stopped here, since placement divides by its length and the search reads its first
    // entry.
    if (m.meshData == nullptr || m.primitives.empty())
        return false;
    const VertexData& vd = m.meshData->vertexData;
    src.module = &m;
    src.data = m.meshData;
    src.skinning = m.type == kShapeSkinnedMeshRenderer ? m.skinning : nullptr;
    src.vertexCount = vd.GetVertexCount();
    if (src.vertexCount == 0)
        return false;
    const uint8_t* buffer = vd.GetDataPtr();
    auto channel = [&](int c, uint8_t format, int dimension) {
        const ChannelInfo& info = vd.GetChannel(c);
        VertexData::StrideIterator it = vd.MakeStrideIterator(buffer, c, 0);
        // A channel in another format or with too few components counts as absent, so FetchVertex
        // falls back to its defaults instead of misreading bytes.
        if (it.data != nullptr && (info.format != format || (info.dimension & 15) < dimension))
            it = VertexData::StrideIterator();
        return it;
    };
    src.positions = channel(kVertexChannelPosition, kVertexFormatFloat, 3);
    if (src.positions.data == nullptr)
        return false;
    src.normals = channel(kVertexChannelNormal, kVertexFormatFloat, 3);
    // Any colour format but float is read as four bytes. Its own format is passed to the check
    // below, so only the number of components is tested for it.
    src.byteColors = vd.GetChannel(kVertexChannelColor).format != kVertexFormatFloat;
    src.colors = m.m_UseMeshColors ? channel(kVertexChannelColor, src.byteColors ? vd.GetChannel(kVertexChannelColor).format : uint8_t(kVertexFormatFloat),
                                             4)
                                   : VertexData::StrideIterator();
    if (src.colors.data == nullptr)
        src.colors.stride = 0;
    src.uvs = channel(kVertexChannelTexCoord0 + std::clamp(m.m_TextureUVChannel, 0, 7), kVertexFormatFloat, 2);
    return true;
}
}

void ShapeModule::PlaceNewParticles(const ParticleSystemPlayback& state, ParticleSystemParticles& ps, float emissionStep, float emissionOffset,
                                    const Matrix4x4f& emitterMatrix, size_t first, bool allowAxis, size_t batchCount, XorShiftRandom4* generators)
{
    // An early return leaves the generator and the vertex count as they were. Whole groups are
    // placed, so a batch of 5 writes 8 slots and draws for 8, while meshEmittedCount grows by 5.
    // With generators given, the module's own random state is not moved.
    ShapeBatch b;
    if (!PrepareShapeBatch(*this, state, ps, emissionStep, emissionOffset, emitterMatrix, first, allowAxis, batchCount, b))
        return;
    XorShiftRandom4& r = generators != nullptr ? *generators : random;
    ShapeGroup<Lanes4> group{b, r.lanes};
    if (IsMeshShape(type))
    {
        MeshSource src;
        if (!PrepareMeshSource(*this, src))
            return;
        MeshGroup<Lanes4> mesh{group, src};
        for (size_t g = first; g < b.end; g += 4)
            mesh.Place(g);
        meshEmittedCount += static_cast<int32_t>(batchCount);
        return;
    }
    for (size_t g = first; g < b.end; g += 4)
        group.Place(g);
}

void ShapeModule::PlaceNewParticles1(const ParticleSystemPlayback& state, ParticleSystemParticles& ps, float emissionStep, float emissionOffset,
                                     const Matrix4x4f& emitterMatrix, size_t first, bool allowAxis, size_t batchCount, XorShiftRandom4* generators)
{
    ShapeBatch b;
    if (!PrepareShapeBatch(*this, state, ps, emissionStep, emissionOffset, emitterMatrix, first, allowAxis, batchCount, b))
        return;
    XorShiftRandom4& r = generators != nullptr ? *generators : random;
    // The state is stored word by word, so words[i][k] is word i of generator k. That lets each
    // lane be taken out, run alone and put back.
    uint32_t words[4][4];
    Store(words[0], r.lanes.x);
    Store(words[1], r.lanes.y);
    Store(words[2], r.lanes.z);
    Store(words[3], r.lanes.w);
    // Lane k of every group, drawn from generator k alone.
    for (int k = 0; k < 4; ++k)
    {
        // The constructor arguments are placeholders; all four state words are replaced on the
        // next line.
        ParticleRandomLanes<Lanes1> lane(Int1{0u}, 0u);
        lane.x = Int1{words[0][k]}, lane.y = Int1{words[1][k]}, lane.z = Int1{words[2][k]}, lane.w = Int1{words[3][k]};
        ShapeGroup<Lanes1> group{b, lane};
        MeshSource src;
        if (IsMeshShape(type))
        {
            if (!PrepareMeshSource(*this, src))
                return;
            MeshGroup<Lanes1> mesh{group, src};
            // Lane k visits slots k, k + 4, k + 8 and so on, those it would fill in the four-lane
            // form. Placing the slots in this other order is harmless, as no particle reads
            // another and the vertex count changes only at the end.
            for (size_t g = first; g < b.end; g += 4)
                mesh.Place(g + size_t(k));
        }
        else
            for (size_t g = first; g < b.end; g += 4)
                group.Place(g + size_t(k));
        words[0][k] = lane.x.v, words[1][k] = lane.y.v, words[2][k] = lane.z.v, words[3][k] = lane.w.v;
    }
    r.lanes.x = LoadInt4(words[0]);
    r.lanes.y = LoadInt4(words[1]);
    r.lanes.z = LoadInt4(words[2]);
    r.lanes.w = LoadInt4(words[3]);
    if (IsMeshShape(type))
        meshEmittedCount += static_cast<int32_t>(batchCount);
}

void ShapeSinCosTurns4(const float turns[4], float sinOut[4], float cosOut[4])
{
    Float4 s, c;
    ShapeMath<Lanes4>::SinCos(LoadFloat4(turns), s, c);
    Store(sinOut, s);
    Store(cosOut, c);
}

// The approximation behind the sphere's radius, for callers outside this file: 8 gives 2.
void ShapeCubeRoot4(const float v[4], float out[4])
{
    Store(out, ShapeMath<Lanes4>::CubeRoot(LoadFloat4(v)));
}

// --- emission bounds -----------------------------------------------------------------------

namespace
{
// The box of the eight transformed corners.
void TransformBox(const Matrix4x4f& m, Vector3f& lo, Vector3f& hi)
{
    // Collects into separate corners because lo and hi are still read for each of the eight
    // points. The bits of i choose between them: i = 5 takes hi.x, lo.y and hi.z.
    Vector3f outLo(INFINITY, INFINITY, INFINITY), outHi(-INFINITY, -INFINITY, -INFINITY);
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const Vector3f p = m.MultiplyPoint3(corner);
        outLo = Vector3f(std::min(outLo.x, p.x), std::min(outLo.y, p.y), std::min(outLo.z, p.z));
        outHi = Vector3f(std::max(outHi.x, p.x), std::max(outHi.y, p.y), std::max(outHi.z, p.z));
    }
    lo = outLo;
    hi = outHi;
}
}

// Takes the box of the shape, carries it through the module's transform and the emitter scale,
// then widens it by how far particles can travel. The two bounds are input as well as output: a
// type without a case keeps the box passed in. The travel distances may come back changed to their
// absolute values.
void ShapeModule::ComputeEmissionBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& E, float& nearTravel, float& farTravel) const
{
    const float R = radius.value, L = length, d = donutRadius;
    const float alpha = angle * 0.017453292f;
    const float sa = std::sin(alpha), ca = std::cos(alpha);
    Vector3f lo = boundsMin, hi = boundsMax;
    switch (type)
    {
    case kShapeSphere: lo = Vector3f(-R, -R, -R), hi = Vector3f(R, R, R); break;
    case kShapeHemisphere: lo = Vector3f(-R, -R, 0.0f), hi = Vector3f(R, R, R); break;
    case kShapeCone: lo = Vector3f(-R, -R, -0.0f), hi = Vector3f(R, R, 0.0f); break;
    case kShapeConeVolume:
    {
        // The far end of the volume is wider by the sideways share of the length. A radius of 1, a
        // length of 5 and 30 degrees give a half width of 3.5 and a height of about 4.33.
        const float w = R + L * sa;
        lo = Vector3f(-w, -w, -0.0f), hi = Vector3f(w, w, L * ca);
        break;
    }
    case kShapeCircle: lo = Vector3f(-R, -R, -0.1f), hi = Vector3f(R, R, 0.1f); break;
    case kShapeEdge: lo = Vector3f(-R, -0.1f, -0.1f), hi = Vector3f(R, 0.1f, 0.1f); break;
    case kShapeDonut: lo = Vector3f(-(R + d), -(R + d), -d), hi = Vector3f(R + d, R + d, d); break;
    case kShapeBox:
    case kShapeBoxShell:
    case kShapeBoxEdge: lo = Vector3f(-0.5f, -0.5f, -0.5f), hi = Vector3f(0.5f, 0.5f, 0.5f); break;
    case kShapeRectangle: lo = Vector3f(-0.5f, -0.5f, -0.0f), hi = Vector3f(0.5f, 0.5f, 0.0f); break;
    default:
        if (IsMeshShape(type))
            lo = cachedBoundsCenter - cachedBoundsExtent, hi = cachedBoundsCenter + cachedBoundsExtent;
        break;
    }
    // The rotation as the placement forms it, normalised.
    const float hx = m_Rotation.x * 0.017453292f * 0.5f, hy = m_Rotation.y * 0.017453292f * 0.5f, hz = m_Rotation.z * 0.017453292f * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx), cy = std::cos(hy), sy = std::sin(hy), cz = std::cos(hz), sz = std::sin(hz);
    Quaternionf q(sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz);
    const float q2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (q2 > 1e-30f)
    {
        const float inv = 1.0f / std::sqrt(q2);
        q = Quaternionf(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
    }
    else
        q = Quaternionf();
    Matrix4x4f trs;
    trs.SetTRS(m_Position, q, m_Scale);
    TransformBox(trs, lo, hi);
    lo = Vector3f(lo.x * E.x, lo.y * E.y, lo.z * E.z);
    hi = Vector3f(hi.x * E.x, hi.y * E.y, hi.z * E.z);

    Vector3f dlo(INFINITY, INFINITY, INFINITY), dhi(-INFINITY, -INFINITY, -INFINITY);
    const Vector3f unitLo(-1.0f, -1.0f, -1.0f), unitHi(1.0f, 1.0f, 1.0f);
    bool empty = false;
    if (randomDirectionAmount > 0.0f)
    {
        // The cone's random directions stay within the sine of its angle, because Shape blends
        // them inside the disc. So it keeps its narrow box, where the other types get the whole
        // unit cube.
        if (type == kShapeCone)
            dlo = Vector3f(-sa, -sa, 0.0f), dhi = Vector3f(sa, sa, 1.0f);
        else if (type == kShapeConeShell)
            empty = true;
        else
        {
            dlo = unitLo, dhi = unitHi;
            // With random directions a negative distance reaches as far as a positive one, so only
            // the size matters.
            nearTravel = std::fabs(nearTravel);
            farTravel = std::fabs(farTravel);
        }
    }
    else
    {
        switch (type)
        {
        case kShapeSphere:
        case kShapeMesh:
        case kShapeCircle:
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
        case kShapeDonut: dlo = unitLo, dhi = unitHi; break;
        case kShapeHemisphere: dlo = Vector3f(-1.0f, -1.0f, 0.0f), dhi = unitHi; break;
        case kShapeCone:
        case kShapeConeVolume: dlo = Vector3f(-sa, -sa, 0.0f), dhi = Vector3f(sa, sa, 1.0f); break;
        case kShapeBox:
        case kShapeBoxShell:
        case kShapeBoxEdge:
        case kShapeRectangle:
        case kShapeSprite:
        case kShapeSpriteRenderer: dlo = Vector3f(0.0f, 0.0f, 0.0f), dhi = Vector3f(0.0f, 0.0f, 1.0f); break;
        case kShapeEdge: dlo = Vector3f(0.0f, 0.0f, 0.0f), dhi = Vector3f(0.0f, 1.0f, 0.0f); break;
        default: empty = true; break;
        }
    }
    if (!empty)
    {
        Matrix4x4f rotation;
        // Directions take the rotation alone; the module's position and scale must not enter them.
        rotation.SetTR(Vector3f(0.0f, 0.0f, 0.0f), q);
        TransformBox(rotation, dlo, dhi);
        float* mn = &lo.x;
        float* mx = &hi.x;
        const float* a = &dlo.x;
        const float* z = &dhi.x;
        for (int i = 0; i < 3; ++i)
        {
            // Widens each side by the far travel along the extreme direction: -1 with a direction
            // of -1 and a travel of 5 gives -6. Taking the minimum with the old side means the box
            // can only grow.
            mn[i] = std::min(mn[i], mn[i] + farTravel * a[i]);
            mx[i] = std::max(mx[i], mx[i] + farTravel * z[i]);
            mn[i] = std::min({mn[i], nearTravel * a[i], nearTravel * z[i]});
            mx[i] = std::max({mx[i], nearTravel * a[i], nearTravel * z[i]});
        }
    }
    boundsMin = lo;
    boundsMax = hi;
}
