/*
 * Computes a layer's drawable size in pixels, keeps its last presented frame with a count of
 * presents, and passes frames to one process-wide window sink. Each layer guards its frame and
 * count with its own mutex, so a reader on another thread never sees a half-replaced frame. The
 * sink and its user pointer change together under a separate lock.
 */
#include "platform/gl/EAGLLayer.h"

#include <atomic>
#include <cmath>

namespace
{
int DrawableSize(double points, float scale)
{
    // 320.5 points at scale 2 give 641 pixels; 0.2 points at scale 1 round to 0, which counts as
    // no drawable.
    const double pixels = std::round(points * static_cast<double>(scale));
    // A NaN or negative size has no drawable; huge ones are refused by GL.
    if (!(pixels > 0))
        return 0;
    // The clamp comes before the cast because converting a double beyond int's range is undefined;
    // infinity ends up here too.
    return pixels > 65536 ? 65536 : static_cast<int>(pixels);
}
}

int CAEAGLLayer::drawableWidth() const
{
    return DrawableSize(boundsWidth, contentsScale);
}

int CAEAGLLayer::drawableHeight() const
{
    return DrawableSize(boundsHeight, contentsScale);
}

void CAEAGLLayer::SetPresentedFrame(EAGLFrame frame)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Frame = std::move(frame);
    ++m_Presents;
}

void CAEAGLLayer::CountPresentWithoutFrame()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Frame = EAGLFrame();
    ++m_Presents;
}

EAGLFrame CAEAGLLayer::PresentedFrame() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Frame;
}

unsigned long long CAEAGLLayer::PresentCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Presents;
}

namespace
{
std::mutex g_SinkLock;
EAGLPresentSink g_Sink = nullptr;
void* g_SinkUser = nullptr;
std::atomic<bool> g_PresentReadBack{true};
}

void SetEAGLPresentReadBack(bool enabled)
{
    g_PresentReadBack.store(enabled, std::memory_order_relaxed);
}

bool EAGLPresentReadBack()
{
    return g_PresentReadBack.load(std::memory_order_relaxed);
}

bool LayerShowsInWindowSink(const CAEAGLLayer& layer)
{
    if (!layer.showsInWindow)
        return false;
    std::lock_guard<std::mutex> lock(g_SinkLock);
    return g_Sink != nullptr;
}

void SetEAGLPresentSink(EAGLPresentSink sink, void* user)
{
    std::lock_guard<std::mutex> lock(g_SinkLock);
    g_Sink = sink;
    g_SinkUser = user;
}

bool ShowFrameInWindow(const CAEAGLLayer& layer, const EAGLFrame& frame)
{
    if (!layer.showsInWindow)
        return false;
    EAGLPresentSink sink;
    void* user;
    {
        // The lock covers only the copy, so a sink that itself calls SetEAGLPresentSink does not
        // deadlock on this mutex.
        std::lock_guard<std::mutex> lock(g_SinkLock);
        sink = g_Sink;
        user = g_SinkUser;
    }
    if (sink == nullptr)
        return false;
    sink(frame, user);
    return true;
}
