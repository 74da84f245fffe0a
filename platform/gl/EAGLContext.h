// OpenGL ES contexts as the shell sees them.  Contexts come from a factory
// that the EGL-backed surface code installs; until then the default factory
// makes bare contexts for API 2 and 3 (no GL behind them), which lets start-up
// choose an API headless.  Tests can make creation fail per API.
#pragma once
#include <memory>

class EAGLContext
{
public:
    explicit EAGLContext(int api) : m_API(api) {}
    virtual ~EAGLContext() = default;
    int API() const { return m_API; }
    // Whether the context's extension string holds the name.
    virtual bool HasExtension(const char* name) const
    {
        (void)name;
        return false;
    }

private:
    int m_API;
};

enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

typedef std::shared_ptr<EAGLContext> (*EAGLContextFactory)(int api);
// Null restores the default factory.
void SetEAGLContextFactory(EAGLContextFactory factory);
// Null when a context of that API cannot be made.
std::shared_ptr<EAGLContext> CreateEAGLContext(int api);
// The default factory refuses the API while this is set.
void SetEAGLContextCreationFails(int api, bool fails);

// The calling thread's current context.
void SetCurrentEAGLContext(const std::shared_ptr<EAGLContext>& context);
std::shared_ptr<EAGLContext> GetCurrentEAGLContext();
