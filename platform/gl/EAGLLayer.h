// The layer an OpenGL ES view draws into.  Its drawable is a renderbuffer
// that a context gave the layer's storage (EAGLContext::renderbufferStorage);
// presenting copies that renderbuffer's pixels into the layer, which keeps
// the last presented frame for read-back (screenshots, tests).
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

enum EAGLColorFormat
{
    kEAGLColorFormatRGBA8 = 0,
    kEAGLColorFormatRGB565 = 1,
};

struct EAGLDrawableProperties
{
    bool retainedBacking = false;
    EAGLColorFormat colorFormat = kEAGLColorFormatRGBA8;
};

// A presented frame: RGBA, 8 bits per channel, rows from the top.
struct EAGLFrame
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

class CAEAGLLayer
{
public:
    // Bounds in points and the content scale: the drawable is their
    // product, rounded to whole pixels.
    double boundsWidth = 0;
    double boundsHeight = 0;
    float contentsScale = 1.0f;
    bool opaque = false;
    EAGLDrawableProperties drawableProperties;
    // The layer's frames are also shown in the host's window (the main
    // display's layer).
    bool showsInWindow = false;

    int drawableWidth() const;
    int drawableHeight() const;

    // Called by the context on present; may run on the render thread.
    void SetPresentedFrame(EAGLFrame frame);
    // A present whose pixels were not read back: counted, and no older
    // frame stays behind as if it were the last one.
    void CountPresentWithoutFrame();
    // A copy of the last presented frame (empty before the first present).
    EAGLFrame PresentedFrame() const;
    unsigned long long PresentCount() const;

private:
    mutable std::mutex m_Mutex;
    EAGLFrame m_Frame;
    unsigned long long m_Presents = 0;
};

// Where frames of layers that show in a window go (the desktop host's
// window); null: nowhere.  Called on the presenting thread right after the
// present, with the presenting context current; the sink may switch
// contexts, the presenting context is made current again afterwards.
using EAGLPresentSink = void (*)(const EAGLFrame& frame, void* user);
void SetEAGLPresentSink(EAGLPresentSink sink, void* user);
// Hands the frame to the sink when the layer shows in a window; true when a
// sink took it.
bool ShowFrameInWindow(const CAEAGLLayer& layer, const EAGLFrame& frame);
// True when the layer's frames go to a window's sink.
bool LayerShowsInWindowSink(const CAEAGLLayer& layer);

// Whether presenting reads every frame back into its layer (the default).
// The read-back waits for the frame to finish and copies all of it, so a
// process in which nothing looks at presented frames (a headless run
// without screenshots) turns it off; frames that go to a window are read
// back whatever this says.
void SetEAGLPresentReadBack(bool enabled);
bool EAGLPresentReadBack();
