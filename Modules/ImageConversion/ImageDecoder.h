// Decoders of PNG and JPEG bytes in memory into caller-owned pixels.  A
// library error fails the decoder only: every error path jumps back to the
// decoder, which releases its library state and reports width and height 0.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"

struct ImageMemoryReader
{
    const uint8_t* next = nullptr;
    size_t left = 0;
};
typedef size_t (*ImageReadFunction)(ImageMemoryReader* reader, void* destination, size_t count);
// Copies min(count, bytes left), advances, and answers the bytes copied.
size_t ReadImageMemory(ImageMemoryReader* reader, void* destination, size_t count);

class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;
    // Stores the reader and reads the header.
    void Init(ImageMemoryReader* reader, ImageReadFunction read)
    {
        m_Reader = reader;
        m_Read = read;
        ReadHeader();
    }
    virtual void ReadHeader() = 0;
    // Rows `rowBytes` apart; with `flip` the file's first row goes last.
    virtual void Decode(uint8_t* pixels, int rowBytes, bool flip, TextureFormat format) = 0;

    bool Failed() const { return m_Failed; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }

protected:
    void Fail()
    {
        m_Failed = true;
        m_Width = m_Height = 0;
    }
    bool m_Failed = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    ImageMemoryReader* m_Reader = nullptr;
    ImageReadFunction m_Read = nullptr;
};

struct PngDecoderState;
class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    // BGRA32, ARGB32 or RGBA32.
    void Decode(uint8_t* pixels, int rowBytes, bool flip, TextureFormat format) override;
    // CRC errors are ignored (their data used) unless set.
    bool m_StrictCRC = false;

private:
    void Release();
    PngDecoderState* m_State = nullptr;
};

struct JpegDecoderState;
class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    // RGB24, RGBA32, ARGB32, BGR24 or BGRA32.
    void Decode(uint8_t* pixels, int rowBytes, bool flip, TextureFormat format) override;

private:
    void Release();
    JpegDecoderState* m_State = nullptr;
};
