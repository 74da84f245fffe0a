/*
 * Turns simulated particles into quad vertices, four per particle, and builds the sorted entry
 * lists that give a drawing order. WriteBillboardQuads and its scalar counterpart send the same
 * job through shared templates, which first split on whether the quads are square and centred,
 * then on the vertex layout and the way the quads are aligned. Each writer gathers a group of
 * particles, moves it into world space, limits its size by view depth, builds corners and normals,
 * and emits vertices in the order 0 to 3 around the quad. Custom layouts need one more pass
 * beforehand: per-particle records are filled stream by stream, and the emitter then copies each
 * record into its four vertices. Counts are rounded up to a multiple of four throughout, so output
 * buffers must have room for the padded quads.
 */
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Simd4.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// Rounds the particle count up to a multiple of four because the writers emit padded groups. Five
// particles at a stride of 36 give (5 + 3) / 4 * 4 = 8 quads, 32 vertices and 1152 bytes. The
// arithmetic is 64-bit, so large counts do not wrap at 32 bits.
uint64_t ParticleQuadVertexBytes(uint64_t particles, uint32_t stride)
{
    return (particles + 3) / 4 * 4 * 4 * uint64_t(stride);
}

// Six 16-bit indices per quad for the count as given, without the padding of the vertex size: five
// particles take 60 bytes. The repeated quads at the end of a vertex buffer therefore have no
// indices in this figure.
uint64_t ParticleQuadIndexBytes(uint64_t particles)
{
    return particles * 6 * sizeof(uint16_t);
}

namespace
{
// Uses v + 2w(u x v) + 2u x (u x v), with u the vector part, which avoids building a matrix. The
// identity holds for unit quaternions; any other length also scales the result.
Vector3f RotateByQuaternion(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// atan on [0, 1] by the writers' odd polynomial.
float AtanUnit(float x)
{
    const float x2 = x * x;
    // Evaluated from the innermost term outwards, so only multiplications and additions are
    // needed. At x = 1 the coefficients sum to about 0.785398, a quarter of pi, which lets the two
    // branches of the caller meet without a step.
    return x * (0.99999946f + x2 * (-0.3332646f + x2 * (0.19881524f + x2 * (-0.13487266f + x2 * (0.08387136f + x2 * (-0.037013143f + x2 * 0.007862508f))))));
}
} // namespace

// Measures the signed angle, in radians, from the world's up direction as seen across forwardAxis
// to the camera's own up direction. The result lies between minus pi and pi, and its sign follows
// the turn about the camera's Z axis.
float ComputeCameraRoll(const Quaternionf& cameraRotation, const Vector3f& forwardAxis)
{
    const Vector3f worldUp(0.0f, 1.0f, 0.0f);
    // The double cross product removes from worldUp its part along forwardAxis, leaving the up
    // direction in the plane across the view.
    Vector3f u0 = Cross(forwardAxis, Cross(worldUp, forwardAxis));
    const float length2 = Dot(u0, u0);
    // A view straight up or down leaves no up direction to measure against, so the roll is zero.
    // The negated comparison sends a NaN length the same way, before the division below.
    if (!(length2 > 1e-12f))
        return 0.0f;
    u0 = u0 * (1.0f / std::sqrt(length2));
    const Vector3f uc = RotateByQuaternion(cameraRotation, worldUp);
    // Rounding can push the dot product of two unit vectors slightly past 1, which would make 1 -
    // c * c negative under the square root.
    const float c = std::min(1.0f, std::max(-1.0f, Dot(u0, uc)));
    // acos(c) as atan(sqrt(1 - c^2) / |c|), the reciprocal's complement past 1.
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float a = std::fabs(c);
    // Dividing the smaller value by the larger keeps the argument inside the polynomial's range of
    // 0 to 1. For c = 0.5, s is 0.866, so the angle is 1.5708 - atan(0.577) = 1.0472, or 60
    // degrees. Since s and a cannot both be near zero, neither division meets a zero.
    float angle = s <= a ? AtanUnit(s / a) : 1.5707964f - AtanUnit(a / s);
    // The steps above used the absolute value of c, so obtuse angles are mirrored here: c = -0.5
    // turns 1.0472 into 2.0944.
    if (c < 0.0f)
        angle = 3.1415927f - angle;
    const Vector3f fc = RotateByQuaternion(cameraRotation, Vector3f(0.0f, 0.0f, 1.0f));
    // The cosine alone cannot tell a left turn from a right one. The cross product points along
    // the camera's Z axis for one direction and against it for the other.
    if (Dot(Cross(u0, uc), fc) < 0.0f)
        angle = -angle;
    return angle;
}

// Two triangles per quad, 0 1 2 and 0 2 3, sharing the diagonal between corners 0 and 2. This
// relies on the writers placing the corners in order around the quad. The buffer needs room for 6
// * quadCount indices.
void WriteQuadIndexPattern(uint16_t* out, uint32_t quadCount)
{
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        // The base has to fit sixteen bits: quad 16383 starts at vertex 65532 and ends at 65535,
        // so one pattern covers at most 16384 quads.
        const uint16_t b = uint16_t(q * 4);
        out[0] = b;
        out[1] = uint16_t(b + 1);
        out[2] = uint16_t(b + 2);
        out[3] = b;
        out[4] = uint16_t(b + 2);
        out[5] = uint16_t(b + 3);
        out += 6;
    }
}

// Gives the number of 32-bit values a stream holds, or 0 for an id outside the table, so size sums
// simply skip an unknown stream.
int ParticleStreamComponents(uint8_t id)
{
    // Indexed directly by stream id, so the order must follow the ids. A new id needs its count
    // here: an array with too few initialisers is filled up with zeros, which would give that
    // stream no room.
    static const int8_t kComponents[kParticleStreamIdCount] = {3, 3, 4, 1, 2, 2, 2, 2, 1, 1, 3, 1, 1, 2, 3, 1, 3, 1, 3, 3, 1, 1, 1,
                                                              1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 1, 2, 3};
    return id < kParticleStreamIdCount ? kComponents[id] : 0;
}

// Room for a stream in a vertex or a per-particle record. Streams other than colour are made of
// 32-bit floats, so three components take 12 bytes, and an unknown id takes none.
uint32_t ParticleStreamVertexBytes(uint8_t id)
{
    // Colour is four bytes in one word.
    return id == kParticleStreamColor ? 4u : uint32_t(ParticleStreamComponents(id)) * 4u;
}

// Room for the same stream in a per-instance record, where the position grows to twelve floats, or
// 48 bytes. Streams that are neither the position nor carried by the mesh keep their per-vertex
// size.
uint32_t ParticleStreamInstanceBytes(uint8_t id)
{
    // Position is a 3 x 4 transform; what the mesh carries takes no room.
    if (id == kParticleStreamPosition)
        return 48;
    if (id == kParticleStreamNormal || id == kParticleStreamTangent || (id >= kParticleStreamTexCoord0 && id <= kParticleStreamTexCoord3))
        return 0;
    return ParticleStreamVertexBytes(id);
}

namespace
{
// A list stops at its end marker or after kParticleStreamIdCount entries, so a list that uses
// every place needs no marker. Shorter lists must have one, or the entries after them would be
// taken as streams.
bool StreamListed(const uint8_t* streams, uint8_t id)
{
    for (int n = 0; n < kParticleStreamIdCount && streams[n] != kParticleStreamListEnd; ++n)
        if (streams[n] == id)
            return true;
    return false;
}

// The per-particle floats of one stream's record slot.
template<class Value>
void FillSlots(uint8_t* base, uint32_t stride, size_t count, int components, Value value)
{
    // Here base is the slot in the first record and stride the size of a whole record, so particle
    // i's slot lies i records further on. Records past count are left unwritten; the vertex
    // writers clamp their padding to the last real particle and so do not read them.
    for (size_t i = 0; i < count; ++i)
    {
        float* slot = reinterpret_cast<float*>(base + i * stride);
        for (int k = 0; k < components; ++k)
        {
            const float f = value(i, k);
            // The block is raw memory, so each float goes in as bytes.
            std::memcpy(slot + k, &f, sizeof f);
        }
    }
}
}  // namespace

// Gives the full size of a custom vertex and must agree with what EmitCustomQuadVertices advances
// per vertex. With normal and colour listed and an 8-byte record it is 12 + 8 + 12 + 4 = 36 bytes.
uint32_t ParticleCustomVertexStride(const uint8_t* streams, uint32_t customStreamStride)
{
    // Twelve bytes for the position are counted whether or not the list names it, because the
    // emitter writes a position for each vertex.
    uint32_t stride = 12 + customStreamStride;
    for (uint8_t id : {kParticleStreamNormal, kParticleStreamTangent, kParticleStreamColor})
        if (StreamListed(streams, id))
            stride += ParticleStreamVertexBytes(id);
    return stride;
}

// Builds one record per particle, with the listed streams packed in list order. Values that stay
// the same for a whole particle are written here. For the rest, slots tells the caller where the
// field sits in the first record, or stays null when the stream is not listed. The stride must be
// at least the sum of the streams' sizes, and the block must hold count records.
void FillCustomStreamBlock(const uint8_t* streams, uint8_t* block, uint32_t stride, int rotation3D, float sheetFrameCount, const float* sheetFrames,
                           const ParticleSystemParticles& ps, size_t count, ParticleStreamSlots& slots, bool texCoordsOutside)
{
    const uint32_t kParticleStreamRandomOffset = 1068538453u;
    // The caller reads null as not listed, so leftovers from an earlier call must not survive.
    for (uint8_t*& slot : slots.slot)
        slot = nullptr;
    // Falls back to the size at birth when no size is simulated over the lifetime.
    const ParticleFloatStream* sizes = ps.usesSize ? ps.size : ps.startSize;
    // Without complete streams for the second and third axis, the first axis serves for each size
    // component.
    const bool sized3D = ps.uses3DSize && sizes[1].size() >= count && sizes[2].size() >= count;
    // Streams the store does not hold give zeros.
    const bool spins = ps.usesAngularVelocity && ps.angularVelocity[2].size() >= count;
    // Bit 0 of rotation3D asks for rotation about three axes. A caller that sets it must also hold
    // Z rotations for count particles, since the three-component fill then reads axis 2 without
    // asking turns.
    const bool rotates3D = (rotation3D & 1) != 0 && ps.rotation[0].size() >= count && ps.rotation[1].size() >= count;
    const bool spins3D = rotates3D && spins && ps.angularVelocity[0].size() >= count && ps.angularVelocity[1].size() >= count;
    const bool turns = ps.rotation[2].size() >= count;
    uint32_t offset = 0;
    for (int n = 0; n < kParticleStreamIdCount && streams[n] != kParticleStreamListEnd; ++n)
    {
        const uint8_t id = streams[n];
        // An unknown id is reported and takes no room, so the streams after it move up by nothing
        // and the rest of the list is still filled.
        if (id >= kParticleStreamIdCount)
        {
            ErrorStringMsg("Unexpected Particle System vertex stream (%d)", int(id));
            continue;
        }
        uint8_t* base = block + offset;
        const int components = ParticleStreamComponents(id);
        // These streams are written in front of the record, so they take no room in it. The slot
        // is set to the block's start merely as a non-null sign that the stream is listed, and
        // offset stays where it is.
        if (id <= kParticleStreamColor)
        {
            slots.slot[id] = block;
            continue;
        }
        if (id <= kParticleStreamTexCoord3)
        {
            // As with the streams above, the pointer here is a mark of being listed and not a
            // place in the record.
            if (texCoordsOutside)
            {
                slots.slot[id] = block;
                continue;
            }
            // Written per vertex; the third and fourth stay zero here.
            slots.slot[id] = base;
            // The emitter overlays two sets of texture coordinates at most, so the others need a
            // defined value in the record.
            if (id >= kParticleStreamTexCoord2)
                FillSlots(base, stride, count, 2, [](size_t, int) { return 0.0f; });
            // Two floats per set, advanced here because this branch skips the common step at the
            // end of the loop.
            offset += 8;
            continue;
        }
        switch (id)
        {
            case kParticleStreamSheetBlend:
            case kParticleStreamSheetFrame:
                FillSlots(base, stride, count, 1, [&](size_t i, int) {
                    if (sheetFrames == nullptr)
                        return 0.0f;
                    const float x = sheetFrames[i] * sheetFrameCount;
                    // The frame stream keeps the whole value and the blend stream its fraction. A
                    // sheet position of 0.3 over 8 frames gives 2.4, so the frame reads 2.4 and
                    // the blend 0.4. Without a sheet both are zero.
                    return id == kParticleStreamSheetFrame ? x : x - std::trunc(x);
                });
                break;
            case kParticleStreamCenter:
            case kParticleStreamVertexIndex:
            case kParticleStreamVelocity:
            case kParticleStreamSpeed:
                // The place is noted and the value left open: centre, velocity and speed are known
                // once the quad has gone through the frame, and the vertex index differs per
                // vertex. EmitCustomQuadVertices fills them in, and the room is still counted at
                // the end of the loop.
                slots.slot[id] = base;
                break;
            case kParticleStreamSize1:
            case kParticleStreamSize2:
            case kParticleStreamSize3:
                // The component k selects the axis when sizes are separate; otherwise each
                // component repeats the first axis.
                FillSlots(base, stride, count, components, [&](size_t i, int k) { return sized3D ? sizes[k][i] : sizes[0][i]; });
                break;
            case kParticleStreamRotation1:
                FillSlots(base, stride, count, 1, [&](size_t i, int) { return turns ? ps.rotation[2][i] : 0.0f; });
                break;
            case kParticleStreamRotation3:
                // Axis 2 is available with plain Z rotation as well, while axes 0 and 1 need the
                // three-axis form and read zero without it.
                FillSlots(base, stride, count, 3, [&](size_t i, int k) { return (k == 2 && turns) || rotates3D ? ps.rotation[k][i] : 0.0f; });
                break;
            case kParticleStreamAngularVelocity1:
                FillSlots(base, stride, count, 1, [&](size_t i, int) { return spins ? ps.angularVelocity[2][i] : 0.0f; });
                break;
            case kParticleStreamAngularVelocity3:
                FillSlots(base, stride, count, 3,
                          [&](size_t i, int k) { return (k == 2 && spins) || spins3D ? ps.angularVelocity[k][i] : 0.0f; });
                break;
            case kParticleStreamNormalizedAge:
                // Ages run in percent, so 25 becomes 0.25.
                FillSlots(base, stride, count, 1, [&](size_t i, int) { return ps.agePercent[i] * 0.01f; });
                break;
            case kParticleStreamInverseStartLifetime:
                FillSlots(base, stride, count, 1, [&](size_t i, int) { return ps.invStartLifetime[i]; });
                break;
            default:
                // The remaining streams are told apart by ranges of ids: stable random, varying
                // random, two sets of custom data, then noise sums and noise impulses. The
                // comparisons depend on the ids keeping that order.
                if (id < kParticleStreamVaryingRandom1)
                    FillSlots(base, stride, count, components, [&](size_t i, int k) {
                        // Depends on the particle's seed and the component alone, so a particle
                        // keeps its values from frame to frame while its components differ from
                        // one another.
                        return ParticleRandom01(ps.randomSeed[i] + kParticleStreamRandomOffset + uint32_t(k), 0);
                    });
                else if (id < kParticleStreamCustomDataA1)
                    FillSlots(base, stride, count, components, [&](size_t i, int k) {
                        // Mixing in the age changes the values as the particle grows older: 12.5
                        // percent adds 1250000 to the seed. The conversion passes through a signed
                        // integer because a negative float converted straight to unsigned is
                        // undefined.
                        const uint32_t age = uint32_t(int32_t(ps.agePercent[i] * 100000.0f));
                        return ParticleRandom01(age + kParticleStreamRandomOffset + ps.randomSeed[i] + uint32_t(k), 0);
                    });
                else if (id < kParticleStreamNoiseSum1)
                {
                    const int set = id < kParticleStreamCustomDataB1 ? 0 : 1;
                    // Checks the first and the last component's streams, taking those between to
                    // be as long. A set that is switched off or too short gives zeros.
                    const bool present = ps.usesCustomData[set] && ps.customData[set][0].size() >= count && ps.customData[set][components - 1].size() >= count;
                    FillSlots(base, stride, count, components, [&](size_t i, int k) { return present ? ps.customData[set][k][i] : 0.0f; });
                }
                else
                {
                    const bool sum = id < kParticleStreamNoiseImpulse1;
                    const ParticleFloatStream* noise = sum ? ps.noiseSum : ps.noiseSample;
                    // The enable flag and the streams must come from the same kind of noise, so
                    // both are chosen by sum.
                    const bool present = (sum ? ps.usesNoiseSum : ps.usesNoiseSample) && noise[0].size() >= count && noise[components - 1].size() >= count;
                    FillSlots(base, stride, count, components, [&](size_t i, int k) { return present ? noise[k][i] : 0.0f; });
                }
                break;
        }
        // Must advance by the same size that was counted into the stride, or each later stream
        // would land in its neighbour's place.
        offset += ParticleStreamVertexBytes(id);
    }
}

// Decides from the particle's seed whether its texture is mirrored, so the choice stays the same
// each frame. Vertex j takes the texture coordinates of corner cornerOut[j]. The result has bit 0
// set for a horizontal and bit 1 for a vertical flip.
int QuadFlipCorners(uint32_t seed, float flipChanceX, float flipChanceY, uint8_t cornerOut[4])
{
    const uint32_t kFlipRandomOffsetX = 693089735u;
    const uint32_t kFlipRandomOffsetY = 13945730u;
    uint8_t corner[4] = {0, 1, 2, 3};
    int flipped = 0;
    // The comparison is strict, so a chance of zero does not flip when the random value is zero.
    // The two axes draw with different offsets and therefore independently of each other's
    // outcome.
    if (flipChanceX > ParticleRandom01(seed, kFlipRandomOffsetX))
    {
        std::swap(corner[0], corner[1]);
        std::swap(corner[2], corner[3]);
        flipped |= 1;
    }
    // Works on corners that may already be swapped. Both flips together turn 0 1 2 3 into 1 0 3 2
    // and then 2 3 0 1, which is half a turn.
    if (flipChanceY > ParticleRandom01(seed, kFlipRandomOffsetY))
    {
        std::swap(corner[0], corner[3]);
        std::swap(corner[1], corner[2]);
        flipped |= 2;
    }
    for (int j = 0; j < 4; ++j)
        cornerOut[j] = corner[j];
    return flipped;
}

namespace
{
// The frame's tile index, clamped into the sheet: compared as floats first,
// so a huge or NaN frame never overflows the integer conversion.
int32_t SheetFrameIndex(float frame, int32_t frames)
{
    if (frame >= float(frames - 1))
        return frames - 1;
    // A NaN fails both comparisons and ends at tile 0, as a negative frame does. A frame of 2.4
    // gives tile 2. The test for the last tile comes first, so the conversion sees values below
    // frames - 1.
    return frame > 0.0f ? int32_t(std::floor(frame)) : 0;
}

// Corners 0 to 3 of tile or sprite index; grid indices past the last tile
// continue below the sheet.
void SheetTileCorners(const ParticleBillboardParams& p, int32_t index, float corners[4][2])
{
    float uMin, vMin, uMax, vMax;
    if (p.sheetSprites != nullptr)
    {
        // Sprites are read straight from the table, so index must lie inside it. The callers clamp
        // it or wrap it beforehand.
        const UVModuleSpriteTile& tile = p.sheetSprites[index];
        uMin = tile.uvMin[0];
        vMin = tile.uvMin[1];
        uMax = tile.uvMax[0];
        vMax = tile.uvMax[1];
    }
    else
    {
        // Row 0 is the top row of the sheet.
        const int32_t tilesX = std::max(p.sheetTilesX, 1), tilesY = std::max(p.sheetTilesY, 1);
        // In a sheet of 4 by 2 tiles, index 5 is row 1, column 1. That gives u from 0.25 to 0.5
        // and v from 0 to 0.5, since v grows upwards while rows count downwards.
        const int32_t row = index / tilesX, column = index - tilesX * row;
        uMin = float(column) / float(tilesX);
        vMin = 1.0f - float(row + 1) / float(tilesY);
        uMax = uMin + 1.0f / float(tilesX);
        vMax = vMin + 1.0f / float(tilesY);
    }
    // Top left, top right, bottom right, bottom left: the same order as the quad's corners and as
    // kCornerUV, so either table can be indexed by the flipped corner numbers.
    const float table[4][2] = {{uMin, vMax}, {uMax, vMax}, {uMax, vMin}, {uMin, vMin}};
    std::memcpy(corners, table, sizeof(table));
}
}  // namespace

// Finds the coordinates of the tile that shows at this frame. The frame is the sheet position
// already multiplied by the frame count, and a count below one is taken as one tile.
void ComputeSheetUVs(const ParticleBillboardParams& p, float frame, float corners[4][2])
{
    const int32_t frames = std::max(p.sheetFrameCount, 1);
    SheetTileCorners(p, SheetFrameIndex(frame, frames), corners);
}

// Finds the tile after the current one, for blending between the two. It starts from the same
// clamped index, so both tiles stay in step at the ends of the animation.
void ComputeNextSheetUVs(const ParticleBillboardParams& p, float frame, float corners[4][2])
{
    const int32_t frames = std::max(p.sheetFrameCount, 1);
    int32_t next = SheetFrameIndex(frame, frames) + 1;
    // The sprite table has no entry past its last, so the sequence starts over. A grid goes on
    // instead: in a sheet of 4 by 2, the tile after 7 is 8, in row 2, with v from -0.5 to 0.
    if (p.sheetSprites != nullptr && next >= frames)
        next = 0;
    SheetTileCorners(p, next, corners);
}

namespace
{
// The 3 x 3 part of m inverted by cofactors after scaling its columns to
// unit mean length; a tiny mean gives zero, a near-singular one the full
// inverse.
void InvertFrame3x3(const Matrix4x4f& m, float out[3][3])
{
    float a[3][3];
    float meanSq = 0.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            a[r][c] = m.Get(r, c);
            meanSq += a[r][c] * a[r][c];
        }
    // The nine squares summed over three columns give the mean squared length of a column.
    meanSq /= 3.0f;
    // The negated test also catches NaN. Callers then receive a zero matrix, which turns their
    // vectors into zeros instead of spreading NaN or infinity.
    if (!(meanSq >= 1e-30f))
    {
        std::memset(out, 0, sizeof(float) * 9);
        return;
    }
    // Scaling first makes the determinant test below independent of the matrix's overall size. A
    // uniform scale of 0.001 has a determinant of 1e-9 but counts as 1 after scaling.
    const float scale = 1.0f / std::sqrt(meanSq);
    for (auto& row : a)
        for (float& v : row)
            v *= scale;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1], c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2], c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // Dividing by a tiny determinant would magnify rounding errors, so this case goes to the
    // general inverse of the unscaled matrix. If that fails as well, the result is zero.
    if (std::fabs(det) <= 1e-6f)
    {
        Matrix4x4f full;
        if (!InvertMatrix4x4Full(m, full))
        {
            std::memset(out, 0, sizeof(float) * 9);
            return;
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out[r][c] = full.Get(r, c);
        return;
    }
    // inverse(m) = scale x inverse(scaled m) = scale x adjugate / det.
    const float k = scale / det;
    // Cofactors go in transposed, so c01, taken from row 0 and column 1, lands in row 1 of column
    // 0. Swapping the indices would give the inverse's transpose.
    out[0][0] = c00 * k;
    out[1][0] = c01 * k;
    out[2][0] = c02 * k;
    out[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    out[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    out[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    out[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    out[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    out[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
}

// One writer for any lane set: the four-lane form runs in the jobs, the
// one-lane form is its scalar twin and must give the same bits.
template<class F>
struct Vec3L
{
    // Each member holds one coordinate for a whole group. With Float4, x carries the x values of
    // four particles, so arithmetic on vectors runs on four quads at once.
    F x, y, z;
};

template<class F>
F SplatL(float f)
{
    // The null pointer carries just the type F, letting overloading choose the matching Splat.
    return Splat(static_cast<F*>(nullptr), f);
}
template<class F>
Vec3L<F> Splat3(const Vector3f& v)
{
    return {SplatL<F>(v.x), SplatL<F>(v.y), SplatL<F>(v.z)};
}
template<class F>
Vec3L<F> operator+(const Vec3L<F>& a, const Vec3L<F>& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template<class F>
Vec3L<F> operator-(const Vec3L<F>& a, const Vec3L<F>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template<class F>
Vec3L<F> operator*(const Vec3L<F>& a, F s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// Unit vectors by the refined reciprocal square root; lanes whose squared
// length is at most 1e-30 take the fallback.
template<class F>
__attribute__((always_inline)) inline Vec3L<F> NormalizedL(const Vec3L<F>& v, const Vector3f& fallback)
{
    const F sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // Comparisons give a mask per lane that Select reads later, so a group can mix usable and
    // collapsed vectors without a branch for each.
    const F valid = CmpGt(sq, SplatL<F>(1e-30f));
    // Every lane long enough: the selects would keep every value.
    if (AllSet(valid))
    {
        const F unit = ReciprocalSqrt(sq);
        return {v.x * unit, v.y * unit, v.z * unit};
    }
    // Short lanes get a length of one before the root, which keeps an infinity or NaN from being
    // computed there. Their result is then replaced by the fallback.
    const F inv = ReciprocalSqrt(Select(valid, sq, SplatL<F>(1.0f)));
    return {Select(valid, v.x * inv, SplatL<F>(fallback.x)), Select(valid, v.y * inv, SplatL<F>(fallback.y)),
            Select(valid, v.z * inv, SplatL<F>(fallback.z))};
}

template<class F>
F Dot3(const Vec3L<F>& a, const Vec3L<F>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The hardware estimate alone, without refinement.
inline Float4 ReciprocalSqrtEstimate(Float4 d) { return {_mm_rsqrt_ps(d.v)}; }
// The estimate is good to about 1.5 * 2^-12 relative error. StretchedCorners uses it for the
// length of the motion; the other normalisations here take the refined form.
inline Float1 ReciprocalSqrtEstimate(Float1 d) { return {_mm_rsqrt_ss(d.v)}; }

template<class F>
Vec3L<F> CrossL(const Vec3L<F>& a, const Vec3L<F>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The interleaved vertices of N quads from lane-wise corners and normals:
// quad q's vertex j at out[4q + j].  Only data moves here, so both forms
// give the same bytes.
__attribute__((always_inline)) inline void EmitQuadVertices(ParticleBillboardVertex* out, const Vec3L<Float1> (&corner)[4], const Vec3L<Float1> (&normal)[4], const uint32_t (&colorBits)[1],
                      const float (&u)[4][1], const float (&v)[4][1])
{
    for (int j = 0; j < 4; ++j)
    {
        float px, py, pz, nx, ny, nz;
        Store(&px, corner[j].x);
        Store(&py, corner[j].y);
        Store(&pz, corner[j].z);
        Store(&nx, normal[j].x);
        Store(&ny, normal[j].y);
        Store(&nz, normal[j].z);
        ParticleBillboardVertex& vertex = out[j];
        vertex.position = Vector3f(px, py, pz);
        vertex.normal = Vector3f(nx, ny, nz);
        // The colour travels as 32 raw bits, which keeps its channels in their stored order.
        std::memcpy(static_cast<void*>(&vertex.color), &colorBits[0], sizeof(uint32_t));
        vertex.uv[0] = u[j][0];
        vertex.uv[1] = v[j][0];
    }
}

// Four quads: two 4 x 4 transposes a corner give each vertex its first
// eight floats (position, normal x, then normal y and z, colour, u), the
// ninth (v) stored alone.
__attribute__((always_inline)) inline void EmitQuadVertices(ParticleBillboardVertex* out, const Vec3L<Float4> (&corner)[4], const Vec3L<Float4> (&normal)[4], const uint32_t (&colorBits)[4],
                      const float (&u)[4][4], const float (&v)[4][4])
{
    // Two sixteen-byte stores cover bytes 0 to 31 of a vertex and the last v goes to byte 32.
    // Moving a member of the struct would break that, and this check stops the build when it
    // happens.
    static_assert(offsetof(ParticleBillboardVertex, normal) == 12 && offsetof(ParticleBillboardVertex, color) == 24 &&
                      offsetof(ParticleBillboardVertex, uv) == 28,
                  "the transposes write position, normal, colour and uv in order");
    char* base = reinterpret_cast<char*>(out);
    const __m128 color = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colorBits)));
    for (int j = 0; j < 4; ++j)
    {
        __m128 a0 = corner[j].x.v, a1 = corner[j].y.v, a2 = corner[j].z.v, a3 = normal[j].x.v;
        // Colour bits sit in a float register here but are just moved. Arithmetic on them could
        // change a pattern that happens to look like a NaN.
        __m128 b0 = normal[j].y.v, b1 = normal[j].z.v, b2 = color, b3 = _mm_loadu_ps(u[j]);
        // Before the transpose a0 holds x for four quads; afterwards it holds x, y, z and the
        // normal's x for quad 0, a1 the same for quad 1, and so on.
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        const __m128 first[4] = {a0, a1, a2, a3}, second[4] = {b0, b1, b2, b3};
        for (int q = 0; q < 4; ++q)
        {
            // The loop runs corner by corner, so vertices are written out of sequence: corner 1 of
            // quad 2 goes to vertex 9.
            char* vertex = base + size_t(q * 4 + j) * sizeof(ParticleBillboardVertex);
            _mm_storeu_ps(reinterpret_cast<float*>(vertex), first[q]);
            _mm_storeu_ps(reinterpret_cast<float*>(vertex + 16), second[q]);
            std::memcpy(vertex + 32, &v[j][q], sizeof(float));
        }
    }
}

// The custom layout of one job: which per-vertex streams are listed, the
// block of per-particle records, where in a record the per-vertex slots
// sit (-1: not listed) and the 3 x 3 frame velocities go through.
struct CustomVertexLayout
{
    // Pointers into the first record of the block. They become stale if the block moves, so the
    // layout must not outlive the storage it was filled from.
    ParticleStreamSlots slots;
    uint8_t* block;
    // Size of one record in bytes. It may be zero, when the list names nothing beyond the streams
    // written in front of the record.
    uint32_t stride;
    bool normal, tangent, color;
    int32_t texCoord0, texCoord1, vertexIndex;
    float frame[3][3];
};

int32_t RecordOffset(const CustomVertexLayout& c, int id)
{
    // The distance from the block's start is the offset inside any record, as the first record
    // begins there. It has meaning for streams that own room in the record; those merely marked as
    // listed would give 0.
    return c.slots.slot[id] != nullptr ? int32_t(c.slots.slot[id] - c.block) : -1;
}

void PutFloats(uint8_t*& at, const float* values, int n)
{
    // Moves the write position on by what was written, so the order of calls decides the vertex
    // layout.
    std::memcpy(at, values, sizeof(float) * size_t(n));
    at += sizeof(float) * size_t(n);
}

// One quad's slot in the record of its particle, when listed.
void PutSlot(uint8_t* slot, uint32_t index, uint32_t stride, const float* values, int n)
{
    // Writes into the record of particle index, counted from the slot's place in the first record.
    if (slot != nullptr)
        std::memcpy(slot + size_t(index) * stride, values, sizeof(float) * size_t(n));
}

// A record into a vertex: sixteen bytes at a time, then words.
void CopyRecord(uint8_t* to, const uint8_t* from, uint32_t bytes)
{
    // The length must be a multiple of four. A record of 28 bytes is copied as one block of
    // sixteen and three words, so nothing is written beyond its end, where the next vertex or the
    // end of the buffer may lie.
    uint32_t k = 0;
    for (; k + 16 <= bytes; k += 16)
        _mm_storeu_ps(reinterpret_cast<float*>(to + k), _mm_loadu_ps(reinterpret_cast<const float*>(from + k)));
    for (; k < bytes; k += 4)
        std::memcpy(to + k, from + k, 4);
}

// The values of N quads, lane by lane, as both lane forms store them.
template<int N>
struct QuadLanesOut
{
    // Indexed by corner, axis and lane. The tangent is one per quad, and its sign travels
    // separately as the fourth component.
    float corner[4][3][N];
    float normal[4][3][N];
    float center[3][N];
    float velocity[3][N];
    float tangent[3][N];
};

// The custom layout: per quad its record's centre, velocity and speed, then
// per vertex position, normal, tangent, colour and the record with its
// texture coordinates and vertex index.  Only data moves here.
template<int N>
void EmitCustomQuadVertices(uint8_t*& out, CustomVertexLayout& c, const uint32_t (&index)[N], const QuadLanesOut<N>& q, const float (&sign)[N],
                            const uint32_t (&colorBits)[N], const float (&u0)[4][N], const float (&v0)[4][N], const float (&u1)[4][N],
                            const float (&v1)[4][N])
{
    // Turns lane-wise results into interleaved vertices. The per-quad fields go into the
    // particle's record first, because each of the four vertices then copies that record whole.
    uint8_t* const* slot = c.slots.slot;
    for (int k = 0; k < N; ++k)
    {
        // Records are found by particle and not by drawing position. Padding quads carry the last
        // particle's index again and write the same values into its record once more.
        const uint32_t i = index[k];
        const float center[3] = {q.center[0][k], q.center[1][k], q.center[2][k]};
        PutSlot(slot[kParticleStreamCenter], i, c.stride, center, 3);
        if (slot[kParticleStreamVelocity] != nullptr || slot[kParticleStreamSpeed] != nullptr)
        {
            float w[3];
            // Velocities are directions, so they take the 3 x 3 part of the frame without its
            // translation. Speed is measured afterwards and therefore includes any scale in the
            // frame.
            for (int r = 0; r < 3; ++r)
                w[r] = c.frame[r][0] * q.velocity[0][k] + c.frame[r][1] * q.velocity[1][k] + c.frame[r][2] * q.velocity[2][k];
            const float speed = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            PutSlot(slot[kParticleStreamVelocity], i, c.stride, w, 3);
            PutSlot(slot[kParticleStreamSpeed], i, c.stride, &speed, 1);
        }
        const uint8_t* record = c.block + size_t(i) * c.stride;
        for (int j = 0; j < 4; ++j)
        {
            const float position[3] = {q.corner[j][0][k], q.corner[j][1][k], q.corner[j][2][k]};
            PutFloats(out, position, 3);
            // Normal, tangent and colour follow the position in this fixed order, whatever order
            // the stream list has. ParticleCustomVertexStride counts the same parts.
            if (c.normal)
            {
                const float normal[3] = {q.normal[j][0][k], q.normal[j][1][k], q.normal[j][2][k]};
                PutFloats(out, normal, 3);
            }
            if (c.tangent)
            {
                const float tangent[4] = {q.tangent[0][k], q.tangent[1][k], q.tangent[2][k], sign[k]};
                PutFloats(out, tangent, 4);
            }
            if (c.color)
            {
                std::memcpy(out, &colorBits[k], 4);
                out += 4;
            }
            // With an empty record the vertex ends after the fixed part, and there is nothing to
            // copy or overlay.
            if (c.stride == 0)
                continue;
            // The record, then the slots that differ per vertex over it.
            CopyRecord(out, record, c.stride);
            // The corner number is stored as a float because the record's streams are made of
            // floats.
            const float uv0[2] = {u0[j][k], v0[j][k]}, uv1[2] = {u1[j][k], v1[j][k]}, vertexIndex = float(j);
            if (c.texCoord0 >= 0)
                std::memcpy(out + c.texCoord0, uv0, sizeof uv0);
            if (c.texCoord1 >= 0)
                std::memcpy(out + c.texCoord1, uv1, sizeof uv1);
            if (c.vertexIndex >= 0)
                std::memcpy(out + c.vertexIndex, &vertexIndex, sizeof vertexIndex);
            // Advances by the whole record even when none of the overlaid streams is listed.
            out += c.stride;
        }
    }
}

// The per-particle records of a job: on the stack while small.
struct ScopedRecordBlock
{
    // Small jobs use this array and avoid an allocation; it is aligned so that records can start
    // on a sixteen-byte boundary.
    alignas(16) uint8_t local[2000];
    uint8_t* data = nullptr;
    bool heap = false;
    explicit ScopedRecordBlock(size_t bytes)
    {
        // The heap takes over at 1985 bytes. With records of 40 bytes, 48 particles need 1920
        // bytes and stay on the stack, while 52 need 2080 and do not.
        heap = bytes + 15 >= sizeof(local);
        data = heap ? static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempAlloc, bytes)) : local;
    }
    ~ScopedRecordBlock()
    {
        // The local array must not be passed to the allocator, so the flag remembers where data
        // came from.
        if (heap)
            ZERUZ_FREE(kMemTempAlloc, data);
    }
    // A copy would point into another object's array or free the same memory twice.
    ScopedRecordBlock(const ScopedRecordBlock&) = delete;
    ScopedRecordBlock& operator=(const ScopedRecordBlock&) = delete;
};

// Corners run top left, top right, bottom right, bottom left, with v = 1 at the top. The sheet
// tables and the index pattern follow the same order.
constexpr float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// The plain texture corners of N quads, [corner][lane].
template<int N>
struct PlainQuadUV
{
    // Laid out by corner and then lane, so that one corner's values for a group load as a single
    // register.
    float u[4][N] = {}, v[4][N] = {};
    constexpr PlainQuadUV()
    {
        for (int j = 0; j < 4; ++j)
            for (int q = 0; q < N; ++q)
            {
                u[j][q] = kCornerUV[j][0];
                v[j][q] = kCornerUV[j][1];
            }
    }
};
// One table per lane count, computed at compile time, which leaves the plain writers no texture
// work per quad.
template<int N>
constexpr PlainQuadUV<N> kPlainQuadUV{};

// What the normals of square quads on fixed axes read: the axes'
// products, the bend and its cross product.
template<class F>
struct SquareNormalFrame
{
    // The scalar products are taken once per job because the axes do not change between quads.
    // Each quad then needs just its own d1 and d2.
    F aa, bb, twiceAB, bend, flatShare;
    Vec3L<F> axb;
    bool equalAxes;
};

template<class F>
SquareNormalFrame<F> MakeSquareNormalFrame(const ParticleBillboardParams& p)
{
    SquareNormalFrame<F> f;
    f.aa = SplatL<F>(Dot(p.axisRight, p.axisRight));
    f.bb = SplatL<F>(Dot(p.axisUp, p.axisUp));
    f.twiceAB = SplatL<F>(2.0f * Dot(p.axisRight, p.axisUp));
    f.bend = SplatL<F>(p.normalBend);
    // Bend and flat share add up to one: a bend of 0 leaves the quad's facing as the normal, and a
    // bend of 1 points each normal from the centre to its corner.
    f.flatShare = SplatL<F>(1.0f - p.normalBend);
    f.axb = Splat3<F>(Cross(p.axisRight, p.axisUp));
    // Axes of equal length at right angles (the camera's, the world's):
    // both corner offsets have the same squared length, bit for bit, since
    // d1² a·a + d2² b·b and d2² a·a + d1² b·b then add the same products
    // and the cross term is a zero.
    f.equalAxes = Dot(p.axisRight, p.axisRight) == Dot(p.axisUp, p.axisUp) && 2.0f * Dot(p.axisRight, p.axisUp) == 0.0f;
    return f;
}

// Fixed axes: lengths and the facing from the job's products of a and b,
// as x x y = -(d1² + d2²) a x b, for the corner offsets xs = a d1 + b d2
// and ys = a d2 - b d1.
template<class F>
__attribute__((always_inline)) inline void SquareFixedNormals(const SquareNormalFrame<F>& f, const Vec3L<F>& xs, const Vec3L<F>& ys, F d1, F d2,
                                                              Vec3L<F> (&normalV)[4])
{
    typedef Vec3L<F> V;
    const F zero = SplatL<F>(0.0f), bend = f.bend;
    const F d11 = d1 * d1, d22 = d2 * d2, d12 = d1 * d2;
    // From |a d1 + b d2|² = d1² a·a + d2² b·b + 2 d1 d2 a·b. The other offset has the same term
    // with its sign turned, which is why it is subtracted there.
    const F cross = d12 * f.twiceAB;
    const F sqx = d11 * f.aa + d22 * f.bb + cross, sqy = f.equalAxes ? sqx : d22 * f.aa + d11 * f.bb - cross;
    const F limit = SplatL<F>(1e-30f), one = SplatL<F>(1.0f);
    const F validX = CmpGt(sqx, limit), validY = f.equalAxes ? validX : CmpGt(sqy, limit);
    const bool allValid = AllSet(MaskAnd(validX, validY));
    // When each lane is valid, the roots take the lengths as they are. Otherwise collapsed lanes
    // are given a length of one so that no root of zero is taken.
    const F ix = ReciprocalSqrt(allValid ? sqx : Select(validX, sqx, one));
    const F iy = f.equalAxes ? ix : ReciprocalSqrt(allValid ? sqy : Select(validY, sqy, one));
    V bx = xs * (ix * bend), by = ys * (iy * bend);
    // This is the normalised cross product of xs and ys without computing a cross product per
    // quad: both inverse lengths times -(d1² + d2²) times a x b, reduced to the flat share.
    V flat = f.axb * (zero - ix * iy * (d11 + d22) * f.flatShare);
    if (!allValid)
    {
        // Collapsed lanes take the fallback axes.
        const V xn = {Select(validX, xs.x * ix, one), Select(validX, xs.y * ix, zero), Select(validX, xs.z * ix, zero)};
        const V yn = {Select(validY, ys.x * iy, zero), Select(validY, ys.y * iy, one), Select(validY, ys.z * iy, zero)};
        const F both = MaskAnd(validX, validY);
        // Lanes with a collapsed side get their facing from the fallback axes: (1, 0, 0) x (0, 1,
        // 0) = (0, 0, 1). A particle of zero size thus ends with finite normals instead of
        // infinities or NaN.
        const V general = CrossL(xn, yn) * f.flatShare;
        flat = {Select(both, flat.x, general.x), Select(both, flat.y, general.y), Select(both, flat.z, general.z)};
        bx = {Select(validX, bx.x, bend), Select(validX, bx.y, zero), Select(validX, bx.z, zero)};
        by = {Select(validY, by.x, zero), Select(validY, by.y, bend), Select(validY, by.z, zero)};
    }
    // Corners 2 and 3 lie opposite corners 0 and 1, so their bend is the same vector with its sign
    // turned.
    normalV[0] = bx + flat;
    normalV[1] = by + flat;
    normalV[2] = flat - bx;
    normalV[3] = flat - by;
}

// The streams every quad reads, for the group from `start`: entries past
// the count repeat the last particle; whole groups in store order load
// straight from the streams.
template<class L>
__attribute__((always_inline)) inline void GatherQuadGroup(const ParticleSystemParticles& ps, const ParticleFloatStream& sizeX, const ParticleFloatStream& sizeY,
                                                           bool hasRotation, const uint32_t* order, size_t start, size_t count, uint32_t (&index)[L::kCount],
                                                           typename L::F& px, typename L::F& py, typename L::F& pz, typename L::F& sx, typename L::F& sy,
                                                           typename L::F& age, typename L::F& angle)
{
    constexpr int N = L::kCount;
    // A group can be loaded directly when particles are neither reordered nor running out. All the
    // streams read below must hold count entries, apart from the rotation, which hasRotation
    // guards.
    if (order == nullptr && start + N <= count)
    {
        for (int k = 0; k < N; ++k)
            index[k] = uint32_t(start + size_t(k));
        px = L::Load(&ps.position[0][start]);
        py = L::Load(&ps.position[1][start]);
        pz = L::Load(&ps.position[2][start]);
        sx = L::Load(&sizeX[start]);
        sy = L::Load(&sizeY[start]);
        age = L::Load(&ps.agePercent[start]);
        angle = hasRotation ? L::Load(&ps.rotation[2][start]) : L::Set(0.0f);
        return;
    }
    float gx[N], gy[N], gz[N], gsx[N], gsy[N], gage[N], gangle[N];
    for (int k = 0; k < N; ++k)
    {
        // With 5 particles the second group starts at 4 and its four lanes all read slot 4. This
        // needs a count of at least one, since count - 1 would wrap at zero; the callers' loops do
        // not run then.
        const size_t slot = std::min(start + size_t(k), count - 1);
        // The drawing order is applied here. From this point on lanes are identified by index,
        // which names the particle in the store.
        const uint32_t i = order != nullptr ? order[slot] : uint32_t(slot);
        index[k] = i;
        gx[k] = ps.position[0][i];
        gy[k] = ps.position[1][i];
        gz[k] = ps.position[2][i];
        gsx[k] = sizeX[i];
        gsy[k] = sizeY[i];
        gage[k] = ps.agePercent[i];
        // A store without rotations reads as an angle of zero, so the writers need no separate
        // path.
        gangle[k] = hasRotation ? ps.rotation[2][i] : 0.0f;
    }
    px = L::Load(gx);
    py = L::Load(gy);
    pz = L::Load(gz);
    sx = L::Load(gsx);
    sy = L::Load(gsy);
    age = L::Load(gage);
    angle = L::Load(gangle);
}

// Colours per quad; a whole group in store order copies its four.
template<int N>
__attribute__((always_inline)) inline void GatherQuadColors(const ColorRGBA32* colors, const uint32_t (&index)[N], bool whole, size_t start,
                                                            uint32_t (&colorBits)[N])
{
    // Colours are stored by particle, like the other streams, so a reordered group has to fetch
    // each one by its index.
    if (whole)
        std::memcpy(colorBits, static_cast<const void*>(colors + start), sizeof(colorBits));
    else
        for (int q = 0; q < N; ++q)
            std::memcpy(&colorBits[q], static_cast<const void*>(&colors[index[q]]), sizeof(uint32_t));
}

bool IsIdentityFrame(const Matrix4x4f& m)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // Compares bytes, so a negative zero in the matrix counts as different. That merely costs the
    // full transform, which gives the right positions as well.
    return std::memcmp(&m, &identity, sizeof(identity)) == 0;
}

// No size limit at all: both lower bounds and the perspective upper one
// zero, the orthographic upper one negative.
bool HasNoSizeLimits(const ParticleBillboardParams& p)
{
    return p.sizeLimitPerspective[0] == 0.0f && p.sizeLimitOrthographic[0] == 0.0f && p.sizeLimitPerspective[1] == 0.0f && p.sizeLimitOrthographic[1] < 0.0f;
}

// Normals bent from the quad's facing (x cross y) towards its corners.
template<class F>
__attribute__((always_inline)) inline void BentQuadNormals(const Vec3L<F>& x, const Vec3L<F>& y, F bend, F flatShare, Vec3L<F> (&normalV)[4])
{
    typedef Vec3L<F> V;
    // A collapsed side falls back to X or Y, so a quad without size still has the facing (0, 0,
    // 1).
    const V xn = NormalizedL(x, Vector3f(1, 0, 0));
    const V yn = NormalizedL(y, Vector3f(0, 1, 0));
    const V flat = CrossL(xn, yn) * flatShare;
    // The sums are not normalised again. With a bend of 0.25 and sides at right angles, a normal
    // is sqrt(0.0625 + 0.5625), about 0.79 long.
    normalV[0] = xn * bend + flat;
    normalV[1] = yn * bend + flat;
    normalV[2] = flat - xn * bend;
    normalV[3] = flat - yn * bend;
}

// What stretched quads share per job: the camera's axes and their inverse,
// the particle-to-camera rows velocities go through, the camera's own
// motion and the renderer's stretch settings.
template<class F>
struct StretchFrame
{
    // The motion rows take a velocity from particle space to camera space in one step, while the
    // toCamera rows take a world position there once the camera's position is subtracted.
    Vec3L<F> toCamera[3], motion[3], cameraMotion, camPos, camRight, camUp, camDepth, scaledRight, scaledUp;
    F velocityScale, lengthFactor, pivotX2, pivotY2;
};

template<class F>
StretchFrame<F> MakeStretchFrame(const ParticleBillboardParams& p, bool square)
{
    StretchFrame<F> f;
    const Matrix4x4f& m = p.particleToWorld;
    const Matrix4x4f& view = p.cameraMatrix;
    const Matrix4x4f& eye = p.cameraToWorld;
    f.camPos = Splat3<F>(p.cameraPosition);
    f.camRight = Splat3<F>(Vector3f(eye.Get(0, 0), eye.Get(1, 0), eye.Get(2, 0)));
    f.camUp = Splat3<F>(Vector3f(eye.Get(0, 1), eye.Get(1, 1), eye.Get(2, 1)));
    f.camDepth = Splat3<F>(Vector3f(eye.Get(0, 2), eye.Get(1, 2), eye.Get(2, 2)));
    const Vec3L<F> scale = Splat3<F>(p.scale);
    // The scaled axes are used for the quad's width alone. Head and tail positions go back to the
    // world on the unscaled ones, because they are already at their final place.
    f.scaledRight = {f.camRight.x * scale.x, f.camRight.y * scale.y, f.camRight.z * scale.z};
    f.scaledUp = {f.camUp.x * scale.x, f.camUp.y * scale.y, f.camUp.z * scale.z};
    float inv[3][3];
    InvertFrame3x3(eye, inv);
    for (int r = 0; r < 3; ++r)
    {
        f.toCamera[r] = Splat3<F>(Vector3f(inv[r][0], inv[r][1], inv[r][2]));
        float row[3];
        // Rows of camera matrix times particle frame, 3 x 3 only, since velocities are not
        // translated.
        for (int col = 0; col < 3; ++col)
            row[col] = view.Get(r, 0) * m.Get(0, col) + view.Get(r, 1) * m.Get(1, col) + view.Get(r, 2) * m.Get(2, col);
        f.motion[r] = Splat3<F>(Vector3f(row[0], row[1], row[2]));
    }
    const Vector3f v = p.cameraVelocity;
    // Subtracting the camera's motion makes the streaks follow how particles move relative to the
    // viewer. With a camera velocity scale of zero the term vanishes.
    const float cms = p.cameraVelocityScale * p.scale.x;
    f.cameraMotion = Splat3<F>(Vector3f((view.Get(0, 0) * v.x + view.Get(0, 1) * v.y + view.Get(0, 2) * v.z) * cms,
                                        (view.Get(1, 0) * v.x + view.Get(1, 1) * v.y + view.Get(1, 2) * v.z) * cms,
                                        (view.Get(2, 0) * v.x + view.Get(2, 1) * v.y + view.Get(2, 2) * v.z) * cms));
    f.velocityScale = SplatL<F>(p.velocityScale);
    f.lengthFactor = SplatL<F>(p.lengthScale * p.scale.x);
    // For square quads the pivot is zero by the choice of this form, so the same corner code
    // serves both.
    f.pivotX2 = SplatL<F>(square ? 0.0f : 2.0f * p.pivot.x * p.scale.x);
    f.pivotY2 = SplatL<F>(square ? 0.0f : 2.0f * p.pivot.y * p.scale.y);
    return f;
}

// A stretched quad's corners from its centre c, velocity, length size sy
// and half width hx: in camera space along the motion relative to the
// camera, the head pulled forward by the pivot; xq across, yq along.
template<class F>
__attribute__((always_inline)) inline void StretchedCorners(const StretchFrame<F>& f, const Vec3L<F>& c, const Vec3L<F>& vel, F sy, F hx,
                                                            Vec3L<F> (&cornerV)[4], Vec3L<F>& xq, Vec3L<F>& yq)
{
    typedef Vec3L<F> V;
    const F zero = SplatL<F>(0.0f);
    // From here on the work is in camera space, where the width can be found by looking at x and y
    // alone.
    const V vc = V{Dot3(f.motion[0], vel), Dot3(f.motion[1], vel), Dot3(f.motion[2], vel)} - f.cameraMotion;
    const F sq = vc.x * vc.x + vc.y * vc.y + vc.z * vc.z;
    // A particle at rest relative to the camera gets an inverse length of zero. Its length and
    // pivot terms then drop out instead of dividing by zero, and the quad collapses.
    const F invLen = Select(CmpGt(sq, SplatL<F>(1e-30f)), ReciprocalSqrtEstimate(sq) * SplatL<F>(1.0019569f), zero);
    const V rel = c - f.camPos;
    V head = V{Dot3(f.toCamera[0], rel), Dot3(f.toCamera[1], rel), Dot3(f.toCamera[2], rel)} + vc * (sy * f.pivotY2 * invLen);
    // Because k multiplies the velocity itself, the streak is speed * velocityScale + lengthFactor
    // * sy long. At speed 4, velocity scale 0.5, length factor 2 and sy 1, k is 0.5 + 2 / 4 = 1
    // and the streak is 4 units, up to the error of the estimate.
    const F k = f.velocityScale + f.lengthFactor * sy * invLen;
    V tail = head - vc * k;
    // Across the motion as seen from the camera.
    const F nx = k * (head.y * vc.z - head.z * vc.y), ny = k * (head.z * vc.x - head.x * vc.z);
    // The vector is the cross product of the head's position and the motion, at right angles to
    // the line of sight and the streak, with its depth part dropped. Motion straight at the camera
    // makes it zero, and the quad then has no width.
    const F nsq = nx * nx + ny * ny;
    const F nValid = CmpGt(nsq, SplatL<F>(1e-30f));
    const F nInv = ReciprocalSqrt(Select(nValid, nsq, SplatL<F>(1.0f)));
    const F wx = hx * Select(nValid, nx * nInv, zero), wy = hx * Select(nValid, ny * nInv, zero);
    // The sideways pivot moves head and tail by the same amount, which keeps the streak's
    // direction and length.
    head.x = head.x + f.pivotX2 * wx;
    head.y = head.y + f.pivotX2 * wy;
    tail.x = tail.x + f.pivotX2 * wx;
    tail.y = tail.y + f.pivotX2 * wy;
    const V hw = f.camPos + f.camRight * head.x + f.camUp * head.y + f.camDepth * head.z;
    const V tw = f.camPos + f.camRight * tail.x + f.camUp * tail.y + f.camDepth * tail.z;
    const V ww = f.scaledRight * wx + f.scaledUp * wy;
    // Corners 0 and 3 are at the head, 1 and 2 at the tail, so the texture's u direction runs
    // along the motion.
    cornerV[0] = hw + ww;
    cornerV[1] = tw + ww;
    cornerV[2] = tw - ww;
    cornerV[3] = hw - ww;
    // These two directions are what the caller bends the normals from: half the width, and the way
    // from head to tail.
    xq = ww;
    yq = tw - hw;
}

// kCustom: the custom-stream layout; kPlain: the fixed layout with neither
// flips nor a texture sheet, whose texture corners are constant; kSquare:
// quads centred on their particles with equal sides (no pivot, no separate
// sizes, no sprites), which skip the pivot arithmetic.
template<class L, bool kCustom, bool kPlain, bool kSquare>
void WriteBillboardQuadsLanes(uint8_t* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors,
                              const uint32_t* order, size_t count)
{
    // The writer that covers each mode and layout. The specialised writers further down repeat its
    // operations for two common cases, so a change to the arithmetic here has to be made there as
    // well.
    typedef typename L::F F;
    typedef Vec3L<F> V;
    constexpr int N = L::kCount;
    if (count == 0)
        return;
    // Rounded to four for any lane count, so the one-lane form writes the same number of quads as
    // the four-lane form.
    const size_t padded = (count + 3) / 4 * 4;
    // Per job: the frame, the limits and the bend, broadcast once.
    const Matrix4x4f& m = p.particleToWorld;
    const F m00 = L::Set(m.Get(0, 0)), m01 = L::Set(m.Get(0, 1)), m02 = L::Set(m.Get(0, 2)), m03 = L::Set(m.Get(0, 3));
    const F m10 = L::Set(m.Get(1, 0)), m11 = L::Set(m.Get(1, 1)), m12 = L::Set(m.Get(1, 2)), m13 = L::Set(m.Get(1, 3));
    const F m20 = L::Set(m.Get(2, 0)), m21 = L::Set(m.Get(2, 1)), m22 = L::Set(m.Get(2, 2)), m23 = L::Set(m.Get(2, 3));
    const V axisA = Splat3<F>(p.axisRight), axisB = Splat3<F>(p.axisUp), axisF = Splat3<F>(p.axisForward), depthRow = Splat3<F>(p.viewDepthRow);
    const F depthOffset = L::Set(p.viewDepthOffset), loPer = L::Set(p.sizeLimitPerspective[0]), hiPer = L::Set(p.sizeLimitPerspective[1]);
    const F loOrtho = L::Set(p.sizeLimitOrthographic[0]), hiOrtho = L::Set(p.sizeLimitOrthographic[1]);
    const F pivotX = L::Set(p.pivot.x), pivotY = L::Set(p.pivot.y), pivotZ = L::Set(p.pivot.z), roll = L::Set(p.roll);
    const F zero = L::Set(0.0f), half = L::Set(0.5f), bend = L::Set(p.normalBend), flatShare = L::Set(1.0f - p.normalBend);
    const bool noLimits = HasNoSizeLimits(p);
    const F infinity = L::Set(std::numeric_limits<float>::infinity()), notANumber = L::Set(-std::numeric_limits<float>::quiet_NaN());
    // Optional streams are judged by length: one shorter than count is treated as absent and not
    // read.
    const bool hasRotation = ps.rotation[2].size() >= count;
    const bool flips = p.flip[0] > 0.0f || p.flip[1] > 0.0f;
    const bool byVelocity = p.axesMode == kParticleQuadAxesVelocity;
    const bool hasVelocity = ps.velocity[0].size() >= count && ps.velocity[1].size() >= count && ps.velocity[2].size() >= count;
    const bool hasAnimated = ps.animatedVelocity[0].size() >= count && ps.animatedVelocity[1].size() >= count && ps.animatedVelocity[2].size() >= count;
    const bool hasSpeedModifier = ps.usesSpeedModifier && ps.speedModifier.size() >= count;
    const bool rotate3D = ps.uses3DRotation && hasRotation && ps.rotation[0].size() >= count && ps.rotation[1].size() >= count;
    const V camPos = Splat3<F>(p.cameraPosition), camUp = Splat3<F>(p.cameraUp);
    const F scaleX = L::Set(p.axisScale.x), scaleY = L::Set(p.axisScale.y), scaleZ = L::Set(p.axisScale.z);
    const V mc0 = {m00, m10, m20}, mc1 = {m01, m11, m21}, mc2 = {m02, m12, m22};
    const ParticleFloatStream& sizeX = ps.usesSize ? ps.size[0] : ps.startSize[0];
    // For square quads this is the same stream as sizeX, so both extents come out equal.
    const ParticleFloatStream& sizeY = ps.uses3DSize && !kSquare ? (ps.usesSize ? ps.size[1] : ps.startSize[1]) : sizeX;
    const V zero3 = Splat3<F>(Vector3f(0, 0, 0));
    const SquareNormalFrame<F> squareNormals = MakeSquareNormalFrame<F>(p);
    const bool identityFrame = IsIdentityFrame(m);
    const bool sprites = p.sheetPositions != nullptr && p.sheetSprites != nullptr;
    const bool sheetUV0 = p.sheetPositions != nullptr && (p.sheetUVChannelMask & 1) != 0;
    // The second set of coordinates needs a custom layout, as the fixed vertex has room for one
    // set.
    const bool sheetUV1 = p.sheetPositions != nullptr && (p.sheetUVChannelMask & 2) != 0 && p.customStreams != nullptr;
    const V shadowShift = Splat3<F>(p.cameraForward) * L::Set(p.shadowPass ? p.shadowBias : 0.0f);

    // Custom streams: the records of every particle, built stream by stream
    // before the first vertex.
    const bool custom = kCustom;
    // Zeroed, so without custom streams the slot pointers tested further down are null.
    CustomVertexLayout layout{};
    // Lives until the writer returns, because the slot pointers in layout point into it. Without
    // custom streams it asks for zero bytes and stays on the stack.
    ScopedRecordBlock records(custom ? size_t(p.customStreamStride) * padded : 0);
    if (custom)
    {
        FillCustomStreamBlock(p.customStreams, records.data, p.customStreamStride, rotate3D ? 1 : 0, float(p.sheetFrameCount), p.sheetPositions, ps, count,
                              layout.slots, false);
        // The block must be set before the offsets are taken, as RecordOffset subtracts it from
        // the slots.
        layout.block = records.data;
        layout.stride = p.customStreamStride;
        layout.normal = layout.slots.slot[kParticleStreamNormal] != nullptr;
        layout.tangent = layout.slots.slot[kParticleStreamTangent] != nullptr;
        layout.color = layout.slots.slot[kParticleStreamColor] != nullptr;
        layout.texCoord0 = RecordOffset(layout, kParticleStreamTexCoord0);
        layout.texCoord1 = RecordOffset(layout, kParticleStreamTexCoord1);
        layout.vertexIndex = RecordOffset(layout, kParticleStreamVertexIndex);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                layout.frame[r][col] = m.Get(r, col);
    }
    // The quad mode and its per-job frames.
    enum
    {
        kQuadBillboard,
        kQuadStretched,
        kQuadHorizontal,
        kQuadVertical
    };
    // Fixed, facing and velocity axes share the billboard branch and are told apart later by
    // axesMode.
    const int quadMode = p.axesMode == kParticleQuadStretched    ? kQuadStretched
                         : p.axesMode == kParticleQuadHorizontal ? kQuadHorizontal
                         : p.axesMode == kParticleQuadVertical   ? kQuadVertical
                                                                 : kQuadBillboard;
    const Matrix4x4f& view = p.cameraMatrix;
    const Matrix4x4f& eye = p.cameraToWorld;
    const V camRight = Splat3<F>(Vector3f(eye.Get(0, 0), eye.Get(1, 0), eye.Get(2, 0)));
    const V camUpAxis = Splat3<F>(Vector3f(eye.Get(0, 1), eye.Get(1, 1), eye.Get(2, 1)));
    const V camDepth = Splat3<F>(Vector3f(eye.Get(0, 2), eye.Get(1, 2), eye.Get(2, 2)));
    const V scaleV = Splat3<F>(p.scale);
    const V scaledRight = {camRight.x * scaleV.x, camRight.y * scaleV.y, camRight.z * scaleV.z};
    const V scaledUp = {camUpAxis.x * scaleV.x, camUpAxis.y * scaleV.y, camUpAxis.z * scaleV.z};
    const V scaledDepth = {camDepth.x * scaleV.x, camDepth.y * scaleV.y, camDepth.z * scaleV.z};
    // Its setup inverts a matrix, so it is prepared just for the mode that reads it.
    const StretchFrame<F> stretch = quadMode == kQuadStretched ? MakeStretchFrame<F>(p, kSquare) : StretchFrame<F>{};
    V quadA = zero3, quadB = zero3;
    if (quadMode == kQuadHorizontal || quadMode == kQuadVertical)
    {
        // Horizontal: along -X and Z; vertical: across the view and up.
        Vector3f ax(-1, 0, 0), ay(0, 0, 1);
        if (quadMode == kQuadVertical)
        {
            // This is the third column of the camera matrix, and (v.z, 0, -v.x) is level and at
            // right angles to it. When the column has neither an x nor a z part, the axis becomes
            // zero and the quad loses that side instead of being divided by zero.
            const Vector3f v(view.Get(0, 2), view.Get(1, 2), view.Get(2, 2));
            ax = Vector3f(v.z, 0, -v.x);
            const float sq = Dot(ax, ax);
            ax = sq > 1e-30f ? ax * (1.0f / std::sqrt(sq)) : Vector3f(0, 0, 0);
            ay = Vector3f(0, 1, 0);
        }
        auto toView = [&](const Vector3f& w) {
            return Vector3f(view.Get(0, 0) * w.x + view.Get(0, 1) * w.y + view.Get(0, 2) * w.z, view.Get(1, 0) * w.x + view.Get(1, 1) * w.y + view.Get(1, 2) * w.z,
                            view.Get(2, 0) * w.x + view.Get(2, 1) * w.y + view.Get(2, 2) * w.z);
        };
        // Both axes go into camera space because the corners are later rebuilt from the camera's
        // axes, which is also where the system's scale is applied.
        quadA = Splat3<F>(toView(ax));
        quadB = Splat3<F>(toView(ay));
    }
    // Most modes do not look at velocity, so it is fetched just for velocity-aligned and stretched
    // quads and for custom streams that list velocity or speed.
    const bool gatherVelocity = byVelocity || quadMode == kQuadStretched ||
                                (custom && (layout.slots.slot[kParticleStreamVelocity] != nullptr || layout.slots.slot[kParticleStreamSpeed] != nullptr));

    for (size_t start = 0; start < padded; start += N)
    {
        uint32_t index[N];
        F px, py, pz, sx, sy, age, angle;
        GatherQuadGroup<L>(ps, sizeX, sizeY, hasRotation, order, start, count, index, px, py, pz, sx, sy, age, angle);
        // The rest only their writers read, gathered lane by lane.
        F vx = zero, vy = zero, vz = zero, rx = zero, ry = zero;
        // Three-axis rotation goes to the lane loop below even for whole groups, since that loop
        // is what fills rx and ry.
        if (gatherVelocity && !rotate3D && order == nullptr && start + N <= count)
        {
            // A whole group in store order: the same sums and products as
            // the lanes below, straight from the streams.
            F* lanes[3] = {&vx, &vy, &vz};
            const F modifier = hasSpeedModifier ? L::Load(&ps.speedModifier[start]) : L::Set(1.0f);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Simulated and animated velocity are added before the modifier scales them. A
                // missing stream counts as zero and a missing modifier as one.
                const F v = (hasVelocity ? L::Load(&ps.velocity[axis][start]) : zero) + (hasAnimated ? L::Load(&ps.animatedVelocity[axis][start]) : zero);
                *lanes[axis] = v * modifier;
            }
        }
        else if (gatherVelocity || rotate3D)
        {
            // Zeroed: the lanes are written and read under the same
            // conditions, which an optimising gcc cannot always follow.
            float gvx[N] = {}, gvy[N] = {}, gvz[N] = {}, grx[N] = {}, gry[N] = {};
            for (int k = 0; k < N; ++k)
            {
                const uint32_t i = index[k];
                if (gatherVelocity)
                {
                    const float modifier = hasSpeedModifier ? ps.speedModifier[i] : 1.0f;
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const float v = (hasVelocity ? ps.velocity[axis][i] : 0.0f) + (hasAnimated ? ps.animatedVelocity[axis][i] : 0.0f);
                        (axis == 0 ? gvx : axis == 1 ? gvy : gvz)[k] = v * modifier;
                    }
                }
                if (rotate3D)
                {
                    grx[k] = ps.rotation[0][i];
                    gry[k] = ps.rotation[1][i];
                }
            }
            if (gatherVelocity)
            {
                vx = L::Load(gvx);
                vy = L::Load(gvy);
                vz = L::Load(gvz);
            }
            if (rotate3D)
            {
                rx = L::Load(grx);
                ry = L::Load(gry);
            }
        }
        // World-space particles need no frame.
        const V at = identityFrame ? V{px, py, pz}
                                   : V{m00 * px + m01 * py + m02 * pz + m03, m10 * px + m11 * py + m12 * pz + m13, m20 * px + m21 * py + m22 * pz + m23};
        // A shadow caster's centre moves away from the light by its bias.
        const V c = p.shadowPass ? at + shadowShift * sx : at;

        // Size limits by view depth: the full size is limited, so the bounds
        // are halved with it; a negative upper bound means none.
        const F depth = depthRow.x * at.x + depthRow.y * at.y + depthRow.z * at.z + depthOffset;
        // The depth is that of the centre before the shadow shift, so a bias does not change the
        // limited size. A perspective factor of 0.1 at depth 10 with no orthographic part gives a
        // lower bound of 1.
        const F lo = depth * loPer + loOrtho;
        const F hi = depth * hiPer + hiOrtho;
        // Pivots are given in units of the particle's size, taken before the size limits. The
        // depth pivot uses the first axis.
        F ox = pivotX * sx, oy = pivotY * sy;
        const F oz = pivotZ * sx;
        if (sprites)
        {
            // Each sprite scales its quad and moves it by its pivot.
            float scaleU[N], scaleV[N], pivotU[N], pivotV[N];
            const int32_t frames = std::max(p.sheetFrameCount, 1);
            for (int q = 0; q < N; ++q)
            {
                // Must pick the same tile as ComputeSheetUVs, or a quad would take the shape of
                // one sprite and the picture of another.
                const UVModuleSpriteTile& tile = p.sheetSprites[SheetFrameIndex(p.sheetPositions[index[q]] * float(p.sheetFrameCount), frames)];
                scaleU[q] = tile.sizeScale[0];
                scaleV[q] = tile.sizeScale[1];
                pivotU[q] = tile.pivotOffset[0];
                pivotV[q] = tile.pivotOffset[1];
            }
            // The sizes are scaled before the sprite's pivot is applied, so that pivot counts in
            // units of the sprite's scaled size. The system's own pivot above was taken from the
            // unscaled one.
            sx = sx * L::Load(scaleU);
            sy = sy * L::Load(scaleV);
            ox = ox + sx * L::Load(pivotU);
            oy = oy + sy * L::Load(pivotV);
        }
        // The small floor keeps the division by largest finite for particles of zero size.
        const F largest = Max(Max(sx, sy), L::Set(1e-6f));
        F r;
        if (noLimits)
        {
            // No bounds: lo is a zero and hi negative at any finite depth,
            // so r is half the largest over the largest, exactly 0.5 (a NaN
            // for an infinite size, the sign-set NaN an infinity over an
            // infinity gives); a non-finite depth gives 0.
            r = Select(CmpGe(lo, zero), Select(CmpLt(largest, infinity), half, notANumber), zero);
        }
        else
        {
            // Limits the larger side and scales both by the same ratio, keeping the shape. For
            // sizes 2 and 1 with bounds 0 and 1, k is 1, the upper bound halves it to 0.5 and r is
            // 0.25. The half extents are 0.5 and 0.25, so the longer side is exactly 1.
            const F k = Select(CmpGe(lo, zero), Max(largest, lo) * half, zero);
            r = Select(CmpGe(hi, zero), Min(k, hi * half), k) / largest;
        }
        // A particle at or past 100 percent of its life keeps its four vertices but gets no
        // extent, so the number of quads does not depend on how many have expired.
        const F alive = CmpLt(age, L::Set(100.0f));
        const F hx = Select(alive, sx * r, zero), hy = Select(alive, sy * r, zero);

        // Normals bent from the quad's facing towards its corners.
        auto BentNormals = [&](const V& x, const V& y, V(&normalV)[4]) __attribute__((always_inline)) {
            BentQuadNormals(x, y, bend, flatShare, normalV);
        };
        // Texture coordinates, colours and the vertices of the group.
        auto emitGroup = [&](const V(&cornerV)[4], const V(&normalV)[4]) __attribute__((always_inline)) {

            uint32_t colorBits[N];
            GatherQuadColors<N>(colors, index, order == nullptr && start + N <= count, start, colorBits);
            // The plain layout is settled at compile time, so none of the texture work below is
            // built into that form.
            if constexpr (kPlain && !kCustom)
            {
                EmitQuadVertices(reinterpret_cast<ParticleBillboardVertex*>(out), cornerV, normalV, colorBits, kPlainQuadUV<N>.u, kPlainQuadUV<N>.v);
                out += 4 * N * sizeof(ParticleBillboardVertex);
                return;
            }
            // Texture coordinates per quad: [corner][lane].  The tangent's sign:
            // +1 when exactly one axis is mirrored.
            float uvU[4][N], uvV[4][N], uv1U[4][N], uv1V[4][N], sign[N];
            bool mirrored[N] = {};
            const bool plainUV = !flips && p.sheetPositions == nullptr;
            for (int q = 0; q < N; ++q)
            {
                // The default for an unmirrored quad, kept as well when there are neither flips
                // nor a sheet.
                sign[q] = -1.0f;
                if (plainUV)
                {
                    for (int j = 0; j < 4; ++j)
                    {
                        uvU[j][q] = uv1U[j][q] = kCornerUV[j][0];
                        uvV[j][q] = uv1V[j][q] = kCornerUV[j][1];
                    }
                    continue;
                }
                uint8_t uvCorner[4] = {0, 1, 2, 3};
                if (flips)
                {
                    const int flipped = QuadFlipCorners(ps.randomSeed[index[q]], p.flip[0], p.flip[1], uvCorner);
                    // Mirroring one axis reverses the handedness of the texture; mirroring both is
                    // a half turn and keeps it.
                    sign[q] = flipped == 1 || flipped == 2 ? 1.0f : -1.0f;
                    mirrored[q] = (flipped & 1) != 0;
                }
                float sheetUV[4][2], nextUV[4][2];
                // Both sets start as the full texture, and each is replaced separately when the
                // sheet is assigned to that channel.
                const float(*uvTable)[2] = kCornerUV;
                const float(*uv1Table)[2] = kCornerUV;
                const float frame = p.sheetPositions != nullptr ? p.sheetPositions[index[q]] * float(p.sheetFrameCount) : 0.0f;
                if (sheetUV0)
                {
                    ComputeSheetUVs(p, frame, sheetUV);
                    uvTable = sheetUV;
                }
                if (sheetUV1)
                {
                    ComputeNextSheetUVs(p, frame, nextUV);
                    uv1Table = nextUV;
                }
                for (int j = 0; j < 4; ++j)
                {
                    // Geometry stays in place while flips choose another corner's coordinates, and
                    // since they index the table last they work on a sheet tile as on a full
                    // texture.
                    uvU[j][q] = uvTable[uvCorner[j]][0];
                    uvV[j][q] = uvTable[uvCorner[j]][1];
                    uv1U[j][q] = uv1Table[uvCorner[j]][0];
                    uv1V[j][q] = uv1Table[uvCorner[j]][1];
                }
            }
            if constexpr (!kCustom)
            {
                EmitQuadVertices(reinterpret_cast<ParticleBillboardVertex*>(out), cornerV, normalV, colorBits, uvU, uvV);
                out += 4 * N * sizeof(ParticleBillboardVertex);
                return;
            }
            QuadLanesOut<N> lanes;
            for (int j = 0; j < 4; ++j)
            {
                Store(lanes.corner[j][0], cornerV[j].x);
                Store(lanes.corner[j][1], cornerV[j].y);
                Store(lanes.corner[j][2], cornerV[j].z);
                Store(lanes.normal[j][0], normalV[j].x);
                Store(lanes.normal[j][1], normalV[j].y);
                Store(lanes.normal[j][2], normalV[j].z);
            }
            Store(lanes.center[0], c.x);
            Store(lanes.center[1], c.y);
            Store(lanes.center[2], c.z);
            // Still in particle space: the emitter takes the velocity through the frame stored in
            // the layout.
            Store(lanes.velocity[0], vx);
            Store(lanes.velocity[1], vy);
            Store(lanes.velocity[2], vz);
            // Runs along the quad's top edge from corner 0 to corner 1. A collapsed edge gives
            // zero, not an arbitrary direction.
            const V tangent = NormalizedL(cornerV[1] - cornerV[0], Vector3f(0, 0, 0));
            Store(lanes.tangent[0], tangent.x);
            Store(lanes.tangent[1], tangent.y);
            Store(lanes.tangent[2], tangent.z);
            // Under flipX the tangent runs from corner 1 to corner 0.
            for (int q = 0; q < N; ++q)
                for (int axis = 0; axis < 3 && mirrored[q]; ++axis)
                {
                    float& t = lanes.tangent[axis][q];
                    // Leaves zeros alone so that no negative zero appears in the vertex bytes.
                    t = t != 0.0f ? -t : t;
                }
            EmitCustomQuadVertices<N>(out, layout, index, lanes, sign, colorBits, uvU, uvV, uv1U, uv1V);
        };
        if (quadMode != kQuadBillboard)
        {
            V cornerV[4], xq, yq;
            if (quadMode == kQuadStretched)
                StretchedCorners(stretch, c, V{vx, vy, vz}, sy, hx, cornerV, xq, yq);
            else
            {
                // Corners on the diagonals of the two camera-space axes.
                F sineQ, cosineQ, sineR, cosineR;
                // The eighth of a turn points the first vector at a corner. With angle 0 and both
                // extents 1, q is 0.707 along each axis and t is -0.707 and 0.707, so the second
                // vector is the next corner of the quad.
                FastVectorSinCos(angle + L::Set(0.7853982f), sineQ, cosineQ);
                FastVectorSinCos(angle, sineR, cosineR);
                const V q = quadA * (hx * cosineQ) + quadB * (hy * sineQ);
                const V t = quadB * (hy * cosineQ) - quadA * (hx * sineQ);
                V pivot = zero3;
                // The pivot is turned by the particle's angle in the plane the quad lies in:
                // camera-space y and z for horizontal quads, x and y for vertical ones.
                if constexpr (!kSquare)
                    pivot = quadMode == kQuadHorizontal ? V{ox, oz * cosineR - oy * sineR, oy * cosineR + oz * sineR}
                                                        : V{ox * cosineR + oy * sineR, oy * cosineR - ox * sineR, oz};
                // Camera-space offsets become world offsets, with the system's scale included in
                // the axes.
                const V qw = scaledRight * q.x + scaledUp * q.y + scaledDepth * q.z;
                const V sw = scaledRight * t.x + scaledUp * t.y + scaledDepth * t.z;
                const V pw = scaledRight * pivot.x + scaledUp * pivot.y + scaledDepth * pivot.z;
                cornerV[0] = c + qw + pw;
                cornerV[1] = c + sw + pw;
                cornerV[2] = c - qw + pw;
                cornerV[3] = c - sw + pw;
                // The offsets of corners 0 and 1, the pair that BentQuadNormals expects. The pivot
                // is left out, so it does not tilt the normals.
                xq = qw;
                yq = sw;
            }
            V normalV[4];
            BentNormals(xq, yq, normalV);
            emitGroup(cornerV, normalV);
            continue;
        }

        // Per-particle axes of the Facing and Velocity writers.
        V a = axisA, b = axisB, f = axisF;
        // Fixed axes are the same for each particle and already hold in a, b and f. The other two
        // modes replace all three per lane.
        if (p.axesMode != kParticleQuadAxesFixed)
        {
            V forward, across;
            if (byVelocity)
            {
                const V dir = NormalizedL(V{vx, vy, vz}, Vector3f(0, 0, 1));
                // This is the frame applied to (-dir.y, dir.x, 0), a vector at right angles to the
                // motion. Motion along Z leaves nothing, and X is taken instead.
                across = NormalizedL(mc1 * dir.x - mc0 * dir.y, Vector3f(1, 0, 0));
                forward = NormalizedL(mc0 * dir.x + mc1 * dir.y + mc2 * dir.z, Vector3f(0, 0, 1));
            }
            else
            {
                // Each quad turns to the camera's position, so quads at different places face
                // slightly different ways.
                forward = NormalizedL(c - camPos, Vector3f(0, 0, 1));
                across = NormalizedL(CrossL(camUp, forward), Vector3f(1, 0, 0));
            }
            a = across * scaleX;
            // Built from two unit vectors and scaled last, so the scale of one axis does not leak
            // into another.
            b = CrossL(forward, across) * scaleY;
            f = forward * scaleZ;
        }

        V right, up, depth3;
        if (rotate3D)
        {
            // Ry(-ry) Rx(-rx) Rz(-(rz + roll)) applied to the axes.
            F sa, ca, sb, cb, sc, cc;
            FastVectorSinCos(zero - rx, sa, ca);
            FastVectorSinCos(zero - ry, sb, cb);
            FastVectorSinCos(zero - (angle + roll), sc, cc);
            const F r00 = cb * cc + sa * sb * sc, r10 = ca * sc, r20 = cb * sa * sc - sb * cc;
            const F r01 = sa * sb * cc - cb * sc, r11 = ca * cc, r21 = cb * sa * cc + sb * sc;
            const F r02 = ca * sb, r12 = zero - sa, r22 = ca * cb;
            // The terms r00, r10 and r20 form the first column of that rotation, and the axes are
            // combined by it. With zero angles and zero roll the diagonal is one and the rest
            // zero, which returns a, b and f unchanged.
            right = a * r00 + b * r10 + f * r20;
            up = a * r01 + b * r11 + f * r21;
            depth3 = a * r02 + b * r12 + f * r22;
        }
        else
        {
            F sine, cosine;
            FastVectorSinCos(angle + roll, sine, cosine);
            if constexpr (kSquare)
            {
                // The top corners straight from the unrotated axes:
                // x = h(U - R) and y = h(U + R) with R and U turned by θ.
                const F d1 = hx * (sine - cosine), d2 = hx * (sine + cosine);
                // With no rotation and an extent of 1, d1 is -1 and d2 is 1, so xs is b - a, the
                // top left corner, and ys is a + b, the top right. The bottom corners are these
                // negated, which saves building right and up.
                const V xs = a * d1 + b * d2, ys = a * d2 - b * d1;
                const V cornerV[4] = {c + xs, c + ys, c - xs, c - ys};
                V normalV[4];
                // The cheaper normals rest on products of the job's fixed axes, so they do not
                // apply to axes made per particle.
                if (p.axesMode == kParticleQuadAxesFixed)
                    SquareFixedNormals(squareNormals, xs, ys, d1, d2, normalV);
                else
                    BentNormals(xs, ys, normalV);
                emitGroup(cornerV, normalV);
                continue;
            }
            right = a * cosine - b * sine;
            up = a * sine + b * cosine;
            depth3 = f;
        }
        V x, y, bottomRight, bottomLeft;
        // Square quads arrive here just with three-axis rotation; the others were emitted above.
        if constexpr (kSquare)
        {
            // Centred and square: the bottom corners mirror the top ones.
            const V r = right * hx, u = up * hx;
            x = u - r;
            y = u + r;
            bottomRight = r - u;
            bottomLeft = zero3 - y;
        }
        else
        {
            const V depthShift = depth3 * oz;
            // The pivot moves the corners along the rotated axes, so the particle turns about its
            // own position. With ox and hx both 0.5, the quad spans from 0 to 1 along right,
            // leaving its left edge on the particle.
            x = right * (ox - hx) + up * (oy + hy) + depthShift;
            y = right * (ox + hx) + up * (oy + hy) + depthShift;
            bottomRight = right * (ox + hx) + up * (oy - hy) + depthShift;
            bottomLeft = right * (ox - hx) + up * (oy - hy) + depthShift;
        }

        const V cornerV[4] = {c + x, c + y, c + bottomRight, c + bottomLeft};
        V normalV[4];
        // Takes the offsets with the pivot still in them, so a pivot bends the normals away from
        // the particle's position and not from the middle of the quad.
        BentNormals(x, y, normalV);
        emitGroup(cornerV, normalV);
    }
}
// The share of each size a quad's half extents take: half, or the size
// limited by the view depth's bounds over the largest size; a negative upper
// bound means none.  Without bounds a non-finite depth gives no size and an
// infinite size the sign-set NaN an infinity over an infinity gives.
template<class L>
__attribute__((always_inline)) inline typename L::F LimitedHalfSizeRatio(const ParticleBillboardParams& p, bool noLimits, typename L::F depth,
                                                                        typename L::F sx, typename L::F sy)
{
    typedef typename L::F F;
    const F zero = L::Set(0.0f), half = L::Set(0.5f);
    const F lo = depth * L::Set(p.sizeLimitPerspective[0]) + L::Set(p.sizeLimitOrthographic[0]);
    const F largest = Max(Max(sx, sy), L::Set(1e-6f));
    // The same arithmetic as in the general loop, and in the same order, since the specialised
    // writers have to agree with it to the last bit.
    if (noLimits)
        return Select(CmpGe(lo, zero), Select(CmpLt(largest, L::Set(std::numeric_limits<float>::infinity())), half,
                                              L::Set(-std::numeric_limits<float>::quiet_NaN())),
                      zero);
    const F hi = depth * L::Set(p.sizeLimitPerspective[1]) + L::Set(p.sizeLimitOrthographic[1]);
    const F k = Select(CmpGe(lo, zero), Max(largest, lo) * half, zero);
    return Select(CmpGe(hi, zero), Min(k, hi * half), k) / largest;
}

// The commonest quads on their own: square, centred, on the fixed axes,
// turned only about the view axis, with the plain texture corners and the
// fixed layout.  The general loop's operations for that case in the same
// order (so the same bits), with only what the case reads live, which
// keeps the loop's values in registers.
template<class L>
void WriteSquareFixedQuads(uint8_t* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors,
                           const uint32_t* order, size_t count)
{
    typedef typename L::F F;
    typedef Vec3L<F> V;
    constexpr int N = L::kCount;
    // No particles: no group, so the loop below reads nothing.
    const Matrix4x4f& m = p.particleToWorld;
    const bool identityFrame = IsIdentityFrame(m);
    const size_t padded = (count + 3) / 4 * 4;
    const bool noLimits = HasNoSizeLimits(p);
    const bool hasRotation = ps.rotation[2].size() >= count;
    // One stream serves both extents, because this writer is chosen for square quads alone.
    const ParticleFloatStream& sizes = ps.usesSize ? ps.size[0] : ps.startSize[0];
    const F zero = L::Set(0.0f), roll = L::Set(p.roll);
    const V a = Splat3<F>(p.axisRight), b = Splat3<F>(p.axisUp);
    const SquareNormalFrame<F> squareNormals = MakeSquareNormalFrame<F>(p);
    const V shadowShift = Splat3<F>(p.cameraForward) * L::Set(p.shadowPass ? p.shadowBias : 0.0f);
    const V depthRow = Splat3<F>(p.viewDepthRow);
    const F depthOffset = L::Set(p.viewDepthOffset);
    for (size_t start = 0; start < padded; start += N)
    {
        // Must be the same condition that GatherQuadGroup uses, so that colours and positions of a
        // group come from the same particles.
        const bool whole = order == nullptr && start + N <= count;
        uint32_t index[N];
        F px, py, pz, sx, sy, age, angle;
        GatherQuadGroup<L>(ps, sizes, sizes, hasRotation, order, start, count, index, px, py, pz, sx, sy, age, angle);
        uint32_t colorBits[N];
        GatherQuadColors<N>(colors, index, whole, start, colorBits);
        V at = {px, py, pz};
        // The matrix is loaded inside the branch, which keeps twelve registers' worth of values
        // out of the common case.
        if (!identityFrame)
        {
            const F m00 = L::Set(m.Get(0, 0)), m01 = L::Set(m.Get(0, 1)), m02 = L::Set(m.Get(0, 2)), m03 = L::Set(m.Get(0, 3));
            const F m10 = L::Set(m.Get(1, 0)), m11 = L::Set(m.Get(1, 1)), m12 = L::Set(m.Get(1, 2)), m13 = L::Set(m.Get(1, 3));
            const F m20 = L::Set(m.Get(2, 0)), m21 = L::Set(m.Get(2, 1)), m22 = L::Set(m.Get(2, 2)), m23 = L::Set(m.Get(2, 3));
            at = V{m00 * px + m01 * py + m02 * pz + m03, m10 * px + m11 * py + m12 * pz + m13, m20 * px + m21 * py + m22 * pz + m23};
        }
        const V c = p.shadowPass ? at + shadowShift * sx : at;
        // A non-finite depth gives no size even without limits.
        const F depth = depthRow.x * at.x + depthRow.y * at.y + depthRow.z * at.z + depthOffset;
        const F r = LimitedHalfSizeRatio<L>(p, noLimits, depth, sx, sy);
        const F alive = CmpLt(age, L::Set(100.0f));
        // Half the side for both directions. An expired particle gives zero, and its corners then
        // all fall on the centre.
        const F hx = Select(alive, sx * r, zero);
        F sine, cosine;
        FastVectorSinCos(angle + roll, sine, cosine);
        const F d1 = hx * (sine - cosine), d2 = hx * (sine + cosine);
        const V xs = a * d1 + b * d2, ys = a * d2 - b * d1;
        const V cornerV[4] = {c + xs, c + ys, c - xs, c - ys};
        V normalV[4];
        // No choice between normals is needed here: the axes are the fixed ones that squareNormals
        // was made from.
        SquareFixedNormals(squareNormals, xs, ys, d1, d2, normalV);
        EmitQuadVertices(reinterpret_cast<ParticleBillboardVertex*>(out), cornerV, normalV, colorBits, kPlainQuadUV<N>.u, kPlainQuadUV<N>.v);
        out += 4 * N * sizeof(ParticleBillboardVertex);
    }
}

// Stretched quads with the fixed layout and plain texture corners on
// their own: the general loop's operations for that mode in the same order
// (so the same bits), with only the stretch's values live across the loop.
template<class L, bool kSquare>
void WriteStretchedQuads(uint8_t* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors,
                         const uint32_t* order, size_t count)
{
    typedef typename L::F F;
    typedef Vec3L<F> V;
    constexpr int N = L::kCount;
    const Matrix4x4f& m = p.particleToWorld;
    const bool identityFrame = IsIdentityFrame(m);
    const size_t padded = (count + 3) / 4 * 4;
    const bool noLimits = HasNoSizeLimits(p);
    // A missing velocity stream counts as zero. When both are missing, streaks come from the
    // camera's motion alone.
    const bool hasVelocity = ps.velocity[0].size() >= count && ps.velocity[1].size() >= count && ps.velocity[2].size() >= count;
    const bool hasAnimated = ps.animatedVelocity[0].size() >= count && ps.animatedVelocity[1].size() >= count && ps.animatedVelocity[2].size() >= count;
    const bool hasSpeedModifier = ps.usesSpeedModifier && ps.speedModifier.size() >= count;
    const ParticleFloatStream& sizeX = ps.usesSize ? ps.size[0] : ps.startSize[0];
    const ParticleFloatStream& sizeY = ps.uses3DSize && !kSquare ? (ps.usesSize ? ps.size[1] : ps.startSize[1]) : sizeX;
    const F zero = L::Set(0.0f), bend = L::Set(p.normalBend), flatShare = L::Set(1.0f - p.normalBend);
    const V shadowShift = Splat3<F>(p.cameraForward) * L::Set(p.shadowPass ? p.shadowBias : 0.0f);
    const V depthRow = Splat3<F>(p.viewDepthRow);
    const StretchFrame<F> stretch = MakeStretchFrame<F>(p, kSquare);
    // The streams' storage, read once: the vertex stores could otherwise
    // alias the arrays' own pointers and force them to be read again.
    const float* const position[3] = {ps.position[0].data(), ps.position[1].data(), ps.position[2].data()};
    // These pointers are read under the matching flags, so a stream shorter than count is not
    // touched.
    const float* const velocity[3] = {ps.velocity[0].data(), ps.velocity[1].data(), ps.velocity[2].data()};
    const float* const animated[3] = {ps.animatedVelocity[0].data(), ps.animatedVelocity[1].data(), ps.animatedVelocity[2].data()};
    const float* const sizesX = sizeX.data();
    const float* const sizesY = sizeY.data();
    const float* const ages = ps.agePercent.data();
    const float* const modifiers = ps.speedModifier.data();
    for (size_t start = 0; start < padded; start += N)
    {
        const bool whole = order == nullptr && start + N <= count;
        uint32_t index[N];
        F px, py, pz, sx, sy, age, angle;
        F vx, vy, vz;
        if (whole)
        {
            for (int k = 0; k < N; ++k)
                index[k] = uint32_t(start + size_t(k));
            px = L::Load(position[0] + start);
            py = L::Load(position[1] + start);
            pz = L::Load(position[2] + start);
            sx = L::Load(sizesX + start);
            sy = L::Load(sizesY + start);
            age = L::Load(ages + start);
            F* lanes[3] = {&vx, &vy, &vz};
            const F modifier = hasSpeedModifier ? L::Load(modifiers + start) : L::Set(1.0f);
            for (int axis = 0; axis < 3; ++axis)
            {
                const F v = (hasVelocity ? L::Load(velocity[axis] + start) : zero) + (hasAnimated ? L::Load(animated[axis] + start) : zero);
                *lanes[axis] = v * modifier;
            }
        }
        else
        {
            // Passes no rotation, because the direction of a stretched quad comes from its motion.
            // The angle returned is not used.
            GatherQuadGroup<L>(ps, sizeX, sizeY, false, order, start, count, index, px, py, pz, sx, sy, age, angle);
            float g[3][N];
            for (int k = 0; k < N; ++k)
            {
                const uint32_t i = index[k];
                const float modifier = hasSpeedModifier ? ps.speedModifier[i] : 1.0f;
                for (int axis = 0; axis < 3; ++axis)
                    g[axis][k] = ((hasVelocity ? ps.velocity[axis][i] : 0.0f) + (hasAnimated ? ps.animatedVelocity[axis][i] : 0.0f)) * modifier;
            }
            vx = L::Load(g[0]);
            vy = L::Load(g[1]);
            vz = L::Load(g[2]);
        }
        V at = {px, py, pz};
        if (!identityFrame)
        {
            const F m00 = L::Set(m.Get(0, 0)), m01 = L::Set(m.Get(0, 1)), m02 = L::Set(m.Get(0, 2)), m03 = L::Set(m.Get(0, 3));
            const F m10 = L::Set(m.Get(1, 0)), m11 = L::Set(m.Get(1, 1)), m12 = L::Set(m.Get(1, 2)), m13 = L::Set(m.Get(1, 3));
            const F m20 = L::Set(m.Get(2, 0)), m21 = L::Set(m.Get(2, 1)), m22 = L::Set(m.Get(2, 2)), m23 = L::Set(m.Get(2, 3));
            at = V{m00 * px + m01 * py + m02 * pz + m03, m10 * px + m11 * py + m12 * pz + m13, m20 * px + m21 * py + m22 * pz + m23};
        }
        const V c = p.shadowPass ? at + shadowShift * sx : at;
        const F depth = depthRow.x * at.x + depthRow.y * at.y + depthRow.z * at.z + L::Set(p.viewDepthOffset);
        const F r = LimitedHalfSizeRatio<L>(p, noLimits, depth, sx, sy);
        // The size limit and the end of life act on the width. The length uses sy as it is, and a
        // quad without width covers no area however long it is.
        const F hx = Select(CmpLt(age, L::Set(100.0f)), sx * r, zero);

        V cornerV[4], xq, yq;
        // The velocity is handed over in particle space, as the stretch frame includes the
        // particle transform.
        StretchedCorners(stretch, c, V{vx, vy, vz}, sy, hx, cornerV, xq, yq);
        V normalV[4];
        BentQuadNormals(xq, yq, bend, flatShare, normalV);
        uint32_t colorBits[N];
        GatherQuadColors<N>(colors, index, whole, start, colorBits);
        EmitQuadVertices(reinterpret_cast<ParticleBillboardVertex*>(out), cornerV, normalV, colorBits, kPlainQuadUV<N>.u, kPlainQuadUV<N>.v);
        out += 4 * N * sizeof(ParticleBillboardVertex);
    }
}

template<class L, bool kSquare>
void WriteBillboardQuadsIn(uint8_t* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors,
                           const uint32_t* order, size_t count)
{
    // Picks the cheapest writer that covers the job. Custom streams come first, since neither the
    // plain nor the specialised writers can produce their layout.
    if (p.customStreams != nullptr)
        WriteBillboardQuadsLanes<L, true, false, kSquare>(out, p, ps, colors, order, count);
    else if (p.flip[0] <= 0.0f && p.flip[1] <= 0.0f && p.sheetPositions == nullptr)
    {
        // Three-axis rotation counts when all three streams are complete, the same test as in the
        // general writer. Both must agree, or a job could lose its rotation on the way.
        const bool rotate3D = ps.uses3DRotation && ps.rotation[2].size() >= count && ps.rotation[0].size() >= count && ps.rotation[1].size() >= count;
        // The specialised writers are limited to four lanes. The one-lane form goes through the
        // general loop for each case, so their arithmetic must match it.
        if (kSquare && L::kCount == 4 && p.axesMode == kParticleQuadAxesFixed && !rotate3D)
            WriteSquareFixedQuads<L>(out, p, ps, colors, order, count);
        else if (L::kCount == 4 && p.axesMode == kParticleQuadStretched)
            WriteStretchedQuads<L, kSquare>(out, p, ps, colors, order, count);
        else
            WriteBillboardQuadsLanes<L, false, true, kSquare>(out, p, ps, colors, order, count);
    }
    else
        WriteBillboardQuadsLanes<L, false, false, kSquare>(out, p, ps, colors, order, count);
}

template<class L>
void WriteBillboardQuadsOf(uint8_t* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors,
                           const uint32_t* order, size_t count)
{
    // The general form for a pivot, separate sizes or sprites.
    const bool general = p.pivot.x * p.pivot.x + p.pivot.y * p.pivot.y + p.pivot.z * p.pivot.z > 1e-5f || ps.uses3DSize ||
                         (p.sheetPositions != nullptr && p.sheetSprites != nullptr);
    // The test is on the pivot's squared length. An offset of 0.003 gives 9e-6 and is treated as
    // centred, while 0.004 gives 1.6e-5 and takes the general form.
    if (general)
        WriteBillboardQuadsIn<L, false>(out, p, ps, colors, order, count);
    else
        WriteBillboardQuadsIn<L, true>(out, p, ps, colors, order, count);
}
}  // namespace

// Writes four vertices for each particle, rounded up to whole groups of four, so out needs the
// padded size even when fewer quads are drawn. A null order means store order; otherwise it must
// hold count indices into the streams and colours. A count of zero writes nothing.
void WriteBillboardQuads(void* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors,
                         const uint32_t* order, size_t count)
{
    WriteBillboardQuadsOf<Lanes4>(static_cast<uint8_t*>(out), p, ps, colors, order, count);
}

// The same job one quad at a time, with the same padding, so both forms fill a buffer of the same
// size.
void WriteBillboardQuadsScalar(void* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors,
                               const uint32_t* order, size_t count)
{
    WriteBillboardQuadsOf<Lanes1>(static_cast<uint8_t*>(out), p, ps, colors, order, count);
}

namespace
{
// Keys compare as their bits taken as unsigned integers.
uint32_t KeyBits(const ParticleSortEntry& e)
{
    // As unsigned bits, negative floats rank above positive ones and grow with their magnitude. So
    // -4 (0xC0800000) ranks above -1 (0xBF800000), the reverse of their numeric order, and
    // SortParticles builds its keys around this.
    uint32_t bits;
    std::memcpy(&bits, &e.key, sizeof bits);
    return bits;
}

struct SortsBeforeDescending
{
    // Strict, as the partition and the heap functions require: equal keys are not before each
    // other. Entries with equal keys may end up in either order.
    bool operator()(const ParticleSortEntry& a, const ParticleSortEntry& b) const { return KeyBits(a) > KeyBits(b); }
};
struct RibbonSortsBefore
{
    // Ribbon keys are compared as they are, without the detour through bits.
    bool operator()(const ParticleRibbonSortEntry& a, const ParticleRibbonSortEntry& b) const { return a.key > b.key; }
};
struct SortsBeforeAscending
{
    bool operator()(const ParticleSortEntry& a, const ParticleSortEntry& b) const { return KeyBits(a) < KeyBits(b); }
};

template<class Entry, class Before>
const Entry* MedianOf3(const Entry* a, const Entry* b, const Entry* c, Before before)
{
    // Returns a pointer to the middle entry without moving anything. In ascending order 5, 1, 3
    // fails the first two tests and passes the third, which gives the 3.
    if (before(*a, *b))
        return before(*b, *c) ? b : (before(*a, *c) ? c : a);
    return before(*a, *c) ? a : (before(*b, *c) ? c : b);
}

// Median-of-three pivots (of three medians over large ranges), insertion
// sort below 32 entries, heap sort when the depth budget runs out.
template<class Entry, class Before>
void IntroSort(Entry* first, size_t count, size_t budget, Before before)
{
    // The budget limits how many partitions a range may go through, so badly chosen pivots cannot
    // lead to quadratic time.
    while (count > 31 && budget >= 1)
    {
        const Entry* last = first + count - 1;
        const Entry* mid = first + count / 2;
        const Entry* pivotAt;
        if (count > 64)
        {
            const size_t eighth = count / 8;
            pivotAt = MedianOf3(MedianOf3(first, first + eighth, first + 2 * eighth, before), MedianOf3(mid - eighth, mid, mid + eighth, before),
                                MedianOf3(last - 2 * eighth, last - eighth, last, before), before);
        }
        else
            pivotAt = MedianOf3(first, mid, last, before);
        // Copied, because the swaps below may move the entry that pivotAt points to.
        const Entry pivot = *pivotAt;
        Entry* lo = first;
        Entry* hi = first + count - 1;
        // Hoare partition: entries before the pivot to the left.
        for (;;)
        {
            // Neither scan checks the range's ends. The pivot itself stops the first scans, and
            // entries already swapped stop later ones. Stopping at equal keys also keeps ranges
            // with many duplicates evenly split.
            while (before(*lo, pivot))
                ++lo;
            while (before(pivot, *hi))
                --hi;
            if (lo >= hi)
                break;
            std::swap(*lo, *hi);
            ++lo;
            --hi;
        }
        const size_t left = size_t(hi - first) + 1, right = count - left;
        // Leaves about three quarters of the budget after each partition: 1000 becomes 500 + 250 =
        // 750.
        budget = budget / 2 + budget / 4;
        // Recursing into the smaller part and looping on the larger keeps the call depth
        // logarithmic, as each recursion handles at most half the entries.
        if (left < right)
        {
            IntroSort(first, left, left, before);
            first += left;
            count = right;
        }
        else
        {
            IntroSort(first + left, right, right, before);
            count = left;
        }
    }
    // Reached with a long range just when the budget is used up.
    if (count > 31)
    {
        // Heap order puts the entry that goes last on top.
        std::make_heap(first, first + count, before);
        std::sort_heap(first, first + count, before);
        return;
    }
    for (size_t i = 1; i < count; ++i)
    {
        const Entry e = first[i];
        size_t j = i;
        // The strict comparison stops at equal keys, so this step does not reorder them. Ranges of
        // zero or one entry fall through untouched.
        for (; j > 0 && before(e, first[j - 1]); --j)
            first[j] = first[j - 1];
        first[j] = e;
    }
}

}  // namespace

// Sorts by the keys' bits, largest first. With negative keys that puts the most negative first,
// and with non-negative keys the largest.
void SortParticleEntriesDescending(ParticleSortEntry* entries, size_t count)
{
    IntroSort(entries, count, count, SortsBeforeDescending());
}

// The opposite order by the same bits. For non-negative keys this is plain numeric order.
void SortParticleEntriesAscending(ParticleSortEntry* entries, size_t count)
{
    IntroSort(entries, count, count, SortsBeforeAscending());
}

void SortRibbonEntriesDescending(ParticleRibbonSortEntry* entries, size_t count)
{
    IntroSort(entries, count, count, RibbonSortsBefore());
}

// Writes one entry per particle with its index and key, sorts them and pads the list. Mode 1 sorts
// by distance or depth from the view and the other modes by remaining lifetime. The buffer needs
// room for count rounded up to four, and the return value is that padded length.
size_t SortParticles(const ParticleSortView& view, const ParticleSystemParticles& ps, size_t count, int mode, ParticleSortEntry* out)
{
    // The padding below copies the last entry, so there has to be one.
    if (count == 0)
        return 0;
    if (mode == 1)
    {
        // The view's position in the particles' space: where N maps to the
        // origin.
        Matrix4x4f n = view.cameraMatrix;
        // The product takes particle positions straight to camera space. Moving the eye into
        // particle space once is cheaper than transforming each particle.
        n *= view.particleToWorld;
        float inv[3][3];
        InvertFrame3x3(n, inv);
        const float t[3] = {n.Get(0, 3), n.Get(1, 3), n.Get(2, 3)};
        float eye[3];
        // Solves N * eye = 0 as minus the inverse frame times the translation. With no rotation
        // and a translation of (0, 0, -10), the eye is at (0, 0, 10).
        for (int r = 0; r < 3; ++r)
            eye[r] = -(inv[r][0] * t[0] + inv[r][1] * t[1] + inv[r][2] * t[2]);
        if (view.orthographic)
        {
            // Along the view depth: the third row of N's frame.
            float d[3] = {n.Get(2, 0), n.Get(2, 1), n.Get(2, 2)};
            const float sq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // A degenerate view has no depth direction, so Z stands in for it instead of a
            // division by zero.
            if (sq > 1e-30f)
                for (float& v : d)
                    v /= std::sqrt(sq);
            else
                d[0] = 0.0f, d[1] = 0.0f, d[2] = 1.0f;
            // The parts of the key that do not depend on the particle, so the loop adds a single
            // dot product.
            const float base = view.nearClip - (d[0] * eye[0] + d[1] * eye[1] + d[2] * eye[2]);
            for (size_t i = 0; i < count; ++i)
            {
                const float along = d[0] * ps.position[0][i] + d[1] * ps.position[1][i] + d[2] * ps.position[2][i];
                // Keys must stay negative for the bit order to work, hence the upper limit just
                // below zero. With a near clip of 0.3, particles at -10 and -5 along the depth get
                // -9.7 and -4.7, and the first of them sorts first, which is far to near.
                out[i] = {uint32_t(i), std::min(base + along, -0.000001f)};
            }
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
            {
                const float dx = ps.position[0][i] - eye[0], dy = ps.position[1][i] - eye[1], dz = ps.position[2][i] - eye[2];
                // Minus the squared distance, which orders like the distance without a root.
                // Distances 2 and 1 give -4 and -1, so the farther one comes first. A particle
                // exactly at the eye gets a negative zero, which still ranks below the other
                // negative keys.
                out[i] = {uint32_t(i), -(dx * dx + dy * dy + dz * dz)};
            }
        }
        SortParticleEntriesDescending(out, count);
    }
    else
    {
        // 100 times the remaining lifetime in seconds.
        for (size_t i = 0; i < count; ++i)
            out[i] = {uint32_t(i), std::max(100.0f - ps.agePercent[i], 0.0f) / ps.invStartLifetime[i]};
        // These keys are not negative, so bit order equals numeric order. At 75 percent of a
        // four-second life the key is 25 / 0.25 = 100, for one second left. Mode 3 puts the
        // particles closest to their end first, and the other modes put them last.
        if (mode == 3)
            SortParticleEntriesAscending(out, count);
        else
            SortParticleEntriesDescending(out, count);
    }
    size_t padded = count;
    // Repeats the last entry so that readers can take whole groups of four. Five entries become
    // eight, with places 5 to 7 copied from place 4.
    for (; padded % 4 != 0; ++padded)
        out[padded] = out[count - 1];
    return padded;
}
