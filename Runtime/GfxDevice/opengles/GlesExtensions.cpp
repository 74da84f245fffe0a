/*
 * Reads the extension names that the GL context reports and turns them into bit sets that can be
 * tested cheaply. QueryGlExtensions fills a list from either the single space-separated string or
 * the indexed query, and InitGlExtensionBits matches that list against the name table, setting one
 * bit for a known name. HasGlExtension and HasWebGlExtension read those bits, so they answer false
 * until InitGlExtensionBits has run. QueryExtension asks GL directly and needs neither the list
 * nor the bits.
 */
#include "Runtime/GfxDevice/opengles/GlesExtensions.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/Misc/CommandLine.h"

#include <cstdint>
#include <cstring>

// Order matters: an entry's index gives its bit, the WebGL names come first, and each text starts
// with a k that the lookup skips. A name placed on the wrong side of the WebGL boundary would be
// compared only with names of the other kind and never match.
const char* const kGlExtensionNameTable[kGlExtensionNameCount] = {
    "kANGLE_instanced_arrays",
    "kEXT_texture_filter_anisotropic",
    "kEXT_sRGB",
    "kWEBGL_color_buffer_float",
    "kWEBGL_compressed_texture_astc_ldr",
    "kWEBGL_compressed_texture_es3",
    "kWEBGL_compressed_texture_etc1",
    "kWEBGL_compressed_texture_pvrtc",
    "kWEBGL_compressed_texture_s3tc",
    "kWEBGL_compressed_texture_s3tc_srgb",
    "kWEBGL_depth_texture",
    "kWEBGL_draw_buffers",
    "kWEBKIT_EXT_texture_filter_anisotropic",
    "kWEBKIT_WEBGL_compressed_texture_s3tc",
#define ZERUZ_GL_EXTENSION_TEXT(name) "k" #name,
    ZERUZ_GL_EXTENSION_NAMES(ZERUZ_GL_EXTENSION_TEXT)
#undef ZERUZ_GL_EXTENSION_TEXT
};

namespace
{
uint32_t g_GlBits[5];
uint32_t g_WebGlBits;

bool HasNoExtensionsOption()
{
    return HasCommandLineArgument("no-extensions");
}

bool StartsWith(std::string_view text, const char* prefix)
{
    return text.substr(0, std::strlen(prefix)) == prefix;
}

GLint GetInteger(const GlesFunctionTable& gl, GLenum name)
{
    GLint value = 0;
    if (gl.glGetIntegerv != nullptr)
        gl.glGetIntegerv(name, &value);
    return value;
}
}

// which counts up from GL_VENDOR: 1 is the renderer, 2 the version and 3 the extension string.
const char* GetGlString(const GlesFunctionTable& gl, int which)
{
    if (gl.glGetString == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(gl.glGetString(GL_VENDOR + which));
}

void QueryGlExtensions(const GlesFunctionTable& gl, GlExtensionList& list)
{
    list.clear();
    // With the option set the list stays empty, so bits built from it are all clear.
    if (HasNoExtensionsOption())
        return;
    const int level = GetGraphicsCaps().gles.level;
    bool singleString = level == 1;
    // An ES 3.x renderer such as "Adreno (TM) 330" also takes the single-string path; desktop
    // levels do not.
    if (!singleString && level >= 1 && level <= 4)
    {
        const char* renderer = GetGlString(gl, 1);
        singleString = renderer != nullptr && StartsWith(renderer, "Adreno (TM) 3");
    }
    if (singleString)
    {
        const char* all = GetGlString(gl, 3);
        if (all == nullptr)
            return;
        std::string_view rest(all);
        while (!rest.empty())
        {
            // Runs of spaces are skipped, so a leading, doubled or trailing space yields no empty
            // name.
            size_t start = rest.find_first_not_of(' ');
            if (start == std::string_view::npos)
                break;
            rest.remove_prefix(start);
            size_t end = rest.find(' ');
            list.push_back(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        }
        return;
    }
    if (gl.glGetStringi == nullptr)
        return;
    const GLint count = GetInteger(gl, GL_NUM_EXTENSIONS);
    if (count <= 0)
        return;
    list.reserve(static_cast<size_t>(count));
    for (GLint i = 0; i < count; ++i)
    {
        const char* name = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name != nullptr)
            list.push_back(std::string_view(name));
    }
}

void ClearGlExtensionBits()
{
    std::memset(g_GlBits, 0, sizeof(g_GlBits));
    g_WebGlBits = 0;
}

void InitGlExtensionBits(const GlExtensionList& list)
{
    ClearGlExtensionBits();
    for (std::string_view name : list)
    {
        const bool prefixed = StartsWith(name, "GL_") || StartsWith(name, "GLX_");
        const int first = prefixed ? static_cast<int>(kWebGlExtensionCount) : 0;
        const int last = prefixed ? kGlExtensionNameCount : static_cast<int>(kWebGlExtensionCount);
        for (int i = first; i < last; ++i)
        {
            // The + 1 steps over the leading k. Bits count from the start of the name's own group,
            // so the GL entry 37 places after the first one sets bit 5 of word 1.
            if (name != std::string_view(kGlExtensionNameTable[i] + 1))
                continue;
            if (prefixed)
                g_GlBits[(i - first) / 32] |= 1u << ((i - first) % 32);
            else
                g_WebGlBits |= 1u << i;
            break;
        }
    }
}

bool HasGlExtension(int bit)
{
    return (g_GlBits[bit / 32] & (1u << (bit % 32))) != 0;
}

bool HasWebGlExtension(int bit)
{
    return (g_WebGlBits & (1u << bit)) != 0;
}

bool QueryExtension(const GlesFunctionTable& gl, const char* name)
{
    if (HasNoExtensionsOption() || name == nullptr || *name == 0)
        return false;
    if (GetGraphicsCaps().gles.level == 1)
    {
        const char* all = GetGlString(gl, 3);
        if (all == nullptr)
            return false;
        const size_t length = std::strlen(name);
        // Every occurrence is tried: a longer name that begins with the asked
        // one must not hide a later exact entry.
        for (const char* at = std::strstr(all, name); at != nullptr; at = std::strstr(at + 1, name))
        {
            // at == all is tested first because at[-1] would otherwise read before the string.
            const bool startsEntry = at == all || at[-1] == ' ';
            const char after = at[length];
            if (startsEntry && (after == ' ' || after == 0))
                return true;
        }
        return false;
    }
    if (gl.glGetStringi == nullptr)
        return false;
    const GLint count = GetInteger(gl, GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i)
    {
        const char* entry = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (entry != nullptr && std::strcmp(entry, name) == 0)
            return true;
    }
    return false;
}

// Each name is preceded by a space, so a non-empty result starts with one.
core::string JoinGlExtensionNames(const GlExtensionList& list)
{
    core::string joined;
    for (std::string_view name : list)
    {
        joined += ' ';
        joined.append(name.data(), name.size());
    }
    return joined;
}
