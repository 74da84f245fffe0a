// Fuzz target over the readers of the particle value types: the first input
// byte picks the reader (streamed or by name against the current tree), the
// rest is the stored data.  Whatever is read is then prepared and evaluated
// the way the kernels use it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/CurvePolynomials.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleCurveKernels.h"
#include "Runtime/ParticleSystem/ParticleGradientKernels.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "tests/Runtime/ParticleSystem/fuzz/ParticleValuesFuzzInputs.h"

namespace
{
bool QuietParticleFuzzLog(const LogEntry&) { return false; }

// Bytes are taken in whatever order T::Transfer asks for them, with no type description beside
// them. The result of the read isn't checked, so the value goes on to be used however much of the
// input it took.
template<class T>
void StreamReadValue(T& value, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    value.Transfer(reader);
    reader.GetCachedReader().End();
}

// The type tree is generated from a second, default-built T, so the layout is that of the current
// code and `value` isn't touched while it's being described. The stored bytes are then read
// against that tree by name.
template<class T>
void SafeReadValue(T& value, const std::vector<uint8_t>& bytes, const char* typeName)
{
    T described(kMemDefault);
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0, &described, sizeof described);
    generator.BeginTransfer("Base", typeName, &described, 0);
    described.Transfer(generator);
    generator.EndTransfer();
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    // Zero means the root wasn't accepted: `value` then keeps its defaults, and EndTransfer is
    // skipped because it pairs only with a begin that succeeded.
    if (reader.BeginTransfer("Base", typeName, nullptr, true) != 0)
    {
        value.Transfer(reader);
        reader.EndTransfer();
    }
}

// The results are thrown away, the second range call even overwriting the first; running the code
// on the curve is the whole test.
void UseCurve(const MinMaxCurve& curve)
{
    float lo, hi;
    curve.GetIntegralRange(lo, hi);
    curve.GetDoubleIntegralRange(lo, hi);
    // Ages include both ends, 0 and 100, and are out of order, so neighbouring particles can land
    // on distant parts of the curve.
    float age[8] = {0, 12.5f, 50, 99, 100, 3, 77, 42};
    uint32_t seeds[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float out[8];
    const ParticleCurveInput in{age, seeds, 11u};
    EvaluateCurveOverParticles4(curve, GetParticleCurveKind(curve), in, out, 0, 8);
}

void UseGradient(const MinMaxGradient& gradient)
{
    OptimizedGradient tables[2];
    gradient.BuildOptimized(tables);
    // A single gradient leaves one table to use, so it's copied to the second slot and a kernel
    // reading both finds the same colours in each.
    if (gradient.GetState() == kMinMaxGradientGradient)
        tables[1] = tables[0];
    // States other than these two go to the generic kernel without asking GetColorKernelKind.
    const bool usesTables = gradient.GetState() == kMinMaxGradientGradient || gradient.GetState() == kMinMaxGradientTwoGradients;
    float age[4] = {0, 33, 66, 100};
    uint32_t seeds[4] = {9, 8, 7, 6};
    ColorRGBA32 colors[4];
    const ColorKernelKind kind = usesTables ? GetColorKernelKind(gradient) : kColorKernelGeneric;
    ColorModule::UpdateKernel(kind, gradient, tables, ParticleColorInput{age, seeds, 4}, colors);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs on the first call only, so the callback is installed once per
    // process.
    static bool quiet = (SetLogEntryCallback(QuietParticleFuzzLog), true);
    (void)quiet;
    if (size < 1)
        return 0;
    // An input of one byte is valid and gives the reader an empty range.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    // The remainder maps every byte value to a reader: 8 % 6 is 2, the by-name curve reader.
    switch (data[0] % kFuzzReaderCount)
    {
    case kFuzzStreamedCurve:
    {
        MinMaxCurve curve(kMemDefault);
        StreamReadValue(curve, bytes);
        UseCurve(curve);
        break;
    }
    case kFuzzStreamedGradient:
    {
        MinMaxGradient gradient(kMemDefault);
        StreamReadValue(gradient, bytes);
        UseGradient(gradient);
        break;
    }
    case kFuzzSafeCurve:
    {
        MinMaxCurve curve(kMemDefault);
        SafeReadValue(curve, bytes, "MinMaxCurve");
        UseCurve(curve);
        break;
    }
    case kFuzzSafeGradient:
    {
        MinMaxGradient gradient(kMemDefault);
        SafeReadValue(gradient, bytes, "MinMaxGradient");
        UseGradient(gradient);
        break;
    }
    // Modules are only read; no kernel is run over them.
    case kFuzzSafeModules:
    {
        ParticleSystemModules modules(kMemDefault);
        SafeReadValue(modules, bytes, "ParticleSystemModules");
        break;
    }
    // With the remainder below 6, this is reached only by kFuzzStreamedModules, value 4.
    default:
    {
        ParticleSystemModules modules(kMemDefault);
        StreamReadValue(modules, bytes);
        break;
    }
    }
    return 0;
}
