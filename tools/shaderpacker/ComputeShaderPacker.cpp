/*
 * Packs one GLSL compute source into a ComputeShader asset. Each kernel is compiled to SPIR-V and
 * cross-compiled to GLSL ES and to Metal; the reflection of the Metal stage, together with the
 * bindings list at the end of its text, then becomes the resource lists of the kernel. Constant
 * buffer layouts are gathered once for the whole Metal variant, while the kernels hold just their
 * bind points. The variants are appended to the asset after the last kernel has succeeded, so a
 * failure adds nothing to it.
 */
#include "tools/shaderpacker/ComputeShaderPacker.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "Runtime/Shaders/ComputeShader.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
constexpr int kPackerGlesRenderer = 11;
constexpr int kPackerMetalRenderer = 16;

// The local size the cross-compiled text declares, 1 where it names none.
void LocalSize(const std::string& text, uint32_t size[3])
{
    const char* names[3] = {"local_size_x = ", "local_size_y = ", "local_size_z = "};
    for (int i = 0; i < 3; ++i)
    {
        const size_t at = text.find(names[i]);
        // strtoul stops at the first character that is no digit, so "local_size_x = 8,
        // local_size_y = 4" gives 8 for x.
        size[i] = at == std::string::npos ? 1u : static_cast<uint32_t>(std::strtoul(text.c_str() + at + std::strlen(names[i]), nullptr, 10));
    }
}

struct PackedBinding
{
    bool buffer;
    int metalIndex;
    std::string name;
};

// The "buffer M binding G NAME" and "texture M binding G NAME" lines of the
// Metal source's twin comment.
std::vector<PackedBinding> TwinBindings(const std::string& source)
{
    std::vector<PackedBinding> out;
    // The list stands at the end of the text, hence the search from the back. The marker is 10
    // characters long, which is the amount skipped below.
    const size_t list = source.rfind("\nbindings\n");
    if (list == std::string::npos)
        return out;
    std::istringstream lines(source.substr(list + 10));
    std::string kind, word, name;
    int index = 0, binding = 0;
    while (lines >> kind && (kind == "buffer" || kind == "texture") && lines >> index >> word >> binding >> name)
        out.push_back({kind == "buffer", index, name});
    return out;
}

ComputeShaderResource PackedResource(const std::string& name, int bindPoint, int samplerBindPoint, int texDimension)
{
    ComputeShaderResource r;
    r.name = FastPropertyName(name.c_str());
    r.bindPoint = bindPoint;
    r.samplerBindPoint = samplerBindPoint;
    r.texDimension = texDimension;
    return r;
}
} // namespace

bool PackComputeShader(const std::string& source, const std::vector<std::string>& kernels, ComputeShader& shader, std::string& error)
{
    ComputeShaderVariant gles, metal;
    gles.targetRenderer = kPackerGlesRenderer;
    metal.targetRenderer = kPackerMetalRenderer;
    metal.resourcesResolved = true;
    std::set<std::string> metalBuffers;
    for (const std::string& name : kernels)
    {
        std::vector<uint32_t> spirv;
        PackedStage glesStage, metalStage;
        // The kernel name is passed as the one keyword, so the source sees it defined as 1 and can
        // select that kernel's code.
        if (!CompileGlslToSpirv(PackerStage::kCompute, source, {name}, spirv, error) || !CrossCompileGlesCompute(spirv, glesStage, error) ||
            !CrossCompileMetal(PackerStage::kCompute, spirv, metalStage, error, "computeMain"))
        {
            error = "kernel " + name + ": " + error;
            return false;
        }
        ComputeShaderKernel kernel;
        kernel.name = FastPropertyName(name.c_str());
        // Both variants take their group size from the GLSL ES text.
        LocalSize(glesStage.source, kernel.threadGroupSize);

        // Copied before any resource is attached: the GLES kernel keeps name, group size and code,
        // and the lists filled below go to Metal alone.
        ComputeShaderKernel glesKernel = kernel;
        glesKernel.code.assign(glesStage.source.begin(), glesStage.source.end());
        gles.kernels.push_back(glesKernel);

        // Metal: the source, then the threadgroup size.
        kernel.code.assign(metalStage.source.begin(), metalStage.source.end());
        // Three little-endian words, 12 bytes in all: a size of 8 is stored as 08 00 00 00.
        for (uint32_t v : kernel.threadGroupSize)
            for (int b = 0; b < 4; ++b)
                kernel.code.push_back(static_cast<uint8_t>(v >> (8 * b)));
        const SerializedSubProgram& info = metalStage.info;
        std::set<std::string> uniformNames, sampledNames;
        for (size_t c = 0; c < info.m_ConstantBuffers.size(); ++c)
        {
            const ConstantBuffer& cb = info.m_ConstantBuffers[c];
            const std::string cbName = cb.m_Name.c_str();
            uniformNames.insert(cbName);
            const int bindPoint = c < info.m_ConstantBufferBindings.size() ? info.m_ConstantBufferBindings[c].m_Index : static_cast<int>(c);
            kernel.cbs.push_back(PackedResource(cbName, bindPoint, -1, -1));
            // Each kernel records its own binding above, but the layout is stored once per name.
            // For a buffer shared by several kernels, the layout met first is the one kept.
            if (!metalBuffers.insert(cbName).second)
                continue;
            ComputeShaderCB out;
            out.name = FastPropertyName(cbName.c_str());
            out.byteSize = cb.m_Size;
            for (const VectorParameter& v : cb.m_VectorParams)
            {
                ComputeShaderParam p;
                p.name = FastPropertyName(v.m_Name.c_str());
                p.type = v.m_Type;
                p.offset = v.m_Index;
                p.arraySize = v.m_ArraySize;
                // A vector is one row of m_Dim columns; a matrix below has its own row count and a
                // fixed 4 columns.
                p.rowCount = 1;
                p.colCount = v.m_Dim;
                out.params.push_back(p);
            }
            for (const MatrixParameter& m : cb.m_MatrixParams)
            {
                ComputeShaderParam p;
                p.name = FastPropertyName(m.m_Name.c_str());
                p.type = m.m_Type;
                p.offset = m.m_Index;
                p.arraySize = m.m_ArraySize;
                p.rowCount = m.m_RowCount;
                p.colCount = 4;
                out.params.push_back(p);
            }
            metal.constantBuffers.push_back(out);
        }
        for (const TextureParameter& t : info.m_TextureParams)
        {
            sampledNames.insert(t.m_Name.c_str());
            kernel.textures.push_back(PackedResource(t.m_Name.c_str(), t.m_Index, t.m_SamplerIndex, t.m_Dim));
        }
        // Storage buffers and images: written resources at their Metal index;
        // a buffer the kernel only reads (readonly, a const device argument)
        // is an input, so that the device does not take it for written.
        for (const PackedBinding& b : TwinBindings(metalStage.source))
        {
            // The list also names the uniform buffers and sampled textures, which are already
            // recorded above and would otherwise appear a second time as written resources.
            if ((b.buffer && uniformNames.count(b.name) != 0) || (!b.buffer && sampledNames.count(b.name) != 0))
                continue;
            if (b.buffer && metalStage.source.find("const device " + b.name + "& ") != std::string::npos)
                kernel.inBuffers.push_back(PackedResource(b.name, b.metalIndex, -1, -1));
            else
                kernel.outBuffers.push_back(PackedResource(b.name, b.metalIndex, -1, b.buffer ? -1 : 2));
        }
        metal.kernels.push_back(kernel);
    }
    // The same GLES kernels are stored twice, differing in the target level alone.
    for (int level : {3, 4})
    {
        gles.targetLevel = level;
        shader.GetVariants().push_back(gles);
    }
    shader.GetVariants().push_back(metal);
    return true;
}

// Finds the kernel names and hands the whole source to PackComputeShader. Errors get the path in
// front, before the kernel name that function adds.
bool PackComputeShaderFile(const std::string& path, ComputeShader& shader, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tests the input stream, so a file that is empty but readable passes here and is reported
    // below as having no kernel line.
    if (!in)
    {
        error = "cannot read " + path;
        return false;
    }
    const std::string source = text.str();
    std::vector<std::string> kernels;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string pragma, kind, name;
        // Further words after the name are ignored, and the spacing between words does not matter.
        if (words >> pragma >> kind >> name && pragma == "#pragma" && kind == "kernel")
            kernels.push_back(name);
    }
    if (kernels.empty())
    {
        error = path + ": no \"#pragma kernel\" line";
        return false;
    }
    if (!PackComputeShader(source, kernels, shader, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}
