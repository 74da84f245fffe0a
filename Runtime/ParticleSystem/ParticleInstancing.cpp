/*
 * Decides on the CPU how mesh particles are drawn instanced: how large the record buffer is, how
 * many records belong to a mesh, which range of records a draw covers and how one record is
 * packed. The counts CountParticleInstances leaves in its four slots are what
 * PlanParticleInstanceDraws adds up into first instances, so those hold when the records lie
 * grouped by mesh, in mesh order. Nothing is kept between calls.
 */
#include "Runtime/ParticleSystem/ParticleInstancing.h"

#include <cstring>

#include "Runtime/Math/ColorRGBA32.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ParticleSystem/ParticleMeshWriter.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

bool EnsureParticleInstanceBuffer(std::unique_ptr<ComputeBuffer>& buffer, uint32_t particleCount, uint32_t stride, bool deviceBacked,
                                  void (*waitForDevice)())
{
    if (buffer != nullptr && buffer->GetCount() >= particleCount && buffer->GetStride() == stride)
        return false;
    if (buffer != nullptr && waitForDevice != nullptr)
        waitForDevice();
    buffer.reset();
    // Worked out in 64 bits so that adding 31 can't wrap: 32 stays 32, 33 becomes 64.
    const uint64_t rounded = (uint64_t(particleCount) + kParticleInstanceBufferGranule - 1) / kParticleInstanceBufferGranule * kParticleInstanceBufferGranule;
    buffer.reset(new ComputeBuffer(ComputeBuffer::IdOnly{}, uint32_t(rounded), stride, deviceBacked));
    return true;
}

void CountParticleInstances(int meshCount, const ParticleSystemParticles& ps, size_t count, uint32_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (meshCount <= 0)
        return;
    if (meshCount == 1)
    {
        out[0] = uint32_t(count);
        return;
    }
    // The mask keeps the index inside the four slots.
    for (size_t i = 0; i < count; ++i)
        ++out[ChooseParticleMesh(meshCount, ps.randomSeed[i]) & 3];
}

int PlanParticleInstanceDraws(int meshCount, const uint32_t counts[4], const bool drawable[4], ParticleInstanceDraw out[4])
{
    int draws = 0;
    uint32_t first = 0;
    for (int k = 0; k < meshCount && k < 4; ++k)
    {
        if (counts[k] == 0)
            continue;
        if (drawable[k])
            out[draws++] = ParticleInstanceDraw{k, first, counts[k], float(first) + 0.5f};
        // Advances past a mesh that isn't drawn too: counts 3, 2, 4 with the second not drawable
        // give draws starting at 0 and 5.
        first += counts[k];
    }
    return draws;
}

ParticleUVShift ComputeParticleUVShift(bool sheetFrames, int tilesX, int tilesY, uint32_t uvChannelMask, int texCoordCount)
{
    if (!sheetFrames || tilesX <= 0 || tilesY <= 0)
        return ParticleUVShift{0.0f, 1.0f, 1.0f, 1.0f};
    const float enabled = texCoordCount >= 1 && (uvChannelMask & 1u) != 0 ? 1.0f : 0.0f;
    return ParticleUVShift{enabled, float(tilesX), 1.0f / float(tilesX), 1.0f / float(tilesY)};
}

uint32_t WriteParticleInstanceRecord(void* out, const MeshParticleMatrix& matrix, const ColorRGBA32* color, const void* tail, uint32_t tailBytes)
{
    uint8_t* o = static_cast<uint8_t*>(out);
    float columns[12];
    // Packs the columns from four floats to three.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            columns[3 * c + r] = matrix.m[c][r];
    std::memcpy(o, columns, sizeof(columns));
    uint32_t at = sizeof(columns);
    if (color != nullptr)
    {
        std::memcpy(o + at, color, sizeof(ColorRGBA32));
        at += sizeof(ColorRGBA32);
    }
    if (tailBytes != 0)
        std::memcpy(o + at, tail, tailBytes);
    return at + tailBytes;
}
