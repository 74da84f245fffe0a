// Writes the seed inputs of the particle-values fuzz target: curves and
// gradients of every mode and a module block, written by the engine's
// stream writer behind their reader byte.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "tests/Runtime/ParticleSystem/fuzz/ParticleValuesFuzzInputs.h"

namespace
{
// The value is written first and the reader byte is put in front only after CompleteWriting, when
// the writer has finished with the vector. Reader values are below kFuzzReaderCount, so the
// remainder taken by the fuzz target gives the same value back.
template<class T>
std::vector<uint8_t> StreamWriteValue(T& value, uint8_t reader)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    value.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    bytes.insert(bytes.begin(), reader);
    return bytes;
}

bool WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so the file is closed even after a short write, and an
    // error while flushing also counts as failure.
    return std::fclose(f) == 0 && ok;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The folder has to exist already, since fopen doesn't create directories.
    const std::string folder = argv[1];
    std::vector<std::vector<uint8_t>> seeds;
    for (uint16_t mode = 0; mode < 4; ++mode)
    {
        MinMaxCurve curve(kMemDefault);
        curve.Reset(mode, 1.5f);
        // Four keys replace the maximum curve here, with values that dip to -1 and a last key at
        // 0.9, short of 1.
        if (mode == kMinMaxCurveTwoCurves)
        {
            const Keyframe keys[4] = {Keyframe(0, 0), Keyframe(0.2f, 1), Keyframe(0.7f, -1), Keyframe(0.9f, 2)};
            curve.EditMaxCurve().Assign(keys, 4);
        }
        seeds.push_back(StreamWriteValue(curve, kFuzzStreamedCurve));
        // The same bytes serve the by-name reader, because its tree describes the current types,
        // which are also what the writer stores.
        seeds.push_back(StreamWriteValue(curve, kFuzzSafeCurve));
    }
    for (uint16_t mode = 0; mode < 5; ++mode)
    {
        MinMaxGradient gradient(kMemDefault);
        gradient.Reset(mode);
        if (MinMaxGradient::UsesMaxGradient(mode))
        {
            // Three colour keys are in use: the third is set to red, while the first two keep the
            // colours Reset gave them. The times 30000 and 65535 keep the second key before the
            // third.
            Gradient& g = gradient.EditMaxGradient();
            g.m_NumColorKeys = 3;
            g.m_Keys[2] = ColorRGBAf(1, 0, 0, 1);
            g.m_ColorTimes[1] = 30000;
            g.m_ColorTimes[2] = 65535;
            g.m_Mode = mode == kMinMaxGradientRandomColor ? kGradientModeFixed : kGradientModeBlend;
        }
        seeds.push_back(StreamWriteValue(gradient, kFuzzStreamedGradient));
        seeds.push_back(StreamWriteValue(gradient, kFuzzSafeGradient));
    }
    // One object is changed step by step, so the noise module enabled here stays enabled in the
    // two later module seeds.
    ParticleSystemModules modules(kMemDefault);
    modules.m_NoiseModule.enabled = true;
    seeds.push_back(StreamWriteValue(modules, kFuzzStreamedModules));
    // The collision, trigger and sub-emitter modules with settings and a
    // list of sub-emitters, for both readers.
    modules.m_CollisionModule.enabled = true;
    modules.m_CollisionModule.type = 1;
    modules.m_CollisionModule.quality = 1;
    modules.m_CollisionModule.bounce.Reset(kMinMaxCurveTwoConstants, 0.5f);
    modules.m_TriggerModule.enabled = true;
    modules.m_TriggerModule.enter = 2;
    modules.m_SubModule.enabled = true;
    // Entry 0 keeps its defaults, entry 1 differs in type and entry 2 in properties, so the stored
    // list isn't uniform.
    modules.m_SubModule.subEmitters.resize(3);
    modules.m_SubModule.subEmitters[1].type = 2;
    modules.m_SubModule.subEmitters[2].properties = 31;
    seeds.push_back(StreamWriteValue(modules, kFuzzStreamedModules));
    seeds.push_back(StreamWriteValue(modules, kFuzzSafeModules));
    // Names follow the order of the pushes: 8 curve seeds, 10 gradient seeds and 3 module seeds
    // give seed0 to seed20, with the modules at 18 to 20. The first failed write ends the program
    // with 1 and leaves the earlier files in place.
    for (size_t i = 0; i < seeds.size(); ++i)
        if (!WriteSeed(folder + "/seed" + std::to_string(i), seeds[i]))
            return 1;
    return 0;
}
