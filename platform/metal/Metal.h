// The Metal stand-in as far as choosing the rendering API goes: the
// framework bundle can be loaded and unloaded, and the default-device query
// answers nil unless the stand-in was enabled (the host's --metal).  The
// recording device itself comes with the Metal back end.
#pragma once

struct MTLDevice;  // opaque: the stand-in device

MTLDevice* MTLCreateSystemDefaultDevice();
void SetMetalStandInEnabled(bool enabled);
bool IsMetalStandInEnabled();

// "/System/Library/Frameworks/Metal.framework" as a loadable bundle.
class MetalFrameworkBundle
{
public:
    static const char* Path() { return "/System/Library/Frameworks/Metal.framework"; }
    bool Load();
    void Unload();
    bool IsLoaded() const { return m_Loaded; }

private:
    bool m_Loaded = false;
};
