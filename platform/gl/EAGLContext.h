// OpenGL ES contexts as the shell sees them.
//
// The default factory makes real contexts over EGL 1.5 on a surfaceless Mesa
// display (software rendering, no window system), one share group per
// context made without a group; a context that cannot be made answers null
// so that the rendering API choice falls through to the next API.  Tests may
// install their own factory (bare contexts with no GL behind them) or make
// creation fail per API.
//
// Thread rule: a context is current on at most one thread at a time (EGL
// refuses a second one); each thread keeps its own current context.
#pragma once
#include <memory>

struct GLESFunctions;
class CAEAGLLayer;

enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

// Objects (textures, renderbuffers, buffers) shared by the contexts of one
// group.  Opaque outside platform/gl.
class EAGLSharegroup;

class EAGLContext
{
public:
    explicit EAGLContext(int api) : m_API(api) {}
    EAGLContext(int api, std::shared_ptr<EAGLSharegroup> sharegroup) : m_API(api), m_Sharegroup(std::move(sharegroup)) {}
    virtual ~EAGLContext() = default;
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int API() const { return m_API; }
    const std::shared_ptr<EAGLSharegroup>& sharegroup() const { return m_Sharegroup; }
    // Whether the context's extension string holds the name.
    virtual bool HasExtension(const char* name) const
    {
        (void)name;
        return false;
    }
    // The GL entry points for this context (with the extensions it has);
    // null for a context with no GL behind it.
    virtual const GLESFunctions* GL() const { return nullptr; }

    // Gives the renderbuffer bound to `target` storage of the layer's
    // drawable size and makes the layer show it; a null layer detaches the
    // storage.  The context must be current.  False when it cannot.
    virtual bool renderbufferStorage(unsigned target, CAEAGLLayer* layer)
    {
        (void)target;
        (void)layer;
        return false;
    }
    // Hands the contents of the renderbuffer bound to `target` to its layer.
    virtual bool presentRenderbuffer(unsigned target)
    {
        (void)target;
        return false;
    }

    // Used by the current-context bookkeeping; true when it is now current
    // on the calling thread (or released with a null switch).
    virtual bool MakeCurrentOnThisThread() { return true; }
    virtual void ReleaseFromThisThread() {}

private:
    int m_API;
    std::shared_ptr<EAGLSharegroup> m_Sharegroup;
};

typedef std::shared_ptr<EAGLContext> (*EAGLContextFactory)(int api);
// Null restores the default factory.
void SetEAGLContextFactory(EAGLContextFactory factory);
// Null when a context of that API cannot be made.
std::shared_ptr<EAGLContext> CreateEAGLContext(int api);
// A context of the given API in the share group of `share` (or a new group
// when `share` is null or has none).  Null when it cannot be made.
std::shared_ptr<EAGLContext> CreateEAGLContext(int api, const std::shared_ptr<EAGLContext>& share);
// The default factory refuses the API while this is set.
void SetEAGLContextCreationFails(int api, bool fails);

// The calling thread's current context.  False (and an error logged) when
// the context could not be made current, e.g. because another thread holds
// it; the thread's current context is then none.
bool SetCurrentEAGLContext(const std::shared_ptr<EAGLContext>& context);
std::shared_ptr<EAGLContext> GetCurrentEAGLContext();

// Whether the EGL display could be brought up (checked once).
bool IsEGLAvailable();
