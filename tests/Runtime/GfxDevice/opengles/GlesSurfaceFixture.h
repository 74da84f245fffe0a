// Render surfaces, framebuffers and blits on Mesa: the null device with its
// viewport and scissor reaching GL through the framebuffer cache (as the GLES
// device's will), a device link and one context record's cache.
#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesPrograms.h"
#include "Runtime/GfxDevice/opengles/GlesRenderSurface.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "MesaDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

// Gives surface tests a device whose viewport and scissor calls reach real GL, and a fixture that
// builds everything around it. The fixture's SetUp makes the device, the link, the context map and
// the record of the current context, then hands the record's framebuffer cache and the function
// table to the device. Tests create surfaces through the fixture, which keeps them in a list;
// TearDown releases their storage while the cache still exists and then takes the objects down in
// reverse order.
class GlesViewportDevice : public GfxDeviceNull
{
public:
    // Borrowed pointers, null until the fixture's SetUp fills them in; until then the overrides do
    // just the base class's work.
    GlesFramebufferCache* cache = nullptr;
    GlesFunctionTable* gl = nullptr;

    static GlesRect Rect(const RectInt& r) { return {r.x, r.y, r.width, r.height}; }
    void SetViewport(const RectInt& rect) override
    {
        GfxDeviceNull::SetViewport(rect);
        if (cache)
            cache->SetViewport(Rect(rect));
    }
    void SetScissorRect(const RectInt& rect) override
    {
        GfxDeviceNull::SetScissorRect(rect);
        if (cache)
            cache->SetScissor(Rect(rect));
        // The rectangle goes through the framebuffer cache, but the test itself is switched
        // through the capability cache, so a repeated call does not send glEnable again.
        if (gl)
            EnableGlCap(*gl, kGlesCapScissorTest);
    }
    void DisableScissor() override
    {
        GfxDeviceNull::DisableScissor();
        // Turns off just the test; the rectangle last given to the framebuffer cache is left as it
        // was.
        if (gl)
            DisableGlCap(*gl, kGlesCapScissorTest);
    }
    // Colour and depth surfaces report the same size, so the argument is ignored.
    size_t GetRenderSurfaceStructSize(bool) override { return sizeof(RenderSurfaceGLES); }
};

class GlesSurfaceFixture : public MesaDevice
{
protected:
    void SetUp() override
    {
        MesaDevice::SetUp();
        m_Device = std::make_unique<GlesViewportDevice>();
        m_Link = std::make_unique<GlesDeviceLink>(*m_Device, m_Table);
        m_Contexts = std::make_unique<GlesContextMap>(*m_Link);
        m_Record = m_Contexts->Select(m_Table, GetCurrentContextHandle());
        // The record owns the cache, so this raw pointer is valid only until the contexts are
        // released in TearDown.
        m_Cache = m_Record->framebuffers.get();
        m_Device->cache = m_Cache;
        m_Device->gl = &m_Table;
    }
    void TearDown() override
    {
        for (RenderSurfaceGLES* s : m_Surfaces)
        {
            // A null count means the surface never got storage or has already given it up, so
            // there is nothing to release, but the record itself is still deleted below.
            if (s->sharedCount != nullptr)
                ReleaseSurfaceStorage(*m_Cache, s);
            delete s;
        }
        m_Contexts->ReleaseAll();
        m_Contexts.reset();
        m_Link.reset();
        m_Device.reset();
        MesaDevice::TearDown();
    }

    // A surface record owned by the fixture; `textured` gives it a texture id.
    RenderSurfaceGLES* NewSurface(bool color, int width, int height, int samples, bool textured, uint32_t flags = 0)
    {
        RenderSurfaceGLES* s = new RenderSurfaceGLES();
        s->colorSurface = color ? 1 : 0;
        // Sizes are narrowed to 16 bits, so 65535 is the largest that survives; 65536 would become
        // 0.
        s->width = s->scaledWidth = static_cast<uint16_t>(width);
        s->height = s->scaledHeight = static_cast<uint16_t>(height);
        s->samples = static_cast<uint8_t>(samples);
        s->flags = flags;
        s->dim = 2;
        // This reserves an id and no more; the GL texture comes from the storage call that
        // follows, such as CreateSurfaceColorStorage.
        if (textured)
            s->textureID = AllocateTextureID();
        m_Surfaces.push_back(s);
        return s;
    }
    RenderSurfaceGLES* ColorTarget(int width, int height, int samples = 1, bool textured = true, int format = 8,
                                   uint32_t flags = 0)
    {
        RenderSurfaceGLES* s = NewSurface(true, width, height, samples, textured, flags);
        CreateSurfaceColorStorage(*m_Link, s, format);
        return s;
    }
    // Forgets a surface the test released itself.
    void Disown(RenderSurfaceGLES* s)
    {
        // Fills the gap with the last entry, so list order is not kept, and returns at once
        // because the list has changed under the loop. Just the record is deleted: its storage
        // must have been released before.
        for (RenderSurfaceGLES*& owned : m_Surfaces)
            if (owned == s)
            {
                owned = m_Surfaces.back();
                m_Surfaces.pop_back();
                delete s;
                return;
            }
    }

    static RenderTargetSetup Setup(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        // With a null colour surface the count is 0, which gives a depth-only setup.
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.depth = depth;
        setup.depthSlice = -1;
        return setup;
    }

    // RGBA8 pixels of the bound read framebuffer.
    std::vector<uint32_t> ReadPixels(const GlesNamePair& framebuffer, int x, int y, int width, int height)
    {
        // Leaves the framebuffer bound for reading afterwards.
        BindGlFramebuffer(m_Table, 1, framebuffer);
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
        m_Table.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    uint32_t Pixel(const GlesNamePair& framebuffer, int x, int y) { return ReadPixels(framebuffer, x, y, 1, 1)[0]; }

    // Clears a rectangle of the bound draw framebuffer.
    void FillRect(int x, int y, int width, int height, float r, float g, float b, float a)
    {
        // glClear obeys the scissor rectangle but not the viewport, so the scissor limits the
        // fill. The rectangle and clear colour go straight to GL and are not put back.
        EnableGlCap(m_Table, kGlesCapScissorTest);
        m_Table.glScissor(x, y, width, height);
        m_Table.glClearColor(r, g, b, a);
        m_Table.glClear(GL_COLOR_BUFFER_BIT);
        DisableGlCap(m_Table, kGlesCapScissorTest);
    }

    static constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        // Red sits in the lowest byte, matching how a little-endian machine loads the bytes from
        // glReadPixels: Rgba(255, 0, 0, 255) is 0xFF0000FF.
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }

    // Declared in order of dependence: the link refers to the device and the map to the link, so
    // destruction in reverse order is also right if TearDown is not reached.
    std::unique_ptr<GlesViewportDevice> m_Device;
    std::unique_ptr<GlesDeviceLink> m_Link;
    std::unique_ptr<GlesContextMap> m_Contexts;
    GlesContextRecord* m_Record = nullptr;
    GlesFramebufferCache* m_Cache = nullptr;
    std::vector<RenderSurfaceGLES*> m_Surfaces;
};
