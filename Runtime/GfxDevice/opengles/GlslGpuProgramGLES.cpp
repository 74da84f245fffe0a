/*
 * Builds GL programs from one GLSL text that holds all stages, reads their parameters back from
 * the driver and keeps their uniforms current. The constructor splits the text, links variant 0,
 * makes it current, reflects it into the parameter table and lays out the uniform cache from that
 * table. ApplyParameters decodes a packed block into the cache and the constant buffers; Bind
 * picks or builds the variant for an instance count and uploads values by stamp. Cache entries,
 * variant locations and packed indices are all positions in the table's value list, so its order
 * must not change once the cache exists.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesPrograms.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
constexpr uint32_t kGlslNoShader = 0;
// Top bit of m_Current, set when another variant was chosen and its program still has to be made
// current. It must be masked off before the rest is used as an index.
constexpr uint32_t kGlslRebindBit = 0x80000000u;
// Fills the value store before the first values arrive. The comparison is by bits, so this pattern
// differs from zero and a first value of 0 still counts as a change.
constexpr uint32_t kGlslQuietNaN = 0x7FC00000u;
const char kGlslInstancingName[] = "ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE";
// Comes to 35 characters. The field width written out in GlslWriteCount has to stay equal to it.
constexpr size_t kGlslInstancingNameLength = sizeof(kGlslInstancingName) - 1;

struct GlslAttributeName
{
    const char* name;
    int channel;
};
// Entries are sorted by channel because BindVertexAttributes hands out locations in table order,
// while SetupVertexAttributes counts the mask's channels upwards. An entry out of order would feed
// one channel's data to another attribute. The bound must equal the number of entries, since an
// unfilled one would have a null name to search for.
const GlslAttributeName kGlslAttributeNames[30] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0},        {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},          {"_glesTANGENT", 2},         {"in_TANGENT0", 2},
    {"_glesColor", 3},          {"in_COLOR0", 3},           {"_glesMultiTexCoord0", 4},  {"in_TEXCOORD0", 4},
    {"_glesMultiTexCoord1", 5}, {"in_TEXCOORD1", 5},        {"_glesMultiTexCoord2", 6},  {"in_TEXCOORD2", 6},
    {"_glesMultiTexCoord3", 7}, {"in_TEXCOORD3", 7},        {"_glesMultiTexCoord4", 8},  {"in_TEXCOORD4", 8},
    {"_glesMultiTexCoord5", 9}, {"in_TEXCOORD5", 9},        {"_glesMultiTexCoord6", 10}, {"in_TEXCOORD6", 10},
    {"_glesMultiTexCoord7", 11}, {"in_TEXCOORD7", 11},      {"_glesBLENDWEIGHT", 12},    {"in_BLENDWEIGHT0", 12},
    {"_glesBLENDINDICES", 13},  {"in_BLENDINDICES0", 13},
};

bool GlslIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Strips spaces, tabs and newlines from both ends. A stage made of nothing else becomes empty, and
// an empty string is how the rest of the code recognises an absent stage.
void GlslTrim(std::string& s)
{
    const auto keep = [](char c) { return c != ' ' && c != '\n' && c != '\t'; };
    const auto first = std::find_if(s.begin(), s.end(), keep);
    s.erase(s.begin(), first);
    const auto last = std::find_if(s.rbegin(), s.rend(), keep);
    s.erase(last.base(), s.end());
}

bool GlslHasCompute(const GlesFunctionTable& gl)
{
    return (gl.Caps().shaderCapsFlags & 0x4000u) != 0;
}

// A decimal number written over a 35-character name, padded with spaces.
void GlslWriteCount(std::string& text, uint32_t position, int value)
{
    char digits[kGlslInstancingNameLength + 1];
    // Left-aligned and padded: 64 becomes the two digits and 33 spaces. The text keeps its length,
    // so positions recorded further on stay valid.
    std::snprintf(digits, sizeof(digits), "%-35d", value);
    // Copies the characters without the terminator, and leaves the text alone when the field would
    // run past its end.
    if (position + kGlslInstancingNameLength <= text.size())
        std::memcpy(&text[position], digits, kGlslInstancingNameLength);
}

const char* GlslShaderName(const GpuProgramCreationParams& params)
{
    return params.shaderName != nullptr ? params.shaderName : "<unknown>";
}

GlesDeviceFlags& GlslDeviceFlags()
{
    // Stands in when there is no GLES device, so the caller still gets a reference it can write
    // to. Those writes then reach no device.
    static GlesDeviceFlags unused;
    GfxDeviceGLES* device = PeekGlesDevice();
    return device != nullptr ? device->flags : unused;
}

// Shape of a uniform as the parameter table stores it. The base type is 0 for float, 1 for int, 2
// for bool and 5 for unsigned. A vector is one row of n columns, so rows times columns gives the
// component count for vectors and matrices alike.
struct GlslValueType
{
    bool matrix;
    int baseType;
    int rows;
    int columns;
};

// Value and matrix types as the table takes them; false for anything else.
bool GlslValueTypeOf(uint32_t type, GlslValueType& out)
{
    switch (type)
    {
    case GL_INT: out = {false, 1, 1, 1}; return true;
    case GL_UNSIGNED_INT: out = {false, 5, 1, 1}; return true;
    case GL_FLOAT: out = {false, 0, 1, 1}; return true;
    case GL_FLOAT_VEC2: out = {false, 0, 1, 2}; return true;
    case GL_FLOAT_VEC3: out = {false, 0, 1, 3}; return true;
    case GL_FLOAT_VEC4: out = {false, 0, 1, 4}; return true;
    case GL_INT_VEC2: out = {false, 1, 1, 2}; return true;
    case GL_INT_VEC3: out = {false, 1, 1, 3}; return true;
    case GL_INT_VEC4: out = {false, 1, 1, 4}; return true;
    case GL_BOOL: out = {false, 2, 1, 1}; return true;
    case GL_BOOL_VEC2: out = {false, 2, 1, 2}; return true;
    case GL_BOOL_VEC3: out = {false, 2, 1, 3}; return true;
    case GL_BOOL_VEC4: out = {false, 2, 1, 4}; return true;
    case GL_UNSIGNED_INT_VEC2: out = {false, 5, 1, 2}; return true;
    case GL_UNSIGNED_INT_VEC3: out = {false, 5, 1, 3}; return true;
    case GL_UNSIGNED_INT_VEC4: out = {false, 5, 1, 4}; return true;
    case GL_FLOAT_MAT2: out = {true, 0, 2, 2}; return true;
    case GL_FLOAT_MAT3: out = {true, 0, 3, 3}; return true;
    case GL_FLOAT_MAT4: out = {true, 0, 4, 4}; return true;
    // GL names these columns first: MAT2x3 has 2 columns and 3 rows, hence rows 3 and columns 2
    // here.
    case GL_FLOAT_MAT2x3: out = {true, 0, 3, 2}; return true;
    case GL_FLOAT_MAT2x4: out = {true, 0, 4, 2}; return true;
    case GL_FLOAT_MAT3x2: out = {true, 0, 2, 3}; return true;
    case GL_FLOAT_MAT3x4: out = {true, 0, 4, 3}; return true;
    case GL_FLOAT_MAT4x2: out = {true, 0, 2, 4}; return true;
    case GL_FLOAT_MAT4x3: out = {true, 0, 3, 4}; return true;
    default: return false;
    }
}

// The float matrix type of that many columns and rows.
uint32_t GlslMatrixType(int columns, int rows)
{
    // Indexed by columns, then rows, each less 2: 4 columns and 3 rows read [2][1],
    // GL_FLOAT_MAT4x3. Both arguments must lie in 2 to 4; the caller checks this before calling.
    static const uint32_t kTypes[3][3] = {{GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
                                          {GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
                                          {GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4}};
    return kTypes[columns - 2][rows - 2];
}

bool GlslIsImageType(uint32_t type, bool& bufferImage)
{
    static const uint32_t kImages[15] = {36941, 36942, 36944, 36945, 36947, 36952, 36953, 36955,
                                         36956, 36958, 36963, 36964, 36966, 36967, 36969};
    // Written on every call, also when the result is false. The three types tested are in the list
    // as well, so a buffer image always returns true.
    bufferImage = type == 36945 || type == 36956 || type == 36967;
    return std::find(std::begin(kImages), std::end(kImages), type) != std::end(kImages);
}

bool GlslEndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// An atomic counter found among the uniforms, held until the storage blocks are read. One whose
// name matches a block is merged into that block's parameter; the others are added on their own.
struct GlslCounter
{
    int32_t nameId;
    int32_t binding;
    int32_t offset;
};
}  // namespace

// Cuts every block opened by #ifdef and the stage name out of the text and returns the bodies
// joined in order. The text keeps what is left, which the constructor uses as the part shared by
// all stages. With VERTEX, "A #ifdef VERTEX B #endif C" returns " B " and leaves "A  C".
std::string ExtractStageSource(std::string& text, const char* stage)
{
    const std::string open = std::string("#ifdef ") + stage;
    std::string body;
    size_t from = 0;
    while (true)
    {
        const size_t at = text.find(open, from);
        if (at == std::string::npos)
            break;
        const size_t after = at + open.size();
        // The name must end here. Otherwise a longer macro that merely starts with the stage name
        // would be taken for the stage.
        if (after >= text.size() || !GlslIsBlank(text[after]))
        {
            from = after;
            continue;
        }
        // Conditionals opened inside the block close before its own #endif.
        size_t cursor = after;
        size_t end = std::string::npos;
        int depth = 1;
        while (true)
        {
            const size_t endif = text.find("#endif", cursor);
            if (endif == std::string::npos)
                break;
            const size_t nested = text.find("#if", cursor);
            // The search for "#if" also finds #ifdef and #ifndef, so each of them raises the
            // depth. It can't match inside "#endif". For an #if nested in the block the depth goes
            // 1, 2, 1, 0, and the second #endif ends the block.
            if (nested != std::string::npos && nested < endif)
            {
                ++depth;
                cursor = nested + 3;
                continue;
            }
            if (--depth == 0)
            {
                end = endif;
                break;
            }
            cursor = endif + 6;
        }
        if (end == std::string::npos)
        {
            // An unterminated block runs to the end of the text.
            body += text.substr(after);
            text.erase(at);
            break;
        }
        body += text.substr(after, end - after);
        text.erase(at, end + 6 - at);
        // The text after the block has moved down to this position, so the search resumes here and
        // not behind the old end.
        from = at;
    }
    return body;
}

// Gives each attribute name found in the vertex text the next free location and returns the mask
// of their channels. It must run before the link, as GL applies these bindings only then. A text
// with _glesVertex, _glesColor and _glesMultiTexCoord0 gets locations 0, 1 and 2 and the mask 25
// (bits 0, 3 and 4). The search is plain text, so a name in a comment counts too.
int BindVertexAttributes(GlesFunctionTable& gl, uint32_t program, const std::string& vertex)
{
    int mask = 0;
    int next = 0;
    const int limit = gl.Caps().gles.maxVertexAttribs;
    for (const GlslAttributeName& a : kGlslAttributeNames)
    {
        if (vertex.find(a.name) == std::string::npos)
            continue;
        if (next >= limit)
        {
            // The loop ends here but the link is still attempted, with a mask of just the channels
            // bound so far.
            ErrorStringMsg("Shader uses too many vertex attributes for this platform (max is %i)", limit);
            break;
        }
        gl.glBindAttribLocation(program, static_cast<GLuint>(next++), a.name);
        mask |= 1 << a.channel;
    }
    return mask;
}

// Compiles a patched copy of the fragment text; the caller's string is untouched, so a second
// attempt starts from the same source.
uint32_t PatchAndCompileFragment(GlesFunctionTable& gl, const std::string& fragment, bool retry, bool precisionFallback)
{
    (void)retry;
    std::string text = fragment;
    if (precisionFallback)
    {
        static const char kHigh[] = "#ifdef GL_FRAGMENT_PRECISION_HIGH";
        const size_t at = text.find(kHigh);
        // The test becomes constantly true, which selects the high precision branch even where the
        // driver doesn't define the macro. Only the first occurrence is changed.
        if (at != std::string::npos)
            text.replace(at, sizeof(kHigh) - 1, "#if 1                            ");
    }
    if (gl.Caps().gles.es2NotVivanteOrTegra)
    {
        static const char kDynamic[] = "#define ZERUZ_DYNAMIC_INDEX_ES2 0";
        const size_t at = text.find(kDynamic);
        // The array size counts the terminator, so size minus 2 is the last visible character, the
        // 0 that becomes 1.
        if (at != std::string::npos)
            text[at + sizeof(kDynamic) - 2] = '1';
    }
    return CompileGlShader(gl, 4, text.c_str());
}

// Compiles the stages present, links them and reports the outcome as a code. The program is
// written only on success, but the channel mask is already written when a link fails. Shader
// objects don't outlive the call, whether or not the link succeeds.
int CompileAndLinkGlsl(GlesFunctionTable& gl, uint32_t& program, const std::string stages[kGlslStageCount],
                       int& channelMask, bool precisionFallback)
{
    const GraphicsCaps& caps = gl.Caps();
    // Checked before any GL object exists, so this return has nothing to release. Hull and domain
    // stages share one capability bit.
    if ((!stages[kGlslGeometry].empty() && (caps.shaderCapsFlags & 0x1000u) == 0) ||
        ((!stages[kGlslHull].empty() || !stages[kGlslDomain].empty()) && (caps.shaderCapsFlags & 0x20000u) == 0))
        return kGlslStageUnsupported;

    std::string vertex = stages[kGlslVertex];
    // Shader slots in the order vertex, hull, domain, geometry, fragment.
    uint32_t shaders[6] = {};
    if (!vertex.empty())
    {
        if (caps.gles.hasVertexTextures == 0 &&
            (vertex.find("texture2D") != std::string::npos || vertex.find("tex2D") != std::string::npos))
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
        else
        {
            // Reached without vertex textures only when the text samples none. The #extension
            // directive nearest before the name is cut up to its line end; the newline stays, so
            // line numbers in compile messages still fit the source.
            if (caps.gles.isNVIDIA && caps.gles.hasVertexTextures == 0)
            {
                const size_t external = vertex.find("GL_OES_EGL_image_external");
                if (external != std::string::npos)
                {
                    const size_t directive = vertex.rfind("#extension", external);
                    if (directive != std::string::npos)
                    {
                        const size_t lineEnd = vertex.find('\n', directive);
                        vertex.erase(directive, lineEnd == std::string::npos ? std::string::npos : lineEnd - directive);
                    }
                }
            }
            shaders[0] = CompileGlShader(gl, 0, vertex.c_str());
        }
    }
    if (!stages[kGlslFragment].empty())
        shaders[4] = PatchAndCompileFragment(gl, stages[kGlslFragment], false, precisionFallback);
    if (!stages[kGlslGeometry].empty())
        shaders[3] = CompileGlShader(gl, 3, stages[kGlslGeometry].c_str());
    if (!stages[kGlslHull].empty())
        shaders[1] = CompileGlShader(gl, 1, stages[kGlslHull].c_str());
    if (!stages[kGlslDomain].empty())
        shaders[2] = CompileGlShader(gl, 2, stages[kGlslDomain].c_str());

    const auto deleteAll = [&]() {
        for (uint32_t& s : shaders)
            if (s != kGlslNoShader)
                DeleteGlShader(gl, s);
    };
    bool compiled = true;
    // Status is read after all stages have been handed to the compiler, and the first failure ends
    // the loop. The failed slot is set to 0, so deleteAll passes over it and deletes the others.
    for (int slot : {0, 4, 3, 1, 2})
        if (shaders[slot] != kGlslNoShader && !CheckGlShader(gl, shaders[slot], 0))
        {
            shaders[slot] = kGlslNoShader;
            compiled = false;
            break;
        }
    if (!compiled)
    {
        deleteAll();
        return kGlslCompileFailed;
    }

    uint32_t linked = CreateGlProgram(gl, shaders);
    // Has to stand between creating and linking the program, because a location bound after the
    // link has no effect until the next one.
    channelMask = BindVertexAttributes(gl, linked, vertex);
    LinkGlProgram(gl, linked);
    // GL keeps a deleted shader alive while it is attached to a program. Detaching first lets
    // deleteAll really free them.
    DetachGlShaders(gl, linked, shaders);
    const bool ok = CheckGlProgram(gl, linked);
    deleteAll();
    if (!ok)
    {
        DeleteGlProgram(gl, linked);
        return kGlslLinkFailed;
    }
    program = linked;
    return kGlslLinked;
}

// Tries the link once more with the high precision branch forced on, but only after a link failure
// on a device without high precision fragment support. A compile error or a missing stage would
// fail the same way again, so neither is retried.
bool CompileAndLinkWithFallback(GlesFunctionTable& gl, uint32_t& program, const std::string stages[kGlslStageCount],
                                int& channelMask)
{
    const int first = CompileAndLinkGlsl(gl, program, stages, channelMask, false);
    if (first == kGlslLinked)
        return true;
    if (first != kGlslLinkFailed || gl.Caps().gles.hasHighPrecisionFragment)
        return false;
    return CompileAndLinkGlsl(gl, program, stages, channelMask, true) == kGlslLinked;
}

// Fills the table from what the driver reports about a linked program. The program must be
// current, because sampler units are assigned on the way. The passes depend on each other:
// uniforms refer to blocks and counter buffers by GL index, and storage blocks pick up the
// counters found among the uniforms.
void ReflectGlslProgram(GlesFunctionTable& gl, uint32_t program, GpuProgramParameterTable& table,
                        UsedPropertyNames* usedNames, GlslUniformIndexMap* indexMap)
{
    const GraphicsCaps& caps = gl.Caps();
    const bool uniformBuffers = caps.gles.hasUniformBuffers;
    const bool compute = GlslHasCompute(gl);
    const bool instancing = (caps.shaderCapsFlags & 0x800u) != 0;
    // The queries below allow 1024 bytes; the extra one leaves room for the terminator when the
    // reported length is clamped to 1024.
    char name[1025];
    std::vector<std::string> blockNames;

    if (uniformBuffers)
    {
        GLint blocks = 0;
        gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        // Cleared first so that an entry's position equals its GL block index, which the uniform
        // pass uses as subscript.
        table.constantBuffers.clear();
        table.constantBuffers.reserve(static_cast<size_t>(std::max(blocks, 0)));
        for (GLint i = 0; i < blocks; ++i)
        {
            // Block i reads from binding point i, the same number that is stored as its bind
            // point. SelectInstancingVariant repeats this for every variant it builds.
            gl.glUniformBlockBinding(program, static_cast<GLuint>(i), static_cast<GLuint>(i));
            GLsizei length = 0;
            gl.glGetActiveUniformBlockName(program, static_cast<GLuint>(i), 1024, &length, name);
            name[std::clamp<GLsizei>(length, 0, 1024)] = '\0';
            GLint size = 0;
            gl.glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            blockNames.emplace_back(name);
            ConstantBufferParam cb;
            cb.nameId = FastPropertyName(name).index;
            cb.size = size;
            cb.bindPoint = i;
            // Compares 15 characters, the whole prefix, so any suffix after it is accepted.
            if (std::strncmp(name, "ZeruzInstancing", 15) == 0)
                cb.kind = kConstantBufferInstancing;
            table.constantBuffers.push_back(std::move(cb));
        }
    }

    if (compute && gl.glGetProgramInterfaceiv != nullptr)
    {
        GLint counters = 0;
        gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &counters);
        for (GLint i = 0; i < counters; ++i)
        {
            const GLenum prop = GL_BUFFER_BINDING;
            GLint binding = 0;
            gl.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 1, &prop, 1, nullptr,
                                      &binding);
            // Stored in counter buffer order, so that a counter's buffer index can be turned into
            // its binding point later.
            table.atomicCounterBindings.push_back(binding);
        }
    }

    std::map<int32_t, int32_t> valueIndices;  // name id -> GL uniform index, for the map
    std::vector<GlslCounter> counters;
    int nextUnit = 0;
    GLint uniforms = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint u = 0; u < uniforms; ++u)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, static_cast<GLuint>(u), 1024, &length, &size, &type, name);
        name[std::clamp<GLsizei>(length, 0, 1024)] = '\0';
        std::string n = name;
        if (n.rfind("gl_", 0) == 0)
            continue;
        GLint location = gl.glGetUniformLocation(program, name);
        // For a plain uniform the index is its location. Members of a block have no location, and
        // their byte offset replaces it below.
        int index = location;
        int block = -1;
        std::string glPrefix;
        if (location == -1 && uniformBuffers)
        {
            const GLuint ui = static_cast<GLuint>(u);
            GLint offset = 0;
            gl.glGetActiveUniformsiv(program, 1, &ui, GL_UNIFORM_OFFSET, &offset);
            gl.glGetActiveUniformsiv(program, 1, &ui, GL_UNIFORM_BLOCK_INDEX, &block);
            // Second way to ask for the block, used if the first query found none and the program
            // interface query is available.
            if (block < 0 && compute && gl.glGetProgramResourceiv != nullptr)
            {
                const GLenum prop = GL_BLOCK_INDEX;
                gl.glGetProgramResourceiv(program, GL_UNIFORM, ui, 1, &prop, 1, nullptr, &block);
            }
            index = offset;
            // Members of a block with an instance name are reported under
            // the block's name; the table knows them by their own.
            if (block >= 0 && static_cast<size_t>(block) < blockNames.size())
            {
                const std::string& prefix = blockNames[static_cast<size_t>(block)];
                // With a block named Globals, "Globals._Color" leaves the name "_Color" and the
                // prefix "Globals.". The prefix is kept because later queries to GL need the full
                // name. At least one character must follow the dot.
                if (n.size() > prefix.size() + 1 && n.compare(0, prefix.size(), prefix) == 0 && n[prefix.size()] == '.')
                {
                    glPrefix = n.substr(0, prefix.size() + 1);
                    n.erase(0, prefix.size() + 1);
                }
            }
        }

        // Members of arrays of structs.
        const size_t element = n.find("].");
        // Two spellings are accepted. "lights[2].color" is element 2 of lights, member color;
        // "lightsArray.color" is element 0 of lightsArray, member color.
        const size_t arrayDot = n.find("Array.");
        if (element != std::string::npos || arrayDot != std::string::npos)
        {
            if (!instancing)
            {
                DebugStringToFileFormat(__FILE__, __LINE__, 512, "GLSL: ignoring struct parameter '%s'.", name);
                continue;
            }
            std::string error;
            std::string structName, member;
            int elementIndex = 0;
            if (element != std::string::npos)
            {
                char text[1200];
                const size_t open = n.rfind('[', element);
                // A second "]." means an array inside the struct array, which has no place in the
                // table.
                if (n.find("].", element + 2) != std::string::npos)
                {
                    std::snprintf(text, sizeof(text), "struct parameter '%s' has nested arrays", name);
                    error = text;
                }
                else
                {
                    const std::string digits =
                        open == std::string::npos ? std::string() : n.substr(open + 1, element - open - 1);
                    // Accepts plain decimal numbers without leading zeros: "0" and "12" pass, an
                    // empty index and "01" don't.
                    const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                                        (digits == "0" || digits[0] != '0');
                    if (!number)
                    {
                        std::snprintf(text, sizeof(text), "array index of struct parameter '%s' cannot be recognized",
                                      name);
                        error = text;
                    }
                    else
                    {
                        elementIndex = std::atoi(digits.c_str());
                        structName = n.substr(0, open);
                        member = n.substr(element + 2);
                    }
                }
            }
            else
            {
                structName = n.substr(0, arrayDot + 5);
                member = n.substr(arrayDot + 6);
            }
            // Tested before the parse error is reported, so a struct outside a block gives this
            // one message and not both.
            if (block < 0)
            {
                ErrorStringMsg("GLSL: struct parameter '%s' resides outside of a uniform block.", name);
                continue;
            }
            if (!error.empty())
            {
                ErrorStringMsg("GLSL: %s. Ignoring.", error.c_str());
                continue;
            }
            if (static_cast<size_t>(block) >= table.constantBuffers.size())
                continue;
            ConstantBufferParam& cb = table.constantBuffers[static_cast<size_t>(block)];
            const int32_t structId = FastPropertyName(structName.c_str()).index;
            // Members of one struct arrive as separate uniforms. The first creates the entry and
            // later ones find it by name id.
            auto found = std::find_if(cb.structs.begin(), cb.structs.end(),
                                      [&](const StructParam& s) { return s.nameId == structId; });
            if (found == cb.structs.end())
            {
                StructParam s;
                s.nameId = structId;
                s.index = index;
                cb.structs.push_back(std::move(s));
                found = cb.structs.end() - 1;
            }
            StructParam& sp = *found;
            // Elements past the first only raise the array size: seeing [3] makes it at least 4.
            // Members are recorded from element 0 alone, since the others repeat them at a fixed
            // distance.
            if (elementIndex > 0)
            {
                sp.arraySize = std::max(sp.arraySize, elementIndex + 1);
                continue;
            }
            // GL knows the second element by its full name, block prefix included.
            std::string second = glPrefix + structName + "[1]." + member;
            const GLchar* query = second.c_str();
            GLuint secondIndex = GL_INVALID_INDEX;
            gl.glGetUniformIndices(program, 1, &query, &secondIndex);
            // The same member in element 1 gives the struct's stride. Without it the stride is
            // unknown and the member is not recorded.
            if (secondIndex == GL_INVALID_INDEX)
            {
                ErrorStringMsg("GLSL: Cannot determine the struct size for '%s'.", name);
                continue;
            }
            GLint secondOffset = 0;
            gl.glGetActiveUniformsiv(program, 1, &secondIndex, GL_UNIFORM_OFFSET, &secondOffset);
            // Offsets 16 and 80 for the same member in elements 0 and 1 make a struct size of 64.
            sp.structSize = secondOffset - index;
            sp.arraySize = std::max(sp.arraySize, 1);
            // The struct's index is the lowest member offset seen. When a lower one turns up,
            // members already stored are shifted: a base of 32 with a member at 0, followed by
            // offset 16, becomes a base of 16 with that member at 16.
            if (index < sp.index)
            {
                for (StructMember& m : sp.members)
                    m.index += sp.index - index;
                sp.index = index;
            }
            GlslValueType vt;
            if (GlslValueTypeOf(type, vt))
                sp.members.push_back({FastPropertyName(member.c_str()).index, index - sp.index, vt.baseType,
                                      static_cast<uint8_t>(vt.rows), static_cast<uint8_t>(vt.columns)});
            continue;
        }

        int arraySize = size;
        bool vectorArray = false;
        // Matrices the cross-compiler packed into vectors.
        if (n.rfind("hlslcc_mtx", 0) == 0)
        {
            if (type != GL_FLOAT_VEC4)
            {
                ErrorString("GLSL: Invalid type in hlslcc vectorized matrix");
                continue;
            }
            // The name holds rows at character 10, columns at 12 and the real name from 13 on.
            // "hlslcc_mtx4x4_World[0]" with 4 vectors becomes one 4x4 matrix named "_World"; 12
            // vectors would make an array of 3.
            const int rows = n.size() > 12 ? n[10] - '0' : 0;
            const int columns = n.size() > 12 ? n[12] - '0' : 0;
            if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
            {
                ErrorString("GLSL: Invalid matrix dimensions in shader!");
                continue;
            }
            // From here on the uniform is treated as a matrix. The vectorArray flag remembers that
            // GL still sees vectors, which decides the upload call.
            type = GlslMatrixType(columns, rows);
            arraySize = size / columns;
            vectorArray = true;
            n = n.substr(13);
            // For a single matrix the [0] belongs to its column vectors. Left in place, it would
            // make the next step register an array of one.
            if (arraySize == 1 && GlslEndsWith(n, "[0]"))
                n.resize(n.size() - 3);
        }
        const bool suffixed = GlslEndsWith(n, "[0]");
        // GL reports an array under the name of its first element. An array of one therefore keeps
        // size 1, while a plain value gets 0 below. ApplyParameters needs the difference: array
        // elements in a block are 16 bytes apart, a plain value takes just its own size.
        if (suffixed || arraySize > 1)
        {
            if (!suffixed)
            {
                ErrorStringMsg("GLSL: unsupported array parameter '%s'", name);
                continue;
            }
            n.resize(n.size() - 3);
        }
        else
        {
            arraySize = 0;
            // Drops the 11-character prefix, so the parameter is entered under the name that
            // follows it.
            if (n.rfind("hlslcc_zcmp", 0) == 0)
                n = n.substr(11);
        }

        GlslValueType vt;
        if (GlslValueTypeOf(type, vt))
        {
            // Bit 1: declared as an array of vectors, sent as such.
            const uint8_t flags = static_cast<uint8_t>((vt.matrix ? 1 : 0) | (vectorArray ? 2 : 0));
            table.AddValueParam(n.c_str(), index, arraySize, vt.baseType, vt.rows, vt.columns, block, -1, flags,
                                usedNames);
            // Only uniforms outside blocks enter the map, by GL uniform index and not by location.
            if (block < 0 && location != -1)
                valueIndices[FastPropertyName(n.c_str()).index] = u;
            continue;
        }
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // The suffix is 8 characters long and something must stand before it. "_Items_counter"
            // becomes "_Items", the name under which a storage block is looked for later. Other
            // counters are passed over.
            if (compute && n.size() > 8 && GlslEndsWith(n, "_counter"))
            {
                n.resize(n.size() - 8);
                const GLuint ui = static_cast<GLuint>(u);
                GLint bufferIndex = 0, offset = 0;
                gl.glGetActiveUniformsiv(program, 1, &ui, GL_ATOMIC_COUNTER_BUFFER_INDEX, &bufferIndex);
                gl.glGetActiveUniformsiv(program, 1, &ui, GL_UNIFORM_OFFSET, &offset);
                // Turns the counter's buffer index into a binding point; an index outside the list
                // is used as it is.
                const int binding = bufferIndex >= 0 && static_cast<size_t>(bufferIndex) < table.atomicCounterBindings.size()
                                        ? table.atomicCounterBindings[static_cast<size_t>(bufferIndex)]
                                        : bufferIndex;
                counters.push_back({FastPropertyName(n.c_str()).index, binding, offset});
            }
            continue;
        }
        // Without translation tables no type counts as a sampler.
        const int dimension = gl.translation != nullptr ? gl.translation->DimensionOfSamplerType(type) : -1;
        if (dimension >= 0)
        {
            // Units are numbered in the order GL lists the samplers, and the choice is written
            // into the program at once. The table stores the same number, so both must come from
            // this counter.
            const int unit = nextUnit++;
            gl.glUniform1i(location, unit);
            // Samplers of dimension 7 are entered as buffers, with the top bit marking that the
            // number is a texture unit: unit 3 is stored as 0x80000003.
            if (dimension == 7)
                table.AddBufferParam(n.c_str(), static_cast<int>(static_cast<uint32_t>(unit) | 0x80000000u), usedNames);
            else
                table.AddTextureParam(n.c_str(), unit, unit, GlesTranslation::IsMultisampleSamplerType(type), dimension,
                                      usedNames);
            if (indexMap != nullptr)
                indexMap->samplers.push_back(u);
            continue;
        }
        bool bufferImage = false;
        if (GlslIsImageType(type, bufferImage))
        {
            GLint unit = 0;
            // The unit is read, not assigned: in GLES the shader's layout qualifier fixes it.
            gl.glGetUniformiv(program, location, &unit);
            // The low 32 bits hold the name id and the high 32 bits the unit, with bit 30 of the
            // high half set for a buffer image. The id goes through an unsigned type so that its
            // sign can't spill into the high half.
            uint64_t word = static_cast<uint32_t>(FastPropertyName(n.c_str()).index);
            uint32_t high = static_cast<uint32_t>(unit) | (bufferImage ? 0x40000000u : 0u);
            table.imageUniforms.push_back(word | (static_cast<uint64_t>(high) << 32));
        }
    }

    if (compute && gl.glGetProgramInterfaceiv != nullptr)
    {
        GLint blocks = 0;
        gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
        std::vector<std::pair<int, std::string>> bound;
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1024, &length, name);
            name[std::clamp<GLsizei>(length, 0, 1024)] = '\0';
            const GLenum prop = GL_BUFFER_BINDING;
            GLint binding = 0;
            gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1, &prop, 1, nullptr,
                                      &binding);
            bound.emplace_back(binding, name);
        }
        // Buffers enter the table by rising binding point; the stable sort keeps GL's order where
        // two share one.
        std::stable_sort(bound.begin(), bound.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& b : bound)
        {
            const int32_t id = FastPropertyName(b.second.c_str()).index;
            auto counter = std::find_if(counters.begin(), counters.end(), [&](const GlslCounter& c) { return c.nameId == id; });
            int32_t counterBinding = -1, counterOffset = -1;
            if (counter != counters.end())
            {
                counterBinding = counter->binding;
                counterOffset = counter->offset;
                // Removed once paired, so the loop below sees just the counters that no block
                // claimed.
                counters.erase(counter);
            }
            table.AddBufferParam(b.second.c_str(), b.first, usedNames, counterBinding, counterOffset);
        }
        for (const GlslCounter& c : counters)
        {
            FastPropertyName counterName;
            counterName.index = c.nameId;
            // A counter without a storage block becomes a buffer parameter with buffer index -1
            // that still carries its own binding and offset.
            table.AddBufferParam(counterName.GetName(), -1, usedNames, c.binding, c.offset);
        }
    }

    table.Finish();
    if (indexMap != nullptr)
    {
        indexMap->values.clear();
        // Built after Finish, so that entry i of the map belongs to value i of the finished table.
        // Values without a recorded GL index get -1.
        for (const ValueParam& p : table.values)
        {
            const auto it = valueIndices.find(p.nameId);
            indexMap->values.push_back(it != valueIndices.end() ? it->second : -1);
        }
        static const char* const kBuiltinNames[6] = {"zeruz_ObjectToWorld", "zeruz_WorldToObject", "zeruz_MatrixV",
                                                     "zeruz_MatrixInvV",    "glstate_matrix_projection",
                                                     "zeruz_MatrixVP"};
        for (int i = 0; i < 6; ++i)
        {
            const auto it = valueIndices.find(FastPropertyName(kBuiltinNames[i]).index);
            indexMap->builtinMatrices[i] = it != valueIndices.end() ? it->second : -1;
        }
    }
}

// ---- the program ----

GlslGpuProgramGLES::GlslGpuProgramGLES(GlesFunctionTable& gl, const char* code, size_t size,
                                       GpuProgramCreationParams& params, uint32_t creationFlags)
    : m_Gl(&gl)
{
    // Holds until the last line of the constructor, so each early return leaves the program marked
    // as unsupported.
    notSupported = true;
    stage = kGpuProgramStageLinked;
    if (code == nullptr || size == 0)
        return;

    std::string rest(code, size);
    static const char* const kStageNames[kGlslStageCount] = {"VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};
    std::string stages[kGlslStageCount];
    // Each call also removes its blocks from the rest. After all five, the rest is the text common
    // to every stage, which is why it can't be prepended inside this loop.
    for (int i = 0; i < kGlslStageCount; ++i)
        stages[i] = ExtractStageSource(rest, kStageNames[i]);
    for (std::string& s : stages)
    {
        // A body of one or two characters is treated as absent and doesn't get the common text.
        // With it, every missing stage would look present and be compiled.
        if (s.size() > 2)
            s = rest + s;
        GlslTrim(s);
    }

    const GraphicsCaps& caps = gl.Caps();
    bool anyInstancing = false;
    for (int i = 0; i < kGlslStageCount; ++i)
    {
        int seen = 0;
        for (size_t at = stages[i].find(kGlslInstancingName); at != std::string::npos;
             at = stages[i].find(kGlslInstancingName, at + kGlslInstancingNameLength))
        {
            anyInstancing = true;
            // The first two occurrences in a stage stay as they are; positions are recorded from
            // the third on. A stage with two or fewer has nothing to rewrite.
            if (++seen > 2)
                m_InstancingPositions[i].push_back(static_cast<uint32_t>(at));
        }
    }
    if (anyInstancing)
    {
        for (int i = 0; i < kGlslStageCount; ++i)
        {
            // Saved before the counts are written in, because SelectInstancingVariant starts from
            // the unpatched text. The recorded positions fit both versions, as the replacement has
            // the same length.
            m_Sources[i] = stages[i];
            for (uint32_t at : m_InstancingPositions[i])
                GlslWriteCount(stages[i], at, caps.gles.runtimeInstancingArraySize);
        }
    }

    if (caps.gles.hasClipDistance)
    {
        static const char kClip[] = "HLSLcc_ClipDistances_";
        const std::string& v = stages[kGlslVertex];
        // Joins the numbers that follow the name, so suffixes 1 and 2 give the mask 3. The
        // conversion stops at the first character that isn't a digit.
        for (size_t at = v.find(kClip); at != std::string::npos; at = v.find(kClip, at + 1))
            m_ClipMask |= static_cast<uint32_t>(std::strtoul(v.c_str() + at + sizeof(kClip) - 1, nullptr, 10));
    }

    // Variant 0 is the reference: its program is the one reflected, and later variants find their
    // locations through its uniform names.
    m_Variants.emplace_back();
    int mask = 0;
    bool ok = CompileAndLinkWithFallback(gl, m_Variants[0].program, stages, mask);
    if (ok)
    {
        for (int i = 0; i < kGlslStageCount; ++i)
            m_HasStage[i] = !stages[i].empty();
        const uint32_t program = m_Variants[0].program;
        if (m_HasStage[kGlslHull])
        {
            GLint vertices = 0;
            // The patch size is asked from the linked program and handed over whenever the program
            // is made current.
            gl.glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
            m_TessellationVertices = vertices;
        }
        if (m_HasStage[kGlslGeometry])
        {
            GLint input = 0;
            gl.glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &input);
            // Stores the topology as a number for the primitive the geometry stage takes in. Any
            // other input type, such as those with adjacency, makes the whole program fail.
            switch (input)
            {
            case GL_POINTS: m_GeometryTopology = 5; break;
            case GL_LINES: m_GeometryTopology = 3; break;
            case GL_LINE_STRIP: m_GeometryTopology = 4; break;
            case GL_TRIANGLES: m_GeometryTopology = 0; break;
            case GL_TRIANGLE_STRIP: m_GeometryTopology = 1; break;
            default:
                ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
                ok = false;
            }
        }
    }
    if (!ok)
    {
        for (GlslProgramVariant& v : m_Variants)
            DeleteGlProgram(gl, v.program);
        // With an empty list ApplyParameters and Bind return at once, so a failed program can
        // still be called.
        m_Variants.clear();
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", GlslShaderName(params));
        return;
    }

    channelMask = mask;
    params.channelMask = mask;
    m_Current = 0;
    // Needed before the reflection below, whose glUniform1i calls write to whichever program is
    // current.
    UseCurrentProgram();
    // The table read back from the linked program replaces the stored one:
    // its locations and block offsets are the driver's.
    GpuProgramParameterTable& table = *params.CreateOwnedParameters();
    ReflectGlslProgram(gl, m_Variants[0].program, table, params.usedPropertyNames,
                       (creationFlags & kWantUniformIndexMap) != 0 ? &m_IndexMap : nullptr);
    // Has to follow the reflection, as the cache takes its order, sizes and locations from the
    // finished table.
    BuildUniformCache(table);
    for (int i = 0; i < 6; ++i)
        m_Variants[0].matrixLocations[i] = table.builtinMatrices[i].index;
    // Passes each block's key and full size to the device now. The key has the name id in the low
    // half and the size in the high half: id 5 and size 256 give 0x0000010000000005.
    // ApplyParameters builds the same key to find the buffer again.
    if (GfxDevice* device = PeekGlesDevice())
        for (const ConstantBufferParam& cb : table.constantBuffers)
            device->UpdateConstantBuffer(
                static_cast<uint32_t>(cb.nameId) | (static_cast<uint64_t>(static_cast<uint32_t>(cb.size)) << 32), nullptr,
                cb.size);

    m_Parameters = table;
    // The program stays linked and its parameters readable; it just keeps the unsupported mark.
    if (static_cast<int>(table.textures.size()) > caps.maxTextureUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                     GlslShaderName(params));
        return;
    }
    notSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    GfxDeviceGLES* device = PeekGlesDevice();
    // Comes before the GL programs are deleted, so the device has dropped this object while it is
    // still whole.
    if (device != nullptr)
        device->ForgetProgram(this);
    // Once its device is gone, so are the table and the context the GL
    // programs lived in.
    if (device == nullptr || &device->GetFunctionTable() != m_Gl)
        return;
    for (GlslProgramVariant& v : m_Variants)
        DeleteGlProgram(*m_Gl, v.program);
}

// Tells whether more variants can be made at all. Without a recorded position the one linked
// program serves every instance count.
bool GlslGpuProgramGLES::HasInstancingPositions() const
{
    for (const std::vector<uint32_t>& p : m_InstancingPositions)
        if (!p.empty())
            return true;
    return false;
}

uint32_t GlslGpuProgramGLES::GetCurrentProgram() const
{
    // The rebind bit is cleared first; left in, the index would be past the end of the list. The
    // result is 0 while there are no variants.
    const uint32_t index = m_Current & ~kGlslRebindBit;
    return index < m_Variants.size() ? m_Variants[index].program : 0;
}

void GlslGpuProgramGLES::UseCurrentProgram()
{
    // Passes on everything that goes with the program: whether it has a hull stage, its patch size
    // and its clip mask.
    SetActiveGlProgram(*m_Gl, GlslDeviceFlags(), GetCurrentProgram(), m_HasStage[kGlslHull] ? 1u : 0u,
                       m_TessellationVertices, m_ClipMask);
}

// Gives each table value a range in one array of 32-bit words. A float4 followed by a 4x4 matrix
// gets offsets 0 and 4, and the next value starts at 20. An array size of 0 means a plain value
// and takes one element.
void GlslGpuProgramGLES::BuildUniformCache(const GpuProgramParameterTable& table)
{
    m_Cache.clear();
    uint32_t offset = 0;
    GlslProgramVariant& first = m_Variants[0];
    first.locations.clear();
    for (const ValueParam& p : table.values)
    {
        m_Cache.push_back({p.nameId, offset, 0});
        offset += static_cast<uint32_t>(p.rows) * p.columns * static_cast<uint32_t>(std::max(p.arraySize, 1));
        first.locations.push_back(p.index);
    }
    m_Store.assign(offset, kGlslQuietNaN);
}

// Decodes a block of packed values and returns the position after it. Every value starts with a
// 32-bit header, index in the low half and element count in the high half: 0x00020003 is value 3
// with two elements. An element takes 4 bytes for a single component, 16 for a vector and 64 for a
// matrix. A low half of 0xFFFF ends a list. The global list comes first, then one list per
// constant buffer.
const uint8_t* GlslGpuProgramGLES::ApplyParameters(uint64_t stamp, const GpuProgramParameterTable& table,
                                                   const uint8_t* block, GlesConstantBufferSet* constantBuffers)
{
    if (m_Variants.empty() || block == nullptr)
        return block;
    const auto readWord = [](const uint8_t* p) {
        uint32_t w;
        // Copied bytewise because the block carries no promise of alignment.
        std::memcpy(&w, p, 4);
        return w;
    };
    // Global values.
    const uint8_t* p = block;
    while (true)
    {
        const uint32_t header = readWord(p);
        p += 4;
        if ((header & 0xFFFFu) == 0xFFFFu)
            break;
        const uint32_t index = header & 0xFFFFu;
        const uint32_t count = header >> 16;
        if (index >= table.values.size())
            break;
        const ValueParam& param = table.values[index];
        const bool matrix = (param.flags & 1) != 0;
        const uint32_t elementBytes = matrix ? 64 : (param.columns == 1 ? 4 : 16);
        const uint8_t* data = p;
        // Moves past the data before any test can skip the value; otherwise the next header would
        // be read from the middle of it. The sent count is used, not the clamped one.
        p += static_cast<size_t>(elementBytes) * count;
        if (matrix && !((param.rows == 3 && param.columns == 3) || (param.rows == 4 && param.columns == 4)))
            continue;
        // Elements beyond the declared array are dropped, so the copy can't run into the next
        // value's range in the store.
        const uint32_t elements = std::min<uint32_t>(count, static_cast<uint32_t>(std::max(param.arraySize, 1)));
        const uint32_t perElement = static_cast<uint32_t>(param.rows) * param.columns;
        const uint32_t components = perElement * elements;
        // Values arrive as floats: integers are truncated, vectors take
        // their leading columns, 3x3 matrices the upper-left of each 4x4.
        uint32_t stackValues[500];
        std::vector<uint32_t> heapValues;
        uint32_t* converted = stackValues;
        // Up to 500 words, such as 31 4x4 matrices, are converted on the stack; larger arrays use
        // the heap.
        if (components > 500)
        {
            heapValues.resize(components);
            converted = heapValues.data();
        }
        for (uint32_t e = 0; e < elements; ++e)
        {
            const uint8_t* src = data + static_cast<size_t>(elementBytes) * e;
            for (uint32_t c = 0; c < perElement; ++c)
            {
                uint32_t from = c;
                // Skips the fourth float of each group of four: component 3 is read from float 4,
                // and component 5 from float 6.
                if (matrix && param.rows == 3)
                    from = (c / 3) * 4 + c % 3;
                float f;
                std::memcpy(&f, src + 4 * from, 4);
                uint32_t bits;
                if (param.dataType == 0)
                    std::memcpy(&bits, &f, 4);
                else
                {
                    // Any type but float is converted toward zero, so 2.9 is stored as 2. The
                    // store then holds the integer's bits, which the upload reads back as
                    // integers.
                    const int32_t i = static_cast<int32_t>(f);
                    std::memcpy(&bits, &i, 4);
                }
                converted[e * perElement + c] = bits;
            }
        }
        GlslUniformCacheEntry& entry = m_Cache[index];
        uint32_t* cached = m_Store.data() + entry.offset;
        // Values of up to 16 components, one 4x4 matrix at most, keep their old stamp when nothing
        // changed. Larger ones are always stored and stamped, without the cost of a comparison.
        if (m_UniformCaching && components <= 16 && std::memcmp(cached, converted, components * 4) == 0)
            continue;
        std::memcpy(cached, converted, components * 4);
        entry.stamp = stamp;
    }
    // Constant buffers, in table order.
    for (const ConstantBufferParam& cb : table.constantBuffers)
    {
        const uint64_t key =
            static_cast<uint32_t>(cb.nameId) | (static_cast<uint64_t>(static_cast<uint32_t>(cb.size)) << 32);
        // Without a buffer set the slot is -1. The lists are still walked, so the returned
        // position is right either way.
        const int slot = constantBuffers != nullptr ? constantBuffers->FindOrCreate(key, nullptr, cb.size) : -1;
        if (slot >= 0)
            constantBuffers->SetBinding(slot, cb.bindPoint);
        while (true)
        {
            const uint32_t header = readWord(p);
            p += 4;
            if ((header & 0xFFFFu) == 0xFFFFu)
                break;
            const uint32_t index = header & 0xFFFFu;
            const uint32_t count = header >> 16;
            if (index >= cb.values.size())
                break;
            const ValueParam& param = cb.values[index];
            const bool matrix = (param.flags & 1) != 0;
            const uint32_t elementBytes = matrix ? 64 : (param.columns == 1 ? 4 : 16);
            const uint8_t* data = p;
            p += static_cast<size_t>(elementBytes) * count;
            if (slot < 0)
                continue;
            const uint32_t elements = std::min<uint32_t>(count, static_cast<uint32_t>(std::max(param.arraySize, 1)));
            const size_t at = static_cast<size_t>(param.index);
            if (matrix)
            {
                // The packed form of a 4x4 matrix is already the block's form, so all elements go
                // over in one write.
                if (param.rows == 4 && param.columns == 4)
                    constantBuffers->Write(slot, at, data, 64 * elements);
                else if (param.rows == 3 && param.columns == 3)
                    for (uint32_t e = 0; e < elements; ++e)
                    {
                        float m[9];
                        for (int c = 0; c < 9; ++c)
                            std::memcpy(&m[c], data + 64 * e + 4 * ((c / 3) * 4 + c % 3), 4);
                        constantBuffers->Write(slot, at + 36 * e, m, 36);
                    }
                continue;
            }
            const bool integer = param.dataType != 0;
            // A plain float vector is written at its exact size, 12 bytes for three columns. In
            // std140 the next scalar may occupy the remaining 4 bytes, and a 16-byte write would
            // overwrite it.
            if (param.arraySize == 0 && !integer)
                constantBuffers->Write(slot, at, data, param.columns == 1 ? 4 : 4u * param.columns);
            else if (param.arraySize == 0 && param.columns == 1)
            {
                float f;
                std::memcpy(&f, data, 4);
                const int32_t i = static_cast<int32_t>(f);
                // A single integer also takes just its own 4 bytes.
                constantBuffers->Write(slot, at, &i, 4);
            }
            else
                // std140: every element widened to 16 bytes.
                for (uint32_t e = 0; e < elements; ++e)
                {
                    // Starts at zero, so unused lanes are written as 0. Element 2 of a float array
                    // at offset 32 goes to byte 64 as one value and three zeros, though it was
                    // packed 4 bytes after its neighbour.
                    uint32_t wide[4] = {};
                    for (uint32_t c = 0; c < param.columns && c < 4; ++c)
                    {
                        float f;
                        std::memcpy(&f, data + elementBytes * e + 4 * c, 4);
                        if (integer)
                        {
                            const int32_t i = static_cast<int32_t>(f);
                            std::memcpy(&wide[c], &i, 4);
                        }
                        else
                            std::memcpy(&wide[c], &f, 4);
                    }
                    constantBuffers->Write(slot, at + 16 * e, wide, 16);
                }
        }
    }
    return p;
}

// Sends cached values to the locations of one variant, whose program must be current because
// glUniform calls act on that program. GL keeps uniforms per program, so every variant has its own
// stamp and catches up on whatever changed while another was in use.
void GlslGpuProgramGLES::ReuploadChangedUniforms(const GlslProgramVariant& variant,
                                                  const GpuProgramParameterTable& table)
{
    GlesFunctionTable& gl = *m_Gl;
    for (size_t i = 0; i < m_Cache.size() && i < table.values.size() && i < variant.locations.size(); ++i)
    {
        const GlslUniformCacheEntry& entry = m_Cache[i];
        // A variant last bound at stamp 7 skips an entry stamped 6 and sends those stamped 7 or
        // later. Equal stamps are sent again, since the value may have arrived after that bind.
        // With caching off everything is sent.
        if (m_UniformCaching && entry.stamp < variant.stamp)
            continue;
        const ValueParam& param = table.values[i];
        const GLint location = variant.locations[i];
        // Marks a uniform that this variant doesn't have.
        if (location < 0)
            continue;
        const GLsizei count = std::max(param.arraySize, 1);
        const uint32_t* values = m_Store.data() + entry.offset;
        const float* floats = reinterpret_cast<const float*>(values);
        if ((param.flags & 1) != 0)
        {
            // Only 4x4 matrices are sent; other shapes stay in the cache.
            if (param.rows == 4 && param.columns == 4)
            {
                // GL sees such a matrix as four vec4, so two matrices are sent as 8 vectors. The
                // matrix call would be rejected for a vector uniform.
                if ((param.flags & 2) != 0)
                    gl.glUniform4fv(location, 4 * count, floats);
                else
                    gl.glUniformMatrix4fv(location, count, GL_FALSE, floats);
            }
            continue;
        }
        const GLint* ints = reinterpret_cast<const GLint*>(values);
        const GLuint* uints = reinterpret_cast<const GLuint*>(values);
        // GL demands the call that fits the declared type. Type 5 uses the unsigned calls; int and
        // bool share the signed ones, which GL accepts for bool.
        switch (param.columns)
        {
        case 1:
            param.dataType == 0 ? gl.glUniform1fv(location, count, floats)
            : param.dataType == 5 ? gl.glUniform1uiv(location, count, uints)
                                  : gl.glUniform1iv(location, count, ints);
            break;
        case 2:
            param.dataType == 0 ? gl.glUniform2fv(location, count, floats)
            : param.dataType == 5 ? gl.glUniform2uiv(location, count, uints)
                                  : gl.glUniform2iv(location, count, ints);
            break;
        case 3:
            param.dataType == 0 ? gl.glUniform3fv(location, count, floats)
            : param.dataType == 5 ? gl.glUniform3uiv(location, count, uints)
                                  : gl.glUniform3iv(location, count, ints);
            break;
        default:
            param.dataType == 0 ? gl.glUniform4fv(location, count, floats)
            : param.dataType == 5 ? gl.glUniform4uiv(location, count, uints)
                                  : gl.glUniform4iv(location, count, ints);
            break;
        }
    }
}

// Points m_Current at the variant for this instance count: the current one if it fits, then a
// stored one, then a newly linked one. If none can be built, m_Current stays and the draw goes on
// with the variant it had.
void GlslGpuProgramGLES::SelectInstancingVariant(int instanceCount, const GpuProgramParameterTable& table)
{
    const uint32_t key = static_cast<uint32_t>(instanceCount);
    const uint32_t current = m_Current & ~kGlslRebindBit;
    if (current < m_Variants.size() && m_Variants[current].instanceCount == key)
        return;
    // Relies on the list being sorted by instance count, which the insertion at the end of this
    // function preserves.
    const auto found = std::lower_bound(m_Variants.begin(), m_Variants.end(), key,
                                        [](const GlslProgramVariant& v, uint32_t k) { return v.instanceCount < k; });
    if (found != m_Variants.end() && found->instanceCount == key)
    {
        m_Current = static_cast<uint32_t>(found - m_Variants.begin()) | kGlslRebindBit;
        return;
    }
    if (!HasInstancingPositions())
        return;

    GlesFunctionTable& gl = *m_Gl;
    std::string stages[kGlslStageCount];
    for (int i = 0; i < kGlslStageCount; ++i)
    {
        // Starts from the saved text, where the name still stands at the recorded positions, and
        // not from an earlier variant's text.
        stages[i] = m_Sources[i];
        for (uint32_t at : m_InstancingPositions[i])
            GlslWriteCount(stages[i], at, instanceCount);
    }
    GlslProgramVariant variant;
    variant.instanceCount = key;
    int mask = 0;
    if (!CompileAndLinkWithFallback(gl, variant.program, stages, mask))
        return;
    const uint32_t firstProgram = m_Variants[0].program;
    // The sampler assignments below need the new program to be current. The remaining state is set
    // later by Bind, which the rebind bit leads to UseCurrentProgram.
    UseGlProgram(gl, variant.program, m_HasStage[kGlslHull] ? 1u : 0u);
    // Locations by the first program's uniform names.
    char name[1025];
    GLint uniforms = 0;
    // The two programs were linked separately, so the same uniform may have different locations.
    // Walking the first program's names gives a map from old to new.
    gl.glGetProgramiv(firstProgram, GL_ACTIVE_UNIFORMS, &uniforms);
    std::map<GLint, GLint> relocated;
    int unit = 0;
    for (GLint u = 0; u < uniforms; ++u)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(firstProgram, static_cast<GLuint>(u), 1024, &length, &size, &type, name);
        name[std::clamp<GLsizei>(length, 0, 1024)] = '\0';
        const GLint oldLocation = gl.glGetUniformLocation(firstProgram, name);
        const GLint newLocation = gl.glGetUniformLocation(variant.program, name);
        // Members of uniform blocks have no location and stay out of the map.
        if (oldLocation >= 0)
            relocated[oldLocation] = newLocation;
        if (gl.translation != nullptr && gl.translation->DimensionOfSamplerType(type) >= 0 && newLocation >= 0)
        {
            GLint firstUnit = unit;
            // The unit is copied from the first program, because the table's texture parameters
            // carry that program's units and serve all variants.
            gl.glGetUniformiv(firstProgram, oldLocation, &firstUnit);
            gl.glUniform1i(newLocation, firstUnit);
            ++unit;
        }
    }
    for (size_t i = 0; i < m_Variants[0].locations.size(); ++i)
    {
        // Keeps the order of the table's values. A location unknown to the variant becomes -1,
        // which the upload skips.
        const auto it = relocated.find(m_Variants[0].locations[i]);
        variant.locations.push_back(it != relocated.end() ? it->second : -1);
    }
    for (int i = 0; i < 6; ++i)
    {
        const auto it = relocated.find(m_Variants[0].matrixLocations[i]);
        variant.matrixLocations[i] = it != relocated.end() ? it->second : -1;
    }
    // Block bindings belong to each program and start at 0 after a link, so they are set again.
    // This counts on the variant listing its blocks in the first program's order.
    if (gl.Caps().gles.hasUniformBuffers)
        for (size_t i = 0; i < table.constantBuffers.size(); ++i)
            gl.glUniformBlockBinding(variant.program, static_cast<GLuint>(i), static_cast<GLuint>(i));
    if (!m_DebugName.empty())
        SetGlObjectLabel(gl, 2, variant.program, m_DebugName.c_str());
    const auto at = m_Variants.insert(
        std::lower_bound(m_Variants.begin(), m_Variants.end(), key,
                         [](const GlslProgramVariant& v, uint32_t k) { return v.instanceCount < k; }),
        std::move(variant));
    // Inserting shifts later variants up by one, so the index is taken anew. It can equal the old
    // one: if count 8 was at 1, count 4 may now be there. The bit makes Bind switch programs even
    // so.
    m_Current = static_cast<uint32_t>(at - m_Variants.begin()) | kGlslRebindBit;
}

// Makes the program for this instance count current and brings its uniforms up to date. The stamp
// should be from the same rising sequence that ApplyParameters gets, as the two are compared.
void GlslGpuProgramGLES::Bind(int instanceCount, const GpuProgramParameterTable& table, uint64_t stamp)
{
    if (m_Variants.empty())
        return;
    const uint32_t before = m_Current;
    SelectInstancingVariant(instanceCount, table);
    // The last test catches a different program having been bound since this one was used, when
    // m_Current itself hasn't changed.
    if (m_Current != before || (m_Current & kGlslRebindBit) != 0 || m_Gl->cache.program != GetCurrentProgram())
    {
        // Cleared before m_Current is used as a subscript below.
        m_Current &= ~kGlslRebindBit;
        UseCurrentProgram();
    }
    // Taken only after the selection, which may insert into the list and move its elements.
    GlslProgramVariant& variant = m_Variants[m_Current];
    ReuploadChangedUniforms(variant, table);
    // Set after the upload. Set earlier, it would make values changed since the last bind look
    // already sent.
    variant.stamp = stamp;
}

void GlslGpuProgramGLES::SetDebugName(const char* name)
{
    if (name == nullptr)
        return;
    // The name is kept only if further variants can be built, which then get the same label.
    if (HasInstancingPositions())
        m_DebugName = name;
    for (const GlslProgramVariant& v : m_Variants)
        SetGlObjectLabel(*m_Gl, 2, v.program, name);
}

namespace
{
GpuProgram* GlslProgramFactory(int type, const void* code, size_t codeSize, GpuProgramCreationParams& params)
{
    // Through the main-thread device, which hands the work to the render
    // thread when rendering is threaded.
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return nullptr;
    return device->CreateGpuProgram(type, code, codeSize, AsGpuProgramParameters(&params));
}

// The recording client packs a program's values by the table read back
// from its link, as a pass packs them for this device.
const void* GlslProgramLayout(const GpuProgram* program)
{
    // A program of another kind fails the cast and has no layout here.
    const auto* glsl = dynamic_cast<const GlslGpuProgramGLES*>(program);
    return glsl != nullptr ? &glsl->GetParameters() : nullptr;
}
void GlslPackProgramValues(const void* layout, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                           dynamic_array<uint8_t>& buffer, ParameterPatchList* patches)
{
    // The pointer must be one that GlslProgramLayout returned, as the cast checks nothing.
    static_cast<const GpuProgramParameterTable*>(layout)->PackValues(material, global, buffer, 0, patches, nullptr);
}
}  // namespace

// Installs the factory and the packing functions. The two packing functions belong together, since
// one casts the untyped pointer that the other returns; replace both or neither.
void RegisterGlslProgramFactory()
{
    SetGpuProgramFactoryGLES(&GlslProgramFactory);
    GfxProgramParameterPacking packing;
    packing.layoutOf = &GlslProgramLayout;
    packing.pack = &GlslPackProgramValues;
    SetGfxProgramParameterPacking(packing);
}
