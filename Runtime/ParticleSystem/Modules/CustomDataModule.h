// Custom data: fills the two per-particle custom data streams the renderer's
// vertex streams read, per stream either up to four curves ("vector" mode)
// or one colour ("color" mode).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

class CustomDataModule : public ParticleSystemModule
{
public:
    enum Mode
    {
        kModeDisabled = 0,
        kModeVector = 1,
        kModeColor = 2,
    };
    static constexpr int kStreams = 2;
    static constexpr int kComponents = 4;

    explicit CustomDataModule(MemLabelId label);
    void Reset() override;
    void CheckConsistency() {}
    static const char* GetTypeString() { return "CustomDataModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        char name[32];
        for (int i = 0; i < kStreams; ++i)
        {
            std::snprintf(name, sizeof(name), "mode%d", i);
            TransferClamped(transfer, mode[i], name, int32_t(kModeDisabled), int32_t(kModeColor));
            std::snprintf(name, sizeof(name), "vectorComponentCount%d", i);
            TransferClamped(transfer, vectorComponentCount[i], name, int32_t(1), int32_t(kComponents));
            std::snprintf(name, sizeof(name), "color%d", i);
            transfer.Transfer(color[i], name);
            for (int j = 0; j < kComponents; ++j)
            {
                std::snprintf(name, sizeof(name), "vector%d_%d", i, j);
                TransferMinMaxCurve(transfer, vector[i][j], name);
            }
        }
    }

    // Whether stream i is written (and so must exist in the store).
    bool WritesStream(int i) const { return enabled && mode[i] != kModeDisabled; }
    // Vector mode over [first, end) in whole groups of four; colour mode over
    // every particle of the store, whatever the range.  oneLane runs the
    // one-lane twins of the vector loops.
    void Update(ParticleSystemParticles& ps, size_t first, size_t end, bool oneLane = false) const;

    int32_t mode[kStreams] = {};
    int32_t vectorComponentCount[kStreams] = {kComponents, kComponents};
    MinMaxCurve vector[kStreams][kComponents];
    MinMaxGradient color[kStreams];
};
