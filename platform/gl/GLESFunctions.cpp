/*
 * Loads the OpenGL ES entry points by name from the system library and searches extension strings
 * for whole names. GetGLESFunctions runs Load through call_once, so concurrent first callers wait
 * for it, and a failed load is not tried again: the answer stays null.
 */
#include "platform/gl/GLESFunctions.h"

#include "Runtime/Logging/LogAssert.h"

#include <EGL/egl.h>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace
{
GLESFunctions g_Functions;
bool g_Loaded = false;
std::once_flag g_Once;

void Load()
{
    void* library = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        ErrorStringMsg("OpenGL ES library libGLESv2.so.2 could not be loaded: %s", dlerror());
        return;
    }
    // Filled locally and published only when complete, so callers get the whole core set or null.
    // A missing entry does not end the loading, so each missing name is logged.
    GLESFunctions f;
    bool complete = true;
#define ZERUZ_GLES_LOAD(name, ret, params)                                       \
    f.name = reinterpret_cast<ret(GL_APIENTRY*) params>(dlsym(library, #name)); \
    if (f.name == nullptr)                                                       \
    {                                                                            \
        ErrorStringMsg("OpenGL ES entry point %s is missing", #name);            \
        complete = false;                                                        \
    }
    ZERUZ_GLES_CORE_FUNCTIONS(ZERUZ_GLES_LOAD)
#undef ZERUZ_GLES_LOAD
    if (!complete)
        return;
    // The library stays loaded for the life of the process: the pointers
    // are handed out without reference counting.
    g_Functions = f;
    g_Loaded = true;
}
}

const GLESFunctions* GetGLESFunctions()
{
    std::call_once(g_Once, Load);
    return g_Loaded ? &g_Functions : nullptr;
}

bool ExtensionListContains(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || name[0] == '\0')
        return false;
    const size_t n = strlen(name);
    // Looking for GL_OES_texture_float in "GL_OES_texture_float_linear GL_OES_texture_float" first
    // hits the longer name, where p[n] is '_', then moves on and accepts the second.
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += n)
    {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[n] == '\0' || p[n] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
