/*
 * Creates and frees the two texture objects through the kit's allocator: GeoAlloc gives the
 * memory, placement new builds the object in it, and Release runs the destructor by hand before
 * GeoFree.
 */
#include "Runtime/GI/Enlighten/ZeruzGPUTexture.h"

#include <new>

ZeruzGPUTextureUpdater* ZeruzGPUTextureUpdater::Create(int32_t formatCode, int32_t rowPitch, void* pixels)
{
    void* memory = Geo::GeoAlloc(sizeof(ZeruzGPUTextureUpdater), 8, "ZeruzGPUTextureUpdater");
    return memory ? new (memory) ZeruzGPUTextureUpdater(formatCode, rowPitch, pixels) : nullptr;
}

void ZeruzGPUTextureUpdater::Release()
{
    this->~ZeruzGPUTextureUpdater();
    Geo::GeoFree(this, "ZeruzGPUTextureUpdater this");
}

ZeruzGPUTexture* ZeruzGPUTexture::Create(ZeruzGPUTextureUpdater* updater)
{
    if (!updater)
        return nullptr;
    void* memory = Geo::GeoAlloc(sizeof(ZeruzGPUTexture), 8, "ZeruzGPUTexture");
    return memory ? new (memory) ZeruzGPUTexture(updater) : nullptr;
}

void ZeruzGPUTexture::ReleaseUpdater()
{
    if (m_Updater)
    {
        m_Updater->Release();
        // With the pointer cleared a second call does nothing, so Release may follow an earlier
        // ReleaseUpdater.
        m_Updater = nullptr;
    }
}

void ZeruzGPUTexture::Release()
{
    ReleaseUpdater();
    this->~ZeruzGPUTexture();
    Geo::GeoFree(this, "ZeruzGPUTexture this");
}
