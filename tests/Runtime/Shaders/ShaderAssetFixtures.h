// Fixture shaders of the shader-asset tests, made with the engine's records:
// a parsed form using every record kind, and per-platform program entries
// compressed with LZ4.
#pragma once
#include <lz4.h>

#include <cstring>
#include <vector>

#include "Runtime/Shaders/Shader.h"

namespace shaderfixture
{
// With no property given, the name keeps what its constructor set, so Value(5) and Value(10,
// "_DstBlend") differ in whether they carry a property name as well as in the number.
inline SerializedShaderFloatValue Value(float v, const char* property = nullptr)
{
    SerializedShaderFloatValue value;
    value.val = v;
    if (property != nullptr)
        value.name.Init(property);
    return value;
}

// FOG_EXP is enabled in each result, so a null keyword still yields a set of one and "SPOT" a set
// of two. CreateShaderKeyword registers a name it does not know yet, so the keyword registry has
// to be up before a call.
inline SerializedSubProgram MakeSubProgram(const char* keyword, uint32_t blobIndex)
{
    SerializedSubProgram sub;
    sub.m_BlobIndex = blobIndex;
    sub.m_Channels.Bind(0, 0);
    sub.m_Channels.Bind(3, 1);
    sub.m_Channels.Bind(4, 2);
    if (keyword != nullptr)
        sub.m_KeywordSet.Enable(CreateShaderKeyword(keyword));
    sub.m_KeywordSet.Enable(CreateShaderKeyword("FOG_EXP"));
    sub.m_ShaderHardwareTier = 1;
    sub.m_GpuProgramType = 4;
    VectorParameter st;
    st.m_Name = "_MainTex_ST";
    st.m_Index = 16;
    st.m_Dim = 4;
    st.m_Type = 0;
    sub.m_VectorParams.push_back(st);
    MatrixParameter mvp;
    mvp.m_Name = "zeruz_MatrixVP";
    mvp.m_Index = 0;
    mvp.m_RowCount = 4;
    mvp.m_Type = 0;
    sub.m_MatrixParams.push_back(mvp);
    TextureParameter tex;
    tex.m_Name = "_MainTex";
    tex.m_Index = 0;
    tex.m_SamplerIndex = 0;
    tex.m_Dim = -1;
    sub.m_TextureParams.push_back(tex);
    ConstantBuffer cb;
    cb.m_Name = "ZeruzPerMaterial";
    cb.m_Size = 32;
    // The record already pushed into the sub-program's own list goes into the buffer too, so both
    // lists carry _MainTex_ST with the same index and dimension.
    cb.m_VectorParams.push_back(st);
    StructParameter light;
    light.m_Name = "Light";
    light.m_ArraySize = 2;
    light.m_StructSize = 16;
    VectorParameter color;
    color.m_Name = "color";
    color.m_Dim = 4;
    light.m_VectorMembers.push_back(color);
    cb.m_StructParams.push_back(light);
    sub.m_ConstantBuffers.push_back(cb);
    BufferBinding binding;
    // Carries the same name as the constant buffer above, so a rename has to touch both.
    binding.m_Name = "ZeruzPerMaterial";
    binding.m_Index = 1;
    sub.m_ConstantBufferBindings.push_back(binding);
    UAVParameter uav;
    uav.m_Name = "_Output";
    uav.m_Index = 2;
    uav.m_OriginalIndex = 5;
    sub.m_UAVParams.push_back(uav);
    sub.m_Samplers.push_back(SamplerParameter{7, 3});
    sub.m_ShaderRequirements = 0x121;
    return sub;
}

// Builds a new form with fixed contents on each call, so two shaders filled from it store the same
// bytes. The round-trip test compares whole byte vectors and relies on that.
inline SerializedShader MakeParsedForm()
{
    SerializedShader shader;
    shader.m_Name = "Fixture/Colored";
    shader.m_FallbackName = "Fixture/Fallback";
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Main Color";
    color.m_Attributes = {"HDR", "Gamma"};
    color.m_Type = 0;
    color.m_Flags = 2;
    // Elements 1 and 2 keep their defaults, and the two values set here differ from each other, so
    // a swap between them would change the stored bytes.
    color.m_DefValue[0] = 1.0f;
    color.m_DefValue[3] = 0.5f;
    shader.m_PropInfo.m_Props.push_back(color);
    SerializedProperty tex;
    tex.m_Name = "_MainTex";
    tex.m_Type = 4;
    tex.m_DefTexture.m_DefaultName = "white";
    tex.m_DefTexture.m_TexDim = 2;
    shader.m_PropInfo.m_Props.push_back(tex);

    SerializedSubShader sub;
    sub.m_LOD = 100;
    sub.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID("Opaque");
    sub.m_Tags.tags[GetShaderTagID("Queue")] = GetShaderTagID("Geometry");
    SerializedPass pass;
    pass.m_Name = "FORWARD";
    pass.m_Type = 0;
    pass.m_State.m_Name = "FORWARD";
    pass.m_State.rtBlend[0].srcBlend = Value(5);
    pass.m_State.rtBlend[0].destBlend = Value(10, "_DstBlend");
    pass.m_State.rtBlend[1].colMask = Value(7);
    pass.m_State.rtSeparateBlend = true;
    pass.m_State.zTest = Value(4);
    pass.m_State.zWrite = Value(1, "_ZWrite");
    pass.m_State.culling = Value(2);
    pass.m_State.stencilOp.comp = Value(8);
    pass.m_State.fogColor.x = Value(0.25f);
    pass.m_State.fogColor.name.Init("_FogColor");
    pass.m_State.fogMode = 2;
    pass.m_State.gpuProgramID = 17;
    pass.m_State.m_LOD = 3;
    pass.m_State.lighting = true;
    pass.m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("FORWARDBASE");
    // Bits 1 and 2 give the mask 6, matching the two slots of m_Programs filled below. Filling
    // another slot means setting its bit here as well.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    // The blob indices 0, 1 and 2 run on across both slots instead of starting again in the
    // second.
    pass.m_Programs[1].m_SubPrograms.push_back(MakeSubProgram(nullptr, 0));
    pass.m_Programs[1].m_SubPrograms.push_back(MakeSubProgram("SPOT", 1));
    pass.m_Programs[2].m_SubPrograms.push_back(MakeSubProgram("SPOT", 2));
    pass.m_HasInstancingVariant = true;
    pass.m_UseName = "";
    pass.m_TextureName = "_GrabTexture";
    pass.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("FORWARDBASE");
    sub.m_Passes.push_back(pass);
    shader.m_SubShaders.push_back(sub);
    shader.m_Dependencies.push_back(SerializedShaderDependency{"BaseMapShader", "Fixture/Base"});
    shader.m_DisableNoSubshadersMessage = true;
    return shader;
}

// A program blob: the piece table, then each piece's bytes.
inline std::vector<uint8_t> MakeProgramBlob(const std::vector<std::vector<uint8_t>>& pieces)
{
    // The table takes 4 bytes for the count and 8 per piece. It is sized first so that offsets
    // read from blob.size() count from the start of the blob: two 8-byte pieces give a 20-byte
    // table, offsets 20 and 28, and 36 bytes in total.
    std::vector<uint8_t> blob(4 + 8 * pieces.size());
    const uint32_t count = static_cast<uint32_t>(pieces.size());
    std::memcpy(blob.data(), &count, 4);
    for (size_t k = 0; k < pieces.size(); ++k)
    {
        const uint32_t offset = static_cast<uint32_t>(blob.size());
        const uint32_t length = static_cast<uint32_t>(pieces[k].size());
        // data() is asked for again in each round because the insert below may reallocate. For k =
        // 1 the offset lands at byte 12 and the length at byte 16.
        std::memcpy(blob.data() + 4 + 8 * k, &offset, 4);
        std::memcpy(blob.data() + 8 + 8 * k, &length, 4);
        blob.insert(blob.end(), pieces[k].begin(), pieces[k].end());
    }
    return blob;
}

inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes)
{
    // LZ4_compressBound gives the worst case, so even data that grows when packed fits; the resize
    // below then cuts the buffer to the bytes written.
    std::vector<uint8_t> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(bytes.size()))));
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<char*>(out.data()),
        static_cast<int>(bytes.size()), static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(size));
    return out;
}

// One entry per (platform, decompressed bytes), back to back.
inline ShaderProgramBlobs MakeEntries(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& entries)
{
    // The four arrays run in parallel: element k of each describes entry k, so they must grow
    // together.
    ShaderProgramBlobs blobs;
    for (const auto& entry : entries)
    {
        const std::vector<uint8_t> packed = Compress(entry.second);
        blobs.platforms.push_back(entry.first);
        // Taken before the insert, so it is where this entry starts: if the first entry packs to
        // 30 bytes, the offsets are 0 and 30.
        blobs.offsets.push_back(static_cast<uint32_t>(blobs.compressedBlob.size()));
        blobs.compressedLengths.push_back(static_cast<uint32_t>(packed.size()));
        // An LZ4 block does not record its decoded size, so the length before packing is stored
        // beside it.
        blobs.decompressedLengths.push_back(static_cast<uint32_t>(entry.second.size()));
        blobs.compressedBlob.insert(blobs.compressedBlob.end(), packed.begin(), packed.end());
    }
    return blobs;
}
} // namespace shaderfixture
