// The Metal device's own clear programs: a vertex and a fragment program
// compiled at run time from text packed into the back end, with the
// parameter layouts the shader system fills their values from.
#pragma once
#include <cstdint>

class GfxDeviceMetalBase;
struct GfxColor;
class GpuProgramMetal;
class GpuProgramParameterTable;

class MetalClearShaders
{
public:
    MetalClearShaders() = default;
    ~MetalClearShaders() { Destroy(); }
    MetalClearShaders(const MetalClearShaders&) = delete;
    MetalClearShaders& operator=(const MetalClearShaders&) = delete;

    // Makes whatever is not yet made; true when the vertex program exists.
    // A program that fails to compile stays unset, so the next call tries
    // again.
    bool Create(GfxDeviceMetalBase& device);
    // Draws the clear (flags: bit 0 colour, bit 1 depth, bit 2 stencil) as
    // a full-screen quad at the far distance through the device's own
    // operations, and gives the device back every state it changed.  Depth
    // takes the far distance's value and stencil 0, whatever was asked.
    void ClearWithQuad(GfxDeviceMetalBase& device, uint32_t flags, const GfxColor& color);
    void Destroy();

    GpuProgramMetal* GetVertexProgram() const { return m_VertexProgram; }
    GpuProgramMetal* GetFragmentProgram() const { return m_FragmentProgram; }
    const GpuProgramParameterTable* GetVertexParameters() const { return m_VertexParameters; }
    const GpuProgramParameterTable* GetFragmentParameters() const { return m_FragmentParameters; }

private:
    GpuProgramMetal* m_VertexProgram = nullptr;
    GpuProgramMetal* m_FragmentProgram = nullptr;
    GpuProgramParameterTable* m_VertexParameters = nullptr;
    GpuProgramParameterTable* m_FragmentParameters = nullptr;
};

// The packed clear text (both functions), for the programs above.
const char* GetMetalClearShaderSource();
