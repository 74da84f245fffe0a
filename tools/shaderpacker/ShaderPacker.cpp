/*
 * Turns a text description of a shader and its GLSL stage files into a serialized Shader with
 * programs for GLES 3 and Metal. The description is parsed into plain structures, each stage is
 * compiled to SPIR-V by glslang, and SPIRV-Cross translates that while its reflection supplies
 * channels, buffers and textures. Metal text carries a GLSL ES twin in a comment, with a list
 * pairing Metal indices and GL bindings. Stored variants find their code by piece index, so the
 * piece lists of both platforms must grow in step. The single-stage and compute entry points share
 * the same compile steps.
 */
#include "tools/shaderpacker/ShaderPacker.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "Runtime/Serialize/TransferUtility.h"
#include "tools/shaderpacker/SubProgramBinaryWriter.h"

namespace
{
// Whitespace-separated tokens; "..." is one token without its quotes.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')
        {
            ++i;
            continue;
        }
        // A comment starts only where a token could start: in a#b the sign is part of the word,
        // and between quotes it is plain text.
        if (line[i] == '#')
            break;
        if (line[i] == '"')
        {
            const size_t end = line.find('"', i + 1);
            // Without a closing quote the token runs to the end of the line. An empty pair of
            // quotes still gives a token, so it counts towards the word count that the parser
            // checks.
            out.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
            continue;
        }
        size_t end = i;
        // Only white space ends a bare word, so a quote in the middle of one is kept as an
        // ordinary character.
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

// Accepts the text only if all of it is a number: "1.5" passes, while "1.5x" and an empty text
// fail. The output is assigned even on failure, so callers must look at the result first.
bool ToFloat(const std::string& text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == 0;
}

// Paired by position with the values array in StateValue. A new key needs its field at the same
// index there; "zTest" is number 8 in both.
const char* const kStateKeys[] = {"srcBlend", "destBlend", "srcBlendAlpha", "destBlendAlpha", "blendOp", "blendOpAlpha", "colMask", "zClip",
    "zTest", "zWrite", "culling", "offsetFactor", "offsetUnits", "alphaToMask", "stencilReadMask", "stencilWriteMask", "stencilRef",
    "stencilComp", "stencilPass", "stencilFail", "stencilZFail"};

// Returns a pointer into the given state, valid no longer than that state, or null for an unknown
// key. The parser uses it merely to check a name, and PackShader uses it to write the value. The
// blend keys reach the first render target's entry alone.
SerializedShaderFloatValue* StateValue(SerializedShaderState& state, const std::string& key)
{
    SerializedShaderRTBlendState& b = state.rtBlend[0];
    SerializedShaderFloatValue* values[] = {&b.srcBlend, &b.destBlend, &b.srcBlendAlpha, &b.destBlendAlpha, &b.blendOp, &b.blendOpAlpha,
        &b.colMask, &state.zClip, &state.zTest, &state.zWrite, &state.culling, &state.offsetFactor, &state.offsetUnits, &state.alphaToMask,
        &state.stencilReadMask, &state.stencilWriteMask, &state.stencilRef, &state.stencilOp.comp, &state.stencilOp.pass,
        &state.stencilOp.fail, &state.stencilOp.zFail};
    for (size_t i = 0; i < sizeof(kStateKeys) / sizeof(kStateKeys[0]); ++i)
        if (key == kStateKeys[i])
            return values[i];
    return nullptr;
}

// Vertex input names and the mesh channel each one reads.
int ChannelOfInput(const std::string& name)
{
    // Names must match exactly, including the trailing digit; any other name gives -1.
    static const std::pair<const char*, int> kInputs[] = {{"in_POSITION0", 0}, {"in_NORMAL0", 1}, {"in_TANGENT0", 2}, {"in_COLOR0", 3},
        {"in_TEXCOORD0", 4}, {"in_TEXCOORD1", 5}, {"in_TEXCOORD2", 6}, {"in_TEXCOORD3", 7}, {"in_TEXCOORD4", 8}, {"in_TEXCOORD5", 9},
        {"in_TEXCOORD6", 10}, {"in_TEXCOORD7", 11}};
    for (const auto& input : kInputs)
        if (name == input.first)
            return input.second;
    return -1;
}

bool ReadFile(const std::string& path, std::string& text)
{
    // Binary mode keeps the bytes as they are on disk. If the file cannot be opened, the output
    // text is left untouched.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Owns the SPIRV-Cross context, which in turn owns the parsed module, the compiler and the strings
// they return. The destructor releases them on each early return of CrossCompile.
struct Context
{
    spvc_context context = nullptr;
    ~Context()
    {
        if (context != nullptr)
            spvc_context_destroy(context);
    }
};

// Data type code of a reflected member: 0 float, 1 int, 2 bool, 5 uint.
int32_t TypeCode(spvc_basetype base)
{
    switch (base)
    {
        case SPVC_BASETYPE_INT32: return 1;
        case SPVC_BASETYPE_BOOLEAN: return 2;
        case SPVC_BASETYPE_UINT32: return 5;
        default: return 0;
    }
}

// Channels, constant buffers and textures of a compiled stage.
void Reflect(spvc_compiler compiler, spvc_resources resources, PackerStage stage, bool metal, SerializedSubProgram& info)
{
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    // Only vertex inputs have mesh channels. For in_TEXCOORD0 at location 2, Metal binds channel 4
    // to 13 + 2 = 15, while GLES binds channel 4 to 4.
    if (stage == PackerStage::kVertex)
    {
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
        for (size_t i = 0; i < count; ++i)
        {
            const int channel = ChannelOfInput(list[i].name);
            const unsigned location = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation);
            // Metal reads attribute n from vertex-buffer slot 13 + n.
            info.m_Channels.Bind(channel, metal ? static_cast<int32_t>(13 + location) : channel);
        }
    }
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
    for (size_t i = 0; i < count; ++i)
    {
        spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].base_type_id);
        size_t size = 0;
        spvc_compiler_get_declared_struct_size(compiler, type, &size);
        const char* blockName = spvc_compiler_get_name(compiler, list[i].base_type_id);
        // The block's type name comes first, and the name of the resource itself is used when the
        // type has none.
        const core::string name = blockName != nullptr && *blockName ? blockName : list[i].name;
        info.AddConstantBuffer(name, static_cast<int32_t>(size));
        // For Metal the index is the number of bindings recorded so far, so the third block gets
        // 2. CrossCompile assigns msl_buffer by the same count over the same list; the two must
        // agree, or the reflection would point at the wrong argument.
        const unsigned binding = metal ? static_cast<unsigned>(info.m_ConstantBufferBindings.size())
                                       : spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
        info.AddConstantBufferBinding(name, static_cast<int32_t>(binding));
        const unsigned members = spvc_type_get_num_member_types(type);
        for (unsigned m = 0; m < members; ++m)
        {
            unsigned offset = 0;
            spvc_compiler_type_struct_member_offset(compiler, type, m, &offset);
            spvc_type member = spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(type, m));
            const char* memberName = spvc_compiler_get_member_name(compiler, list[i].base_type_id, m);
            // An array size of 0 marks a member that is no array, as distinct from an array of one
            // element.
            const int32_t arraySize = spvc_type_get_num_array_dimensions(member) > 0 ? static_cast<int32_t>(spvc_type_get_array_dimension(member, 0)) : 0;
            const int32_t code = TypeCode(spvc_type_get_basetype(member));
            const unsigned columns = spvc_type_get_columns(member);
            const unsigned rows = spvc_type_get_vector_size(member);
            // More than one column makes a matrix. A vec3 becomes a vector of 3, and a mat4 a
            // matrix with 4 rows.
            if (columns > 1)
                info.AddMatrixParam(memberName, static_cast<int32_t>(offset), arraySize, code, static_cast<int32_t>(rows));
            else
                info.AddVectorParam(memberName, static_cast<int32_t>(offset), arraySize, code, static_cast<int32_t>(rows));
        }
    }
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
    for (size_t i = 0; i < count; ++i)
    {
        spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].type_id);
        int32_t dim = 2;
        // Dimension codes are 2 for 2D, 3 for 3D, 4 for cube and 5 for 2D arrays. The first three
        // are the codes the parser gives texture properties.
        switch (spvc_type_get_image_dimension(type))
        {
            case SpvDim3D: dim = 3; break;
            case SpvDimCube: dim = 4; break;
            default: dim = spvc_type_get_image_arrayed(type) ? 5 : 2; break;
        }
        // The list position is also what CrossCompile assigns as Metal texture and sampler index,
        // so one number serves for both below.
        const int32_t index = static_cast<int32_t>(metal ? i : spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding));
        info.AddTextureParam(list[i].name, index, index, spvc_type_get_image_multisampled(type) != 0, dim);
    }
}

SpvExecutionModel ModelOf(PackerStage stage)
{
    switch (stage)
    {
        case PackerStage::kVertex: return SpvExecutionModelVertex;
        case PackerStage::kFragment: return SpvExecutionModelFragment;
        default: return SpvExecutionModelGLCompute;
    }
}

// Storage buffers and images take the Metal indices after the uniform
// buffers and sampled textures; their lines of the twin's bindings list
// pair each Metal index with the GL binding the twin keeps.
void BindStorage(spvc_compiler compiler, spvc_resources resources, PackerStage stage, std::string* bindings)
{
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
    // Storage resources continue the numbering that the uniform buffers and sampled textures
    // began. With two uniform buffers and one sampled texture, the first storage buffer gets
    // buffer index 2 and the first image gets texture index 1.
    const size_t firstBuffer = count;
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
    const size_t firstImage = count;
    const struct
    {
        spvc_resource_type type;
        size_t first;
        bool buffer;
    } kinds[] = {{SPVC_RESOURCE_TYPE_STORAGE_BUFFER, firstBuffer, true}, {SPVC_RESOURCE_TYPE_STORAGE_IMAGE, firstImage, false}};
    for (const auto& kind : kinds)
    {
        spvc_resources_get_resource_list_for_type(resources, kind.type, &list, &count);
        for (size_t i = 0; i < count; ++i)
        {
            spvc_msl_resource_binding binding;
            spvc_msl_resource_binding_init(&binding);
            binding.stage = ModelOf(stage);
            // Stage, descriptor set and binding are the key by which SPIRV-Cross recognises the
            // resource; the msl_ fields are the answer it then uses.
            binding.desc_set = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationDescriptorSet);
            binding.binding = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
            const unsigned index = static_cast<unsigned>(kind.first + i);
            if (kind.buffer)
                binding.msl_buffer = index;
            else
                binding.msl_texture = index;
            spvc_compiler_msl_add_resource_binding(compiler, &binding);
            // One line for each resource in the form that TwinBindings of the compute packer reads
            // back: kind, Metal index, the word "binding", GL binding, name.
            if (bindings != nullptr)
                *bindings += std::string(kind.buffer ? "buffer " : "texture ") + std::to_string(index) + " binding " +
                             std::to_string(binding.binding) + " " + list[i].name + "\n";
        }
    }
}

bool CrossCompile(spvc_backend backend, PackerStage stage, const std::vector<uint32_t>& spirv, unsigned glslVersion, bool fixClipSpace,
    bool stripInputLocations, PackedStage* reflectInto, std::string& source, std::string* entryName, std::string& error,
    std::string* storageBindings = nullptr, const std::string& renameEntry = std::string())
{
    // Parses, reflects, adjusts bindings and compiles, in that order: reflection has to see the
    // decorations before they are stripped, and each change to the compiler has to come before the
    // compile call.
    Context ctx;
    if (spvc_context_create(&ctx.context) != SPVC_SUCCESS)
        return false;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    // The compiler takes over the parsed module, so there is nothing to free separately.
    if (spvc_context_parse_spirv(ctx.context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(ctx.context, backend, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) != SPVC_SUCCESS)
    {
        error = spvc_context_get_last_error_string(ctx.context);
        return false;
    }
    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(compiler, &options);
    if (backend == SPVC_BACKEND_GLSL)
    {
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, glslVersion);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_TRUE);
        // Used for the Metal twin. The vertex position is converted from a 0 to w depth range to
        // the -w to w range of GL, and its y is negated.
        if (fixClipSpace)
        {
            spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FIXUP_DEPTH_CONVENTION, SPVC_TRUE);
            spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FLIP_VERTEX_Y, SPVC_TRUE);
        }
    }
    else
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_MSL_VERSION, SPVC_MAKE_MSL_VERSION(2, 0, 0));
    spvc_compiler_install_compiler_options(compiler, options);

    spvc_resources resources = nullptr;
    spvc_compiler_create_shader_resources(compiler, &resources);
    if (reflectInto != nullptr)
        Reflect(compiler, resources, stage, backend == SPVC_BACKEND_MSL, reflectInto->info);
    // Without the location decoration the GLSL ES inputs carry no layout qualifier, and the
    // attribute locations are left to the GL program. Reflect has already run, so its channels are
    // not affected.
    if (stripInputLocations && stage == PackerStage::kVertex)
    {
        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
        for (size_t i = 0; i < count; ++i)
            spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationLocation);
    }
    if (backend == SPVC_BACKEND_MSL)
    {
        // Buffer arguments numbered from 0 in reflection order.
        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
        const SpvExecutionModel model = ModelOf(stage);
        for (size_t i = 0; i < count; ++i)
        {
            // Explicit bindings keep SPIRV-Cross from choosing its own numbers, which need not
            // match those Reflect has recorded.
            spvc_msl_resource_binding binding;
            spvc_msl_resource_binding_init(&binding);
            binding.stage = model;
            binding.desc_set = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationDescriptorSet);
            binding.binding = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
            binding.msl_buffer = static_cast<unsigned>(i);
            spvc_compiler_msl_add_resource_binding(compiler, &binding);
        }
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
        for (size_t i = 0; i < count; ++i)
        {
            spvc_msl_resource_binding binding;
            spvc_msl_resource_binding_init(&binding);
            binding.stage = model;
            binding.desc_set = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationDescriptorSet);
            binding.binding = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
            binding.msl_texture = static_cast<unsigned>(i);
            // Texture and sampler share one index, just as Reflect stores the same number for
            // both.
            binding.msl_sampler = static_cast<unsigned>(i);
            spvc_compiler_msl_add_resource_binding(compiler, &binding);
        }
        // Runs after the loops above since its indices start where theirs end; with no list to
        // fill, it still sets the bindings.
        BindStorage(compiler, resources, stage, storageBindings);
    }
    // Built-in programs look their functions up by fixed names.
    const std::string entry = renameEntry.empty() ? "main" : renameEntry;
    // The rename must precede compilation, as the new name has to appear in the generated text. An
    // empty name leaves "main" in place.
    if (!renameEntry.empty() && spvc_compiler_rename_entry_point(compiler, "main", entry.c_str(), ModelOf(stage)) != SPVC_SUCCESS)
    {
        error = spvc_context_get_last_error_string(ctx.context);
        return false;
    }
    const char* text = nullptr;
    if (spvc_compiler_compile(compiler, &text) != SPVC_SUCCESS)
    {
        error = spvc_context_get_last_error_string(ctx.context);
        return false;
    }
    // The text belongs to the context, which is destroyed on return, so it is copied here.
    source = text;
    if (entryName != nullptr)
    {
        // The entry point can be renamed in the output, since "main" is not usable as a Metal
        // function name. The name actually written is what a Metal program must be looked up by.
        const char* name = spvc_compiler_get_cleansed_entry_point_name(compiler, entry.c_str(), ModelOf(stage));
        *entryName = name != nullptr ? name : "main0";
    }
    return true;
}

// Ties glslang's process-wide setup and teardown to the life of one object. The static instance in
// CompileGlslToSpirv is built on the first compile and destroyed when the program exits.
struct GlslangProcess
{
    GlslangProcess() { glslang::InitializeProcess(); }
    ~GlslangProcess() { glslang::FinalizeProcess(); }
};
} // namespace

bool ParseShaderDescription(const std::string& text, ShaderDescription& out, std::string& error)
{
    // The output is cleared first and filled while reading, so after a failure it holds whatever
    // was read up to that line.
    out = ShaderDescription();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    // The block that is open at the moment. Both pointers refer to elements of growing vectors, so
    // they are set again right after each emplace_back; an older pointer could be left dangling by
    // a reallocation.
    PackerSubShader* sub = nullptr;
    PackerPass* pass = nullptr;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(in, line))
    {
        ++lineNumber;
        const std::vector<std::string> t = Tokens(line);
        if (t.empty())
            continue;
        const std::string& key = t[0];
        // Each branch tests the key, the word count and, where it matters, the open block. A known
        // key with the wrong number of words, or outside its block, therefore drops through to the
        // final error.
        if (key == "Shader" && t.size() == 2)
            out.name = t[1];
        else if (key == "Fallback" && t.size() == 2)
            out.fallback = t[1];
        else if (key == "Property" && t.size() >= 4)
        {
            SerializedProperty p;
            p.m_Name = t[1].c_str();
            p.m_Description = t[2].c_str();
            // The position in this table is the stored type number: Color 0, Vector 1, Float 2,
            // Range 3, Texture 4. The comparisons below depend on that order.
            static const char* const kTypes[] = {"Color", "Vector", "Float", "Range", "Texture"};
            p.m_Type = -1;
            for (int i = 0; i < 5; ++i)
                if (t[3] == kTypes[i])
                    p.m_Type = i;
            if (p.m_Type < 0)
                return fail("unknown property type " + t[3]);
            size_t at = 4;
            if (p.m_Type == 4)
            {
                if (t.size() < 6)
                    return fail("a texture property needs a dimension and a default");
                // Any word other than "3D" or "Cube" is taken as 2D.
                p.m_DefTexture.m_TexDim = t[4] == "3D" ? 3 : t[4] == "Cube" ? 4 : 2;
                p.m_DefTexture.m_DefaultName = t[5].c_str();
                at = 6;
            }
            else
            {
                // Color and Vector need four numbers, Range three and Float one. A Range line such
                // as Property _Gloss "Gloss" Range 0.5 0 1 has seven words, and the position moves
                // from 4 to 7.
                const size_t values = p.m_Type <= 1 ? 4 : p.m_Type == 3 ? 3 : 1;
                for (size_t i = 0; i < values; ++i, ++at)
                    if (at >= t.size() || !ToFloat(t[at], p.m_DefValue[i]))
                        return fail("property " + t[1] + " needs " + std::to_string(values) + " numbers");
            }
            if (at + 1 < t.size() && t[at] == "Flags")
            {
                // Base 0 lets the flags be written as decimal or with a 0x prefix, so 16 and 0x10
                // are the same.
                p.m_Flags = static_cast<uint32_t>(std::strtoul(t[at + 1].c_str(), nullptr, 0));
                at += 2;
            }
            // The position has moved past all words understood so far, so anything left over is an
            // error and not silently dropped.
            if (at != t.size())
                return fail("unexpected text after property " + t[1]);
            out.properties.push_back(p);
        }
        else if (key == "SubShader" && t.size() == 1)
        {
            out.subShaders.emplace_back();
            sub = &out.subShaders.back();
            // Closing the pass sends the Tag and LOD lines that follow to the new sub-shader. Once
            // a pass has been opened, tags go to that pass and LOD is no longer accepted.
            pass = nullptr;
        }
        else if (key == "Pass" && t.size() == 1 && sub != nullptr)
        {
            sub->passes.emplace_back();
            pass = &sub->passes.back();
        }
        else if (key == "GrabPass" && t.size() <= 2 && sub != nullptr)
        {
            sub->passes.emplace_back();
            pass = &sub->passes.back();
            // A grab pass is an ordinary element of the pass list, so it keeps its place among the
            // others. Its texture name is optional and stays empty when not given.
            pass->grab = true;
            if (t.size() == 2)
                pass->grabTextureName = t[1];
        }
        else if (key == "LOD" && t.size() == 2 && sub != nullptr && pass == nullptr)
            sub->lod = std::atoi(t[1].c_str());
        else if (key == "Tag" && t.size() == 3 && sub != nullptr)
            (pass != nullptr ? pass->tags : sub->tags).emplace_back(t[1], t[2]);
        else if (key == "Name" && t.size() == 2 && pass != nullptr)
            pass->name = t[1];
        else if (key == "State" && t.size() == 3 && pass != nullptr)
        {
            // A throwaway state, used just to test the key. Unknown names are refused here with a
            // line number, and PackShader can later use the pointer without a check.
            SerializedShaderState probe;
            if (StateValue(probe, t[1]) == nullptr)
                return fail("unknown render state " + t[1]);
            PackerValue v;
            // The brackets must enclose at least one character: "[_ZTest]" names the property
            // _ZTest, while "[]" is tried as a number and fails.
            if (t[2].size() > 2 && t[2].front() == '[' && t[2].back() == ']')
                v.property = t[2].substr(1, t[2].size() - 2);
            else if (!ToFloat(t[2], v.value))
                return fail("state " + t[1] + " needs a number or [property]");
            pass->state.emplace_back(t[1], v);
        }
        else if (key == "Keywords" && pass != nullptr)
            pass->keywordSets.emplace_back(t.begin() + 1, t.end());
        else if (key == "Vertex" && t.size() == 2 && pass != nullptr)
            pass->vertexFile = t[1];
        else if (key == "Fragment" && t.size() == 2 && pass != nullptr)
            pass->fragmentFile = t[1];
        else
            return fail("cannot read \"" + line + "\"");
    }
    // The checks from here on run after the last line was read, so their messages carry the number
    // of that last line.
    if (out.name.empty())
        return fail("no Shader name");
    for (PackerSubShader& s : out.subShaders)
        for (PackerPass& p : s.passes)
        {
            if (p.grab)
            {
                if (!p.vertexFile.empty() || !p.fragmentFile.empty() || !p.keywordSets.empty() || !p.state.empty())
                    return fail("a GrabPass has no programs, keywords or states");
                continue;
            }
            if (p.vertexFile.empty() || p.fragmentFile.empty())
                return fail("a pass needs a Vertex and a Fragment file");
            // The packer loops over keyword sets, so a pass that lists none gets one empty set and
            // is still compiled once. A Keywords line without words gives the same empty set.
            if (p.keywordSets.empty())
                p.keywordSets.emplace_back();
        }
    return true;
}

bool CompileGlslToSpirv(PackerStage stage, const std::string& source, const std::vector<std::string>& keywords,
    std::vector<uint32_t>& spirv, std::string& error)
{
    // Built on the first call, before any other use of glslang in this function.
    static GlslangProcess s_Process;
    const EShLanguage language = stage == PackerStage::kVertex     ? EShLangVertex
                                 : stage == PackerStage::kFragment ? EShLangFragment
                                                                   : EShLangCompute;
    glslang::TShader shader(language);
    const char* text = source.c_str();
    shader.setStrings(&text, 1);
    std::string preamble;
    // Each keyword becomes a macro with the value 1, for instance "#define SPOT 1". The preamble
    // is read ahead of the source, so the source can keep its #version line at its own top.
    for (const std::string& k : keywords)
        preamble += "#define " + k + " 1\n";
    shader.setPreamble(preamble.c_str());
    shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientOpenGL, 450);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Inputs, outputs and resources without an explicit location or binding are given one. The
    // later stages read these decorations from the SPIR-V, so they have to be there.
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    if (!shader.parse(GetDefaultResources(), 450, false, EShMsgDefault))
    {
        error = shader.getInfoLog();
        return false;
    }
    // Declared after the shader and therefore destroyed before it, as glslang requires of a
    // program that refers to its shaders.
    glslang::TProgram program;
    program.addShader(&shader);
    // The automatic bindings are settled by mapIO, which needs the linked program and must run
    // before the SPIR-V is generated.
    if (!program.link(EShMsgDefault) || !program.mapIO())
    {
        error = program.getInfoLog();
        return false;
    }
    spirv.clear();
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv);
    return !spirv.empty();
}

bool CrossCompileGles(PackerStage stage, const std::vector<uint32_t>& spirv, PackedStage& out, std::string& error)
{
    // Version 300 with the input locations stripped. The clip space is left alone, as this text is
    // for GL itself.
    return CrossCompile(SPVC_BACKEND_GLSL, stage, spirv, 300, false, true, &out, out.source, nullptr, error);
}

bool CrossCompileGlesCompute(const std::vector<uint32_t>& spirv, PackedStage& out, std::string& error)
{
    // Compute shaders need at least GLSL ES 3.10, hence the higher version.
    return CrossCompile(SPVC_BACKEND_GLSL, PackerStage::kCompute, spirv, 310, false, false, &out, out.source, nullptr, error);
}

bool CrossCompileMetal(PackerStage stage, const std::vector<uint32_t>& spirv, PackedStage& out, std::string& error, const std::string& entryName)
{
    std::string metal, twin, storage;
    // The first of two runs over the same SPIR-V. It yields the Metal text, the entry name, the
    // reflection returned to the caller and the lines for storage resources.
    if (!CrossCompile(SPVC_BACKEND_MSL, stage, spirv, 0, false, false, &out, metal, &out.entryName, error, &storage, entryName))
        return false;
    // The stand-in runs the twin: GLSL ES 3.10 of the same SPIR-V in the
    // depth range 0..1 with y flipped, and where each Metal buffer and
    // texture argument is bound in GL.
    PackedStage gl;
    if (!CrossCompile(SPVC_BACKEND_GLSL, stage, spirv, 310, true, false, &gl, twin, nullptr, error))
        return false;
    // Both reflections list the resources in the same order.
    std::string map;
    // Pairs entry i of both reflections: a block with Metal index 0 and GL binding 3 gives "buffer
    // 0 binding 3" and its name. This holds as long as Reflect walks the resources the same way
    // for both backends.
    for (size_t i = 0; i < out.info.m_ConstantBufferBindings.size() && i < gl.info.m_ConstantBufferBindings.size(); ++i)
        map += "buffer " + std::to_string(out.info.m_ConstantBufferBindings[i].m_Index) + " binding " +
               std::to_string(gl.info.m_ConstantBufferBindings[i].m_Index) + " " + out.info.m_ConstantBufferBindings[i].m_Name.c_str() + "\n";
    for (size_t i = 0; i < out.info.m_TextureParams.size() && i < gl.info.m_TextureParams.size(); ++i)
        map += "texture " + std::to_string(out.info.m_TextureParams[i].m_Index) + " binding " +
               std::to_string(gl.info.m_TextureParams[i].m_Index) + " " + out.info.m_TextureParams[i].m_Name.c_str() + "\n";
    map += storage;
    // To the Metal compiler the twin is just a comment. Its opening words, the "bindings" marker
    // and the closing sign are a small format of their own; the compute packer searches for that
    // marker, so the spelling has to be kept on both sides.
    out.source = metal + "\n/* GLSL ES twin of " + out.entryName + "\n" + twin + "\nbindings\n" + map + "*/\n";
    return true;
}

std::string MakeGlesProgramText(const std::string& vertex, const std::string& fragment)
{
    // Both stages share one text, and defining VERTEX or FRAGMENT selects one. Each source should
    // end with a newline, or its last line would run into the #endif.
    return "#ifdef VERTEX\n" + vertex + "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n";
}

// Takes one stage back out of the text made by MakeGlesProgramText, without the guards. The result
// is empty if the stage is not there.
std::string ExtractGlesStage(const std::string& text, const char* stage)
{
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const size_t begin = text.find(open);
    if (begin == std::string::npos)
        return std::string();
    const size_t start = begin + open.size();
    // The stage ends where an #endif is directly followed by another #ifdef, or at the last #endif
    // of the text when no such place follows. A conditional inside the last stage therefore does
    // not cut it short unless that pair of lines occurs in it.
    const size_t end = text.find("#endif\n#ifdef ", start);
    const size_t last = end != std::string::npos ? end : text.rfind("#endif\n");
    return last == std::string::npos || last < start ? std::string() : text.substr(start, last - start);
}

std::vector<uint8_t> MakeMetalProgramBlob(const std::string& entryName, const std::string& source)
{
    // The header is nine 32-bit words, 36 bytes, so the name follows at 36. For "main0" with its
    // terminator the source starts at 36 + 5 + 1 = 42. The source itself runs to the end of the
    // blob without a terminator.
    const uint32_t nameOffset = 36;
    const uint32_t sourceOffset = static_cast<uint32_t>(nameOffset + entryName.size() + 1);
    const uint32_t header[9] = {0xF00DCAFEu, nameOffset, 2, sourceOffset, 0, 0, 0, 0, 0};
    std::vector<uint8_t> blob(sizeof(header));
    std::memcpy(blob.data(), header, sizeof(header));
    blob.insert(blob.end(), entryName.begin(), entryName.end());
    blob.push_back(0);
    blob.insert(blob.end(), source.begin(), source.end());
    return blob;
}

// Fills the parsed form of the shader while collecting code pieces, and assigns the blobs only at
// the end. On failure the form may be partly filled and the blobs are unchanged, so the caller
// should discard the shader.
bool PackShader(const ShaderDescription& d, const std::string& folder, Shader& shader, ShaderProgramBlobs& blobs, std::string& error)
{
    SerializedShader& form = *shader.GetParsedForm();
    form = SerializedShader();
    form.m_Name = d.name.c_str();
    form.m_FallbackName = d.fallback.c_str();
    form.m_PropInfo.m_Props = d.properties;
    // Parallel lists: the same index must hold the same stage and keyword set in both, because a
    // stored variant has one index for either platform.
    std::vector<std::vector<uint8_t>> glesPieces, metalPieces;
    for (const PackerSubShader& ds : d.subShaders)
    {
        SerializedSubShader sub;
        sub.m_LOD = ds.lod;
        for (const auto& tag : ds.tags)
            sub.m_Tags.tags[GetShaderTagID(tag.first.c_str())] = GetShaderTagID(tag.second.c_str());
        for (const PackerPass& dp : ds.passes)
        {
            SerializedPass pass;
            pass.m_Name = dp.name.c_str();
            if (dp.grab)
            {
                // Stored type 2: no programs, only the name it grabs into.
                pass.m_Type = 2;
                pass.m_TextureName = dp.grabTextureName.c_str();
                for (const auto& tag : dp.tags)
                    pass.m_Tags.tags[GetShaderTagID(tag.first.c_str())] = GetShaderTagID(tag.second.c_str());
                sub.m_Passes.push_back(pass);
                continue;
            }
            pass.m_State.m_Name = dp.name.c_str();
            // Normal passes keep their tags with their state, as the name.
            for (const auto& tag : dp.tags)
            {
                pass.m_Tags.tags[GetShaderTagID(tag.first.c_str())] = GetShaderTagID(tag.second.c_str());
                pass.m_State.m_Tags.tags[GetShaderTagID(tag.first.c_str())] = GetShaderTagID(tag.second.c_str());
            }
            for (const auto& entry : dp.state)
            {
                // Not null here, since the parser has already refused unknown keys.
                SerializedShaderFloatValue* v = StateValue(pass.m_State, entry.first);
                v->val = entry.second.value;
                // A state bound to a property stores its name next to the number, which then keeps
                // the default of the parsed value.
                if (!entry.second.property.empty())
                    v->name.Init(entry.second.property.c_str());
            }
            // Bits 1 and 2 match the slots 1 for vertex and 2 for fragment used in the stages
            // table below.
            pass.m_ProgramMask = (1u << 1) | (1u << 2);
            // A pass that compiles the instancing keywords can be drawn instanced.
            for (const std::vector<std::string>& keywords : dp.keywordSets)
                for (const std::string& k : keywords)
                {
                    if (k == "INSTANCING_ON")
                        pass.m_HasInstancingVariant = true;
                    else if (k == "PROCEDURAL_INSTANCING_ON")
                        pass.m_HasProceduralInstancingVariant = true;
                }
            std::string vertexSource, fragmentSource;
            // Read once for each pass; the keyword sets differ in their macros and not in the
            // text.
            if (!ReadFile(folder + "/" + dp.vertexFile, vertexSource) || !ReadFile(folder + "/" + dp.fragmentFile, fragmentSource))
            {
                error = "cannot read the stage files of pass " + dp.name;
                return false;
            }
            for (const std::vector<std::string>& keywords : dp.keywordSets)
            {
                std::vector<uint32_t> vs, fs;
                if (!CompileGlslToSpirv(PackerStage::kVertex, vertexSource, keywords, vs, error) ||
                    !CompileGlslToSpirv(PackerStage::kFragment, fragmentSource, keywords, fs, error))
                {
                    error = d.name + ": " + error;
                    return false;
                }
                // The Metal device keeps depth reversed (near is 1) in a
                // window depth range that is its clip depth's, 0 to 1, and
                // its textures' rows start at the top: its programs read and
                // compare depth and find texels accordingly.
                std::vector<std::string> metalKeywords = keywords;
                for (const char* convention : {"ZERUZ_REVERSED_Z", "ZERUZ_DEPTH_ZERO_TO_ONE", "ZERUZ_UV_STARTS_AT_TOP"})
                    metalKeywords.push_back(convention);
                std::vector<uint32_t> metalVs, metalFs;
                if (!CompileGlslToSpirv(PackerStage::kVertex, vertexSource, metalKeywords, metalVs, error) ||
                    !CompileGlslToSpirv(PackerStage::kFragment, fragmentSource, metalKeywords, metalFs, error))
                {
                    error = d.name + ": " + error;
                    return false;
                }
                PackedStage glesV, glesF, metalV, metalF;
                if (!CrossCompileGles(PackerStage::kVertex, vs, glesV, error) || !CrossCompileGles(PackerStage::kFragment, fs, glesF, error) ||
                    !CrossCompileMetal(PackerStage::kVertex, metalVs, metalV, error) ||
                    !CrossCompileMetal(PackerStage::kFragment, metalFs, metalF, error))
                {
                    error = d.name + ": " + error;
                    return false;
                }
                // One text with both stages is stored in the vertex piece and in the fragment
                // piece alike. On Metal each piece has a function of its own.
                const std::string glesText = MakeGlesProgramText(glesV.source, glesF.source);
                const std::vector<uint8_t> glesCode(glesText.begin(), glesText.end());
                struct StageParts
                {
                    int slot;
                    PackedStage* gles;
                    PackedStage* metal;
                    int32_t metalType;
                } stages[] = {{1, &glesV, &metalV, kPackerProgramTypeMetalVertex}, {2, &glesF, &metalF, kPackerProgramTypeMetalFragment}};
                for (StageParts& s : stages)
                {
                    // Only the keywords from the description are recorded. The three conventions
                    // added for Metal shape the code but are no part of the variant's identity, so
                    // both platforms are selected by the same set.
                    for (const std::string& k : keywords)
                    {
                        s.gles->info.m_KeywordSet.Enable(CreateShaderKeyword(k.c_str()));
                        s.metal->info.m_KeywordSet.Enable(CreateShaderKeyword(k.c_str()));
                    }
                    // The stored variant describes the GLES program; the
                    // blob piece carries each platform's own description.
                    s.gles->info.m_GpuProgramType = kPackerProgramTypeGles3;
                    s.metal->info.m_GpuProgramType = s.metalType;
                    if (glesPieces.size() != metalPieces.size())
                    {
                        error = "internal: piece tables out of step";
                        return false;
                    }
                    // Taken before the push, so it is the index of the piece about to be added.
                    // The first keyword set uses 0 for vertex and 1 for fragment, the second uses
                    // 2 and 3.
                    const uint32_t piece = static_cast<uint32_t>(glesPieces.size());
                    glesPieces.push_back(WriteSubProgramBinaryData(s.gles->info, glesCode));
                    const std::vector<uint8_t> metalBlob = MakeMetalProgramBlob(s.metal->entryName, s.metal->source);
                    metalPieces.push_back(WriteSubProgramBinaryData(s.metal->info, metalBlob));
                    SerializedSubProgram stored;
                    stored.m_BlobIndex = piece;
                    stored.m_KeywordSet = s.gles->info.m_KeywordSet;
                    // Type 0: the platform's own piece gives the type, so the
                    // stored variant is not refused where GLES does not run.
                    stored.m_GpuProgramType = 0;
                    pass.m_Programs[s.slot].m_SubPrograms.push_back(stored);
                }
            }
            sub.m_Passes.push_back(pass);
        }
        form.m_SubShaders.push_back(sub);
    }
    // Both lists are written in the order they were collected, which keeps the stored indices
    // valid for either platform.
    blobs = PackProgramEntries({{kPackerPlatformGles3, WriteProgramBlob(glesPieces)}, {kPackerPlatformMetal, WriteProgramBlob(metalPieces)}});
    return true;
}

// Runs the whole path from description file to object bytes. The output is replaced only on
// success, and the temporary shader is destroyed either way. The object model must be running,
// because a Shader object is produced.
bool PackShaderFile(const std::string& descriptionPath, std::vector<uint8_t>& bytes, std::string& error)
{
    std::string text;
    if (!ReadFile(descriptionPath, text))
    {
        error = "cannot read " + descriptionPath;
        return false;
    }
    ShaderDescription description;
    if (!ParseShaderDescription(text, description, error))
    {
        error = descriptionPath + ": " + error;
        return false;
    }
    // Stage files are looked up beside the description: "a/b/x.shader" gives the folder "a/b", and
    // a bare file name gives ".".
    const size_t slash = descriptionPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : descriptionPath.substr(0, slash);
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    ShaderProgramBlobs blobs;
    const bool ok = PackShader(description, folder, *shader, blobs, error);
    if (ok)
    {
        shader->SetName(description.name.c_str());
        // The shader holds the address of a local here, so the pointer is set just for the write
        // and cleared before the blobs go out of scope.
        shader->SetProgramBlobsForWriting(&blobs);
        bytes.clear();
        WriteObjectToVector(*shader, bytes);
        shader->SetProgramBlobsForWriting(nullptr);
    }
    DestroySingleObject(shader);
    return ok;
}

// Packs a single stage without a description or keywords, so none of the Metal convention macros
// that PackShader adds are defined. The caller's source is replaced only on success.
bool PackMetalStageFile(PackerStage stage, const std::string& path, std::string& source, std::string& error, const std::string& entryName)
{
    std::string text;
    if (!ReadFile(path, text))
    {
        error = "cannot read " + path;
        return false;
    }
    std::vector<uint32_t> spirv;
    PackedStage packed;
    // Compilation comes first in the condition and fills the SPIR-V that the second call reads; if
    // it fails, the second call is not made.
    if (!CompileGlslToSpirv(stage, text, {}, spirv, error) || !CrossCompileMetal(stage, spirv, packed, error, entryName))
    {
        error = path + ": " + error;
        return false;
    }
    source = packed.source;
    return true;
}
