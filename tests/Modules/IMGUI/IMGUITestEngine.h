// The engine set-up the GUI's GLES tests and benchmarks share: the classes
// they make and the module start-ups they draw with, then the GUI's shaders
// packed for the GLES device and named in the script mapper.
#pragma once
#include <vector>

#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

class Object;

// moreClasses registers further classes before the object model starts.
void StartIMGUITestEngine(void (*moreClasses)() = nullptr);
// The GLES device over Mesa with one worker, the error shader as the
// default and the GUI's clip and clip-text shaders under their hidden
// names, drawing into a size x size target; what was made goes to owned.
// Null when there is no EGL or a shader did not pack.
GfxDeviceGLES* OpenIMGUITestDevice(MesaGfxDevice& gles, RenderLoopTestCamera& target, int size, std::vector<Object*>& owned);
