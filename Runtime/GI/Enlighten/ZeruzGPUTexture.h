// The kit's view of one system output inside a lightmap atlas texture's CPU
// image: the solver writes texel row r at pixels + r * row pitch.  The fields
// never change after creation, so the solver threads read them unlocked.
#pragma once
#include <cstdint>

#include "platform/gikit/GIKit.h"

class ZeruzGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    // Through the kit's allocation hook; null when it fails.
    static ZeruzGPUTextureUpdater* Create(int32_t formatCode, int32_t rowPitch, void* pixels);
    void Release() override;
    void* GetPixelData(int) override { return m_Pixels; }
    int32_t GetRowPitch() override { return m_RowPitch; }
    int32_t GetSlicePitch() override { return 0; }
    int32_t GetMipCount() override { return 1; }
    void OnWriteFinished() override {}
    void OnWriteAborted() override {}
    void OnWriteStarted() override {}
    void OnWriteSkipped() override {}
    bool IsFormat(int32_t formatCode) override { return formatCode == m_FormatCode; }

    int32_t m_FormatCode;
    int32_t m_RowPitch;
    void* m_Pixels;

private:
    ZeruzGPUTextureUpdater(int32_t formatCode, int32_t rowPitch, void* pixels) : m_FormatCode(formatCode), m_RowPitch(rowPitch), m_Pixels(pixels) {}
    ~ZeruzGPUTextureUpdater() override = default;
};

class ZeruzGPUTexture : public Enlighten::IGpuTexture
{
public:
    // Owns the updater; null for a null updater or a failed allocation.
    static ZeruzGPUTexture* Create(ZeruzGPUTextureUpdater* updater);
    // Releases the updater first, then the texture.
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }
    void ReleaseUpdater();

private:
    explicit ZeruzGPUTexture(ZeruzGPUTextureUpdater* updater) : m_Updater(updater) {}
    ~ZeruzGPUTexture() override = default;
    ZeruzGPUTextureUpdater* m_Updater;
};
