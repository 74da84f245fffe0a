/*
 * Keeps a process-wide switch, off at start, that decides whether callers get the default device
 * or null, plus the bundle's loaded flag.
 */
#include "platform/metal/Metal.h"

struct MTLDevice
{
    int unused;
};

namespace
{
bool g_Enabled = false;
MTLDevice g_Device{0};
}

MTLDevice* MTLCreateSystemDefaultDevice()
{
    return g_Enabled ? &g_Device : nullptr;
}

void SetMetalStandInEnabled(bool enabled)
{
    g_Enabled = enabled;
}

bool IsMetalStandInEnabled()
{
    return g_Enabled;
}

bool MetalFrameworkBundle::Load()
{
    m_Loaded = true;
    return true;
}

void MetalFrameworkBundle::Unload()
{
    m_Loaded = false;
}
