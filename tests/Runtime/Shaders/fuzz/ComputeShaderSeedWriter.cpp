// Writes the seeds of the compute shader fuzz target into the given folder:
// a stored compute shader with two variants (kernels with code, every kind
// of resource list and a constant buffer), for the streamed and the
// by-name read.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ComputeShader.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterComputeShaderClass();
    InitializeObjectModel();
    ComputeShader* shader =
        static_cast<ComputeShader*>(Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName("Seed");
    // Renderer 11 gets level 3 with resourcesResolved false, renderer 16 gets level 0 with it
    // true, so the seed stores both values of the flag.
    for (int renderer : {11, 16})
    {
        ComputeShaderVariant v;
        v.targetRenderer = renderer;
        v.targetLevel = renderer == 11 ? 3 : 0;
        v.resourcesResolved = renderer == 16;
        ComputeShaderCB cb;
        cb.name = FastPropertyName("Params");
        cb.byteSize = 32;
        ComputeShaderParam p;
        p.name = FastPropertyName("_MainTex");
        p.type = 1;
        p.colCount = 4;
        p.rowCount = 1;
        cb.params.push_back(p);
        v.constantBuffers.push_back(cb);
        ComputeShaderKernel k;
        k.name = FastPropertyName("Main");
        // One resource is reused for four lists. push_back stores a copy, so later changes leave
        // earlier entries alone, but fields not set again carry over: Source and Result keep
        // bindPoint 0 and the texDimension 3 set for _Volume.
        ComputeShaderResource r;
        r.name = FastPropertyName("Params");
        r.bindPoint = 0;
        k.cbs.push_back(r);
        r.name = FastPropertyName("_Volume");
        r.texDimension = 3;
        k.textures.push_back(r);
        k.builtinSamplers.push_back({0x11u, 1});
        r.name = FastPropertyName("Source");
        k.inBuffers.push_back(r);
        r.name = FastPropertyName("Result");
        k.outBuffers.push_back(r);
        k.code = {'k', 'e', 'r', 'n', 'e'};
        k.threadGroupSize[0] = 64;
        v.kernels.push_back(k);
        shader->GetVariants().push_back(v);
    }
    std::vector<uint8_t> bytes;
    // The fuzz target passes the same flag when it reads, so the layout written here is the one it
    // expects.
    WriteObjectToVector(*shader, bytes, kReadWriteFromSerializedFile);
    DestroySingleObject(shader);
    // Both files hold the same payload and differ in the leading byte, which the target takes
    // modulo 2: compute_0 is read streamed, compute_1 by name.
    for (int mode : {0, 1})
    {
        const std::string path = std::string(argv[1]) + "/compute_" + std::to_string(mode);
        FILE* f = std::fopen(path.c_str(), "wb");
        // fopen creates no folders, so the one given must exist. Exit code 1 means a file could
        // not be opened, 2 a wrong argument count.
        if (f == nullptr)
            return 1;
        std::fputc(mode, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ShutdownObjectModel();
    return 0;
}
