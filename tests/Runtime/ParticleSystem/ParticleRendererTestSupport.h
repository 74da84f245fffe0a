// What the particle renderer's tests share: a small particle store and the
// frame of a camera looking along +z.
#pragma once
#include <cstddef>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// A store of n particles at the given positions, size 1, rotation 0, age 0.
struct TestParticles
{
    ParticleSystemParticles ps{kMemDefault};
    std::vector<ColorRGBA32> colors;

    explicit TestParticles(size_t n)
    {
        const size_t padded = (n + 3) / 4 * 4;
        for (auto* s : {&ps.position[0], &ps.position[1], &ps.position[2], &ps.rotation[0], &ps.rotation[1], &ps.rotation[2], &ps.startSize[0],
                        &ps.startSize[1], &ps.startSize[2], &ps.agePercent, &ps.invStartLifetime})
        {
            s->reserve(32);
            s->resize_initialized(padded, 0.0f);
        }
        ps.randomSeed.reserve(32);
        ps.randomSeed.resize_initialized(padded, 12345u);
        for (size_t i = 0; i < padded; ++i)
            ps.startSize[0][i] = ps.startSize[1][i] = ps.startSize[2][i] = 1.0f;
        for (size_t i = 0; i < padded; ++i)
            colors.push_back(ColorRGBA32(uint8_t(10 * i), uint8_t(255 - i), 7, 255));
        // The store's count is its streams' size: the real particles only.
        for (auto* s : {&ps.position[0], &ps.position[1], &ps.position[2]})
            s->resize_initialized(n, 0.0f);
    }
    void Place(size_t i, float x, float y, float z)
    {
        ps.position[0][i] = x;
        ps.position[1][i] = y;
        ps.position[2][i] = z;
    }
};

inline ParticleBillboardParams ViewParams()
{
    ParticleBillboardParams p;
    p.particleToWorld.SetIdentity();
    p.axisRight = Vector3f(1, 0, 0);
    p.axisUp = Vector3f(0, 1, 0);
    p.axisForward = Vector3f(0, 0, 1);
    p.normalBend = 0.0f;
    return p;
}

