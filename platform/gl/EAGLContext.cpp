#include "platform/gl/EAGLContext.h"

namespace
{
EAGLContextFactory g_Factory = nullptr;
bool g_Fails[4] = {};
thread_local std::shared_ptr<EAGLContext> t_Current;

std::shared_ptr<EAGLContext> DefaultFactory(int api)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return nullptr;
    if (g_Fails[api])
        return nullptr;
    return std::make_shared<EAGLContext>(api);
}
}

void SetEAGLContextFactory(EAGLContextFactory factory)
{
    g_Factory = factory;
}

std::shared_ptr<EAGLContext> CreateEAGLContext(int api)
{
    return g_Factory != nullptr ? g_Factory(api) : DefaultFactory(api);
}

void SetEAGLContextCreationFails(int api, bool fails)
{
    if (api >= 0 && api < 4)
        g_Fails[api] = fails;
}

void SetCurrentEAGLContext(const std::shared_ptr<EAGLContext>& context)
{
    t_Current = context;
}

std::shared_ptr<EAGLContext> GetCurrentEAGLContext()
{
    return t_Current;
}
