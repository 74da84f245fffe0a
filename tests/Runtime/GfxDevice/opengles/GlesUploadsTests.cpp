// Texture uploads of the GLES device on a real ES 3 context of Mesa's
// software rasteriser, with scripted capabilities where Mesa has what is
// taken away: the stored format and its CPU conversion, the faces and levels
// of a cube, and sparse tiles over scripted sparse entry points.
#include "GlesRecordedDevice.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/GLESCallRecorder.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using UploadCalls = std::vector<std::string>;

// Drives whole uploads through the device and compares three results: the GL calls recorded, the
// format and sizes noted for the resource, and the texels read back through m_Mesa. Capabilities
// are overridden before an upload to force a conversion or to switch sparse textures on and off.
// Console output is gathered in this shared list while a callback is installed, so a test clears
// it first and removes the callback afterwards. SparseScript replaces entries of the device's
// function table and keeps a log of page commitments, separate from the recorded GL calls.
std::vector<std::string> g_UploadConsole;
// Formats into a fixed buffer; vsnprintf cuts a longer message at 1023 characters and still
// terminates it.
bool CollectUploadConsole(int, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    g_UploadConsole.push_back(text);
    return false;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. A
// bare "glCompressedTex" catches full and partial uploads alike, while a prefix with the opening
// bracket names exactly one function.
size_t CountStarting(const UploadCalls& calls, const char* prefix)
{
    size_t n = 0;
    for (const std::string& c : calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

// An ASTC 4x4 block of one colour (a void-extent block): 16-bit channels.
void PutConstantAstcBlock(uint8_t* block, uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    // Written low byte first whatever the host's byte order: FC, FD, then six times FF.
    const uint64_t header = 0xFFFFFFFFFFFFFDFCull;
    for (int i = 0; i < 8; ++i)
        block[i] = uint8_t(header >> (8 * i));
    const uint16_t c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
    {
        // Each channel is stored little-endian in bytes 8 to 15: 0x1234 becomes 0x34, 0x12.
        block[8 + 2 * i] = uint8_t(c[i]);
        block[9 + 2 * i] = uint8_t(c[i] >> 8);
    }
}

using GlesUploads = GlesRecordedDevice;

// Builds an ASTC texture with known colours, takes ASTC sampling away, and expects the device to
// decode each level on the CPU and store the fallback format.
TEST_F(GlesUploads, AstcWithoutAstcSamplingIsDecodedIntoItsFallbackAtEveryLevel)
{
    const int astc = kFormatRGBA_ASTC4X4_UNorm;
    const int fallback = GetGraphicsCaps().FindCompatibleFormat(GetFallbackFormat(GraphicsFormat(astc)), 0);
    ASSERT_EQ(fallback, kFormatR8G8B8A8_UNorm);
    GetGraphicsCaps().SetFormatSupported(astc, 0, false);
    // Confirms that the override took effect; otherwise the upload would keep ASTC and never reach
    // the conversion.
    ASSERT_EQ(GetGraphicsCaps().FindCompatibleFormat(astc, 0), fallback);

    // 16 x 8 with 5 levels; each block its own colour.
    const int width = 16, height = 8, mips = 5;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> expected;
    int blockIndex = 0;
    for (int m = 0; m < mips; ++m)
    {
        // The levels are 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1. Rounding up to whole blocks gives
        // 8, 2, 1, 1 and 1, so blockIndex runs from 0 to 12.
        const int w = std::max(width >> m, 1), h = std::max(height >> m, 1);
        const int bx = (w + 3) / 4, by = (h + 3) / 4;
        std::vector<uint8_t> level(size_t(bx) * by * 16);
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (int y = 0; y < by; ++y)
            for (int x = 0; x < bx; ++x, ++blockIndex)
            {
                // The casts wrap: block 12 gets 40 * 12 + 10 = 490, stored as 234. Red still
                // differs for all 13 blocks, so swapped blocks are noticed, and blue marks the
                // level.
                const uint8_t r = uint8_t(40 * blockIndex + 10), g = uint8_t(255 - 20 * blockIndex), b = uint8_t(17 * m), a = 255;
                // Multiplying by 257 repeats the byte in both halves, 0x0A to 0x0A0A and 255 to
                // 0xFFFF, so decoding back to 8 bits returns the exact value.
                PutConstantAstcBlock(&level[size_t(y * bx + x) * 16], uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257), 0xFFFF);
                // Small levels do not fill their block. The clamp keeps only visible texels: the 4
                // x 2 level uses two of its block's four rows.
                for (int py = y * 4; py < std::min(h, y * 4 + 4); ++py)
                    for (int px = x * 4; px < std::min(w, x * 4 + 4); ++px)
                    {
                        uint8_t* p = &pixels[size_t(py * w + px) * 4];
                        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
                    }
            }
        // The CPU decoders give the same texels as the colours put in.
        std::vector<uint8_t> decoded(pixels.size());
        EnsureAstcDecoderReady();
        // Checks the decoder on its own first, so a mismatch in the device's result further down
        // points at the upload instead.
        ASSERT_TRUE(DecompressNativeTextureFormat(GetTextureFormatFromGraphicsFormat(GraphicsFormat(astc)), kTexFormatRGBA32, w, h, level.data(), level.size(), w, h,
                                                  decoded.data()));
        EXPECT_EQ(decoded, pixels) << "level " << m;
        data.insert(data.end(), level.begin(), level.end());
        expected.push_back(pixels);
    }

    const TextureID id = NewTexture();
    g_UploadConsole.clear();
    SetConsolePrintCallback(&CollectUploadConsole);
    StartGLESCallRecording();
    m_Device->UploadTexture2D(id, 2, data.data(), data.size(), width, height, astc, mips, 0);
    const UploadCalls calls = StopGLESCallRecording();
    SetConsolePrintCallback(nullptr);

    // One warning for the whole chain, not one for each of the five levels.
    ASSERT_EQ(g_UploadConsole.size(), 1u);
    EXPECT_EQ(g_UploadConsole[0], std::string("WARNING: ") + GetFormatString(GraphicsFormat(astc)) +
                                      " format is not supported, decompressing texture\n");
    EXPECT_NE(g_UploadConsole[0].find("ASTC"), std::string::npos);
    EXPECT_EQ(CountStarting(calls, "glCompressedTex"), 0u);
    // Either upload function is accepted; what counts is one image per level and, from the line
    // above, no compressed upload.
    EXPECT_EQ(CountStarting(calls, "glTexSubImage2D(") + CountStarting(calls, "glTexImage2D("), size_t(mips));
    ASSERT_NE(GetResource(id), nullptr);
    // The resource must record the format really stored, since later partial uploads have to be
    // converted to it.
    EXPECT_EQ(GetResource(id)->format, uint32_t(fallback));
    for (int m = 0; m < mips; ++m)
    {
        MesaGfxDevice::TextureImage image;
        image.mip = m;
        EXPECT_EQ(m_Mesa.ReadTexture(id, std::max(width >> m, 1), std::max(height >> m, 1), image), expected[size_t(m)]) << m;
    }

    // A sub-rectangle in the requested format is converted the same way.
    std::vector<uint8_t> block(16);
    PutConstantAstcBlock(block.data(), 0, 0xFFFF, 0, 0xFFFF);
    // The caller still passes ASTC data, here one green block for the 4 x 4 area at (4,4) of level
    // 0.
    m_Device->UploadTextureSubData2D(id, block.data(), block.size(), 0, 4, 4, 4, 4, astc);
    const std::vector<uint8_t> top = m_Mesa.ReadTexture(id, width, height);
    // Texel (5,5) lies inside that area, at byte (5 * 16 + 5) * 4 = 340. Texel (0,0) lies outside
    // and must keep its first colour.
    const uint8_t* p = &top[size_t(5 * width + 5) * 4];
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(top[0], expected[0][0]) << "outside the rectangle";
}

// The opposite case: a format the device can sample is stored unchanged, with no warning and the
// same bytes read back.
TEST_F(GlesUploads, SampledFormatIsStoredAsRequested)
{
    std::vector<uint8_t> data(8 * 8 * 4, 0x77);
    const TextureID id = NewTexture();
    g_UploadConsole.clear();
    SetConsolePrintCallback(&CollectUploadConsole);
    m_Device->UploadTexture2D(id, 2, data.data(), data.size(), 8, 8, kFormatR8G8B8A8_UNorm, 1, 0);
    SetConsolePrintCallback(nullptr);
    EXPECT_TRUE(g_UploadConsole.empty());
    EXPECT_EQ(GetResource(id)->format, uint32_t(kFormatR8G8B8A8_UNorm));
    EXPECT_EQ(m_Mesa.ReadTexture(id, 8, 8), data);
}

TEST_F(GlesUploads, CubeOfSevenLevelsUploadsFortyTwoImagesAndRecordsSixFaces)
{
    const int size = 64, mips = 7;
    // One face with its full chain takes 5461 texels, 64 * 64 down to 1 * 1, or 21844 bytes. The
    // data holds the faces one after another, each with all its levels, and this size is passed on
    // as the step between faces.
    size_t faceBytes = 0;
    for (int m = 0; m < mips; ++m)
        faceBytes += size_t(std::max(size >> m, 1)) * std::max(size >> m, 1) * 4;
    std::vector<uint8_t> data(faceBytes * 6);
    for (int f = 0; f < 6; ++f)
        std::fill(data.begin() + long(faceBytes * f), data.begin() + long(faceBytes * (f + 1)), uint8_t(30 * f + 5));
    const TextureID id = NewTexture();
    StartGLESCallRecording();
    m_Device->UploadTextureCube(id, data.data(), data.size(), int(faceBytes), size, kFormatR8G8B8A8_UNorm, mips, 0);
    const UploadCalls calls = StopGLESCallRecording();
    // Six faces with seven levels each make 42 images.
    EXPECT_EQ(CountStarting(calls, "glTexSubImage2D(") + CountStarting(calls, "glTexImage2D(3451"), 42u);
    ASSERT_NE(GetResource(id), nullptr);
    // A cube notes its face count as depth.
    EXPECT_EQ(GetResource(id)->depth, 6u);
    EXPECT_EQ(GetResource(id)->mipCount, 7u);
    for (int f = 0; f < 6; ++f)
    {
        MesaGfxDevice::TextureImage image;
        image.cubeFace = f;
        // Level 6 is the single texel at the end of a face's data. A wrong step between faces
        // would show another face's value here; face 2, for instance, must read 65.
        image.mip = 6;
        const std::vector<uint8_t> texel = m_Mesa.ReadTexture(id, 1, 1, image);
        ASSERT_EQ(texel.size(), 4u);
        EXPECT_EQ(texel[0], uint8_t(30 * f + 5)) << f;
    }
}

// The sparse entry points Mesa lacks: 64 x 64 pages, six sparse levels, and
// the commitments noted.
struct SparseScript
{
    // The real entry points are kept so that the replacements can pass on queries they do not
    // answer themselves. The members are static because the function table takes plain function
    // pointers.
    static inline void (*realGetInternalformativ)(GLenum, GLenum, GLenum, GLsizei, GLint*) = nullptr;
    static inline void (*realTexParameteri)(GLenum, GLenum, GLint) = nullptr;
    static inline void (*realGetTexParameteriv)(GLenum, GLenum, GLint*) = nullptr;
    static inline std::vector<std::string> commits;

    static void GetInternalformativ(GLenum target, GLenum internal, GLenum pname, GLsizei count, GLint* params)
    {
        if (pname == 0x9195 || pname == 0x9196)
            *params = 64;
        else
            realGetInternalformativ(target, internal, pname, count, params);
    }
    static void TexParameteri(GLenum target, GLenum pname, GLint value)
    {
        // The setting that Mesa does not know is swallowed; forwarding it would raise a GL error.
        if (pname != 0x91A6)
            realTexParameteri(target, pname, value);
    }
    static void GetTexParameteriv(GLenum target, GLenum pname, GLint* params)
    {
        if (pname == 0x91AA)
            *params = 6;
        else
            realGetTexParameteriv(target, pname, params);
    }
    static void TexPageCommitment(GLenum, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLboolean commit)
    {
        char text[128];
        // Records level, offset, extent and action as one line, for example "0: 128,64,0 64x64x1
        // commit".
        std::snprintf(text, sizeof text, "%d: %d,%d,%d %dx%dx%d %s", level, x, y, z, w, h, d, commit ? "commit" : "release");
        commits.push_back(text);
    }
    // Saves the real pointers before replacing them. Run it once for a table: a second run would
    // save the replacements as the real functions, and they would call themselves.
    static void Install(GlesFunctionTable& gl)
    {
        realGetInternalformativ = gl.glGetInternalformativ;
        realTexParameteri = gl.glTexParameteri;
        realGetTexParameteriv = gl.glGetTexParameteriv;
        gl.glGetInternalformativ = &GetInternalformativ;
        gl.glTexParameteri = &TexParameteri;
        gl.glGetTexParameteriv = &GetTexParameteriv;
        gl.glTexPageCommitment = &TexPageCommitment;
        commits.clear();
    }
};

TEST_F(GlesUploads, SparseTilesCommitTheirPagesAndUploadTheirRegionOfTheLevel)
{
    // Must be a reference, so that the entries replaced are those the device itself calls.
    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    SparseScript::Install(gl);
    const TextureID id = NewTexture();

    // Without sparse support: 1 x 1 tiles, and tiles do nothing later.
    GetGraphicsCaps().hasSparseTextures = 0;
    // The result packs both tile dimensions, 32 bits each: 1 x 1 here, and 64 x 64 once sparse
    // support is on.
    EXPECT_EQ(m_Device->CreateSparseTexture(id, 256, 256, kFormatR8G8B8A8_UNorm, 9), 0x100000001ull);
    std::vector<uint8_t> tile(64 * 64 * 4, 0x99);
    m_Device->UploadSparseTextureTile(id, 0, 0, 0, tile.data(), int(tile.size()), 256);
    EXPECT_TRUE(SparseScript::commits.empty());

    GetGraphicsCaps().hasSparseTextures = 1;
    ASSERT_EQ(m_Device->CreateSparseTexture(id, 256, 256, kFormatR8G8B8A8_UNorm, 9), (64ull << 32) | 64ull);
    // The tail (levels 6 to 8) is committed with the texture.
    ASSERT_EQ(SparseScript::commits, (std::vector<std::string>{"6: 0,0,0 4x4x1 commit"}));
    SparseScript::commits.clear();

    // A tile of level 0 with pixels: committed, then filled.
    StartGLESCallRecording();
    // Tile (2,1) of 64 x 64 pages starts at texel (128,64). The last argument, 256, is the row
    // pitch: 64 texels of 4 bytes.
    m_Device->UploadSparseTextureTile(id, 2, 1, 0, tile.data(), int(tile.size()), 256);
    UploadCalls calls = StopGLESCallRecording();
    EXPECT_EQ(SparseScript::commits, (std::vector<std::string>{"0: 128,64,0 64x64x1 commit"}));
    EXPECT_EQ(CountStarting(calls, "glTexSubImage2D(3553, 0, 128, 64, 64, 64, "), 1u);

    // Released: only the pages go; nothing is uploaded.
    SparseScript::commits.clear();
    StartGLESCallRecording();
    // A null pointer turns the same call into a release of the tile's pages.
    m_Device->UploadSparseTextureTile(id, 2, 1, 0, nullptr, 0, 0);
    calls = StopGLESCallRecording();
    EXPECT_EQ(SparseScript::commits, (std::vector<std::string>{"0: 128,64,0 64x64x1 release"}));
    EXPECT_EQ(CountStarting(calls, "glTexSubImage2D("), 0u);

    // Level 5 of 256 is 8 x 8: the tile's upload is that region.
    SparseScript::commits.clear();
    std::vector<uint8_t> small(8 * 8 * 4);
    for (size_t i = 0; i < small.size(); ++i)
        small[i] = uint8_t(i * 3);
    StartGLESCallRecording();
    // The level is smaller than a page, so the commitment still covers a full 64 x 64 page while
    // the upload is cut to 8 x 8. The pitch shrinks with it, to 8 * 4 = 32.
    m_Device->UploadSparseTextureTile(id, 0, 0, 5, small.data(), int(small.size()), 32);
    calls = StopGLESCallRecording();
    EXPECT_EQ(SparseScript::commits, (std::vector<std::string>{"5: 0,0,0 64x64x1 commit"}));
    EXPECT_EQ(CountStarting(calls, "glTexSubImage2D(3553, 5, 0, 0, 8, 8, "), 1u);
    MesaGfxDevice::TextureImage image;
    image.mip = 5;
    EXPECT_EQ(m_Mesa.ReadTexture(id, 8, 8, image), small);

    // Deleting forgets the entry: later tiles do nothing.
    m_Device->DeleteTexture(id);
    m_Textures.clear();
    SparseScript::commits.clear();
    // For a known texture this null tile would log a release, so an empty log shows that the entry
    // is gone.
    m_Device->UploadSparseTextureTile(id, 0, 0, 0, nullptr, 0, 0);
    EXPECT_TRUE(SparseScript::commits.empty());
}
}  // namespace
