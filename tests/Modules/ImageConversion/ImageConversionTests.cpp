// The image conversion module against the installed tools' own decodes:
// the PNG suite and corrupt PNGs that Debian ships with the Go sources,
// JPEGs made by cjpeg at test time, and the encoders' files read back by
// pngcheck, djpeg, ImageMagick, exrheader and tinyexr.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <png.h>
#include <tinyexr.h>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/UnitRegistration.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

namespace
{
using namespace texturetest;
// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the environment and deletes it.
const testing::Environment* const s_ImageConversionEnvironment = testing::AddGlobalTestEnvironment(new TextureEnvironment);

const char* const kPngTestData = "/usr/share/go-1.19/src/image/png/testdata";
// ImageMagick itself, not a wrapper earlier on the path.
const char* const kMagick = "/usr/bin/convert";

// A file that cannot be opened gives an empty vector rather than an error, so a missing test file
// shows up as no bytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is flushed and closed on return, so a tool started afterwards sees the whole file.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The command's standard output, and its exit status through `status`.
std::vector<uint8_t> RunTool(const std::string& command, int* status = nullptr)
{
    std::vector<uint8_t> out;
    // The tool's error output is discarded to keep it out of the returned bytes. If the pipe
    // cannot be opened, `status` is left untouched, which is why callers start it at -1.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return out;
    uint8_t buffer[65536];
    size_t n;
    // The output is drained to its end before pclose, since a tool with more to write than the
    // pipe holds would otherwise never finish normally.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    const int rc = pclose(pipe);
    // A tool ended by a signal has no exit code and is reported as -1, which cannot be mistaken
    // for success.
    if (status != nullptr)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// The gamma a file's gAMA chunk declares, or 0 without one.
double PngFileGamma(const std::vector<uint8_t>& file)
{
    // Chunks start after the 8-byte signature. Each has a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte checksum, so a gAMA chunk with 4 data bytes moves the position on by
    // 12 + 4 = 16.
    for (size_t at = 8; at + 12 <= file.size();)
    {
        const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
        // The chunk stores gamma times 100000 as an integer, so 45455 is returned as 0.45455.
        if (std::memcmp(&file[at + 4], "gAMA", 4) == 0 && length == 4 && at + 12 <= file.size())
            return double(uint32_t(file[at + 8]) << 24 | uint32_t(file[at + 9]) << 16 | uint32_t(file[at + 10]) << 8 | file[at + 11]) / 100000.0;
        at += 12 + size_t(length);
    }
    return 0.0;
}

// Byte 24 is the bit depth in the header chunk: 8 signature bytes, 8 for the chunk's length and
// type, then 4 each for width and height.
bool PngIsSixteenBit(const std::vector<uint8_t>& file)
{
    return file.size() > 24 && file[24] == 16;
}

// Gives each test its own scratch folder for the files it exchanges with the command-line tools,
// on top of the base fixture's textures and recording device.
class ImageConversion : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // A writable array and not a literal pointer, because mkdtemp replaces the X characters in
        // place with the name it chose.
        char pattern[] = "/tmp/zeruz-imageconversion-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        RunTool("rm -rf '" + m_Folder + "'");
        TextureTest::TearDown();
    }
    // Loads with neither compression nor the non-readable mark. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value, so the texture comes back even
    // after a failed load.
    Texture2D* Load(const std::vector<uint8_t>& bytes)
    {
        Texture2D* t = Make();
        EXPECT_TRUE(LoadImage(*t, bytes.data(), bytes.size(), false, false));
        return t;
    }
    // The 192 bytes compared are the whole image, 8 x 8 texels of 3 bytes. An ASSERT in here ends
    // only this helper and not the calling test.
    void ExpectPlaceholder(Texture2D* t, const std::string& what)
    {
        SCOPED_TRACE(what);
        ASSERT_NE(t->GetTextureData(), nullptr);
        EXPECT_EQ(t->GetDataWidth(), 8);
        EXPECT_EQ(t->GetDataHeight(), 8);
        EXPECT_EQ(t->GetTextureData()->GetFormat(), kTexFormatRGB24);
        EXPECT_EQ(std::memcmp(t->GetTextureData()->GetData(), GetImageConversionPlaceholder(), 192), 0);
    }
    // A texture of the given format whose RGBA32 texel (x, y) is made from x
    // and y.
    Texture2D* MakeImage(int width, int height, TextureFormat format)
    {
        Texture2D* t = Make();
        EXPECT_TRUE(t->InitTexture(width, height, format, 0));
        std::vector<ColorRGBA32> colors(size_t(width) * size_t(height));
        // Texel (2, 3) becomes (22, 24, 6, 250). Products above 255 wrap to their low byte, so x =
        // 23, y = 15 gives blue 345 - 256 = 89.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                colors[size_t(y) * size_t(width) + size_t(x)] = ColorRGBA32(uint8_t(x * 11), uint8_t(y * 7 + 3), uint8_t(x * y), uint8_t(255 - x - y));
        t->SetPixels32(0, colors.data(), int(colors.size()));
        return t;
    }
    std::string Path(const char* name) const { return m_Folder + "/" + name; }
    std::string m_Folder;
};

TEST_F(ImageConversion, EverySuiteImageLoadsAsARGB32EqualToTheReferenceDecode)
{
    const std::string folder = std::string(kPngTestData) + "/pngsuite";
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << "the PNG suite of golang-1.19-src is needed";
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            names.push_back(name);
    }
    closedir(dir);
    // Guards against passing without having compared anything when the folder holds few or no
    // images.
    ASSERT_GT(names.size(), 30u);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        const std::vector<uint8_t> file = ReadFileBytes(path);
        Texture2D* t = Load(file);
        const SharedTextureData* data = t->GetTextureData();
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->GetFormat(), kTexFormatARGB32);
        // The size comes from the loaded texture, and the length check on the reference then
        // confirms it, since the raw reference bytes carry no dimensions of their own.
        const int width = data->GetWidth(), height = data->GetHeight();
        // The samples as stored: ImageMagick would otherwise turn a linear
        // file's gamma into sRGB itself.
        // Sixteen-bit files are compared at their own depth, since the
        // gamma correction runs on 16-bit samples.
        const bool sixteen = PngIsSixteenBit(file);
        // Raw RGBA with no header. At depth 16 each sample is two bytes, most significant first,
        // which the sample reads below depend on.
        const std::vector<uint8_t> reference = RunTool(std::string(kMagick) + " '" + path + "' -set colorspace sRGB -endian MSB -depth " +
                                                       (sixteen ? "16" : "8") + " rgba:-");
        const int sampleBytes = sixteen ? 2 : 1;
        ASSERT_EQ(reference.size(), size_t(width) * size_t(height) * 4 * size_t(sampleBytes)) << "the reference decode has the file's size";
        const double gamma = PngFileGamma(file);
        // libpng's 16-bit gamma tables keep fewer bits.
        const int tolerance = gamma > 0.0 ? (sixteen ? 2 : 1) : 0;
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The file's first row is the texture's last.
                const uint8_t* want = &reference[(size_t(y) * size_t(width) + size_t(x)) * 4 * size_t(sampleBytes)];
                // ARGB32 keeps alpha in byte 0 and red, green and blue in bytes 1 to 3, hence the
                // 1 + c for colours and got[0] for alpha.
                const uint8_t* got = data->GetData() + (int64_t(height - 1 - y) * width + x) * 4;
                double sample[4];
                for (int c = 0; c < 4; ++c)
                    sample[c] = sixteen ? double(want[2 * c] << 8 | want[2 * c + 1]) / 65535.0 : double(want[c]) / 255.0;
                for (int c = 0; c < 3; ++c)
                {
                    // Corrects from the file's gamma to a display gamma of 2. With a file gamma of
                    // 1.0 the exponent is 0.5, so a sample of 0.25 becomes 0.5 and is expected
                    // near 127.5; with 0.5 the exponent is 1 and nothing changes.
                    const double expected = 255.0 * (gamma > 0.0 ? std::pow(sample[c], 1.0 / (gamma * 2.0)) : sample[c]);
                    worst = std::max(worst, int(std::lround(std::fabs(expected - got[1 + c]))));
                }
                // Alpha is not gamma-corrected; sixteen-bit alpha is cut to its top byte.
                const int alpha = sixteen ? want[6] : want[3];
                worst = std::max(worst, std::abs(alpha - int(got[0])));
            }
        // Only the largest difference is checked, so a bad image reports one failure and not one
        // per texel.
        EXPECT_LE(worst, tolerance);
    }
}

// Collects bad inputs of several kinds, then sends them all through the same two checks: the load
// reports false and the texture holds the placeholder. `inputs` and `what` run in parallel, so
// every input added needs its label added with it.
TEST_F(ImageConversion, CorruptAndForeignBytesEndInThePlaceholderAndFailTheLoad)
{
    std::vector<std::vector<uint8_t>> inputs;
    std::vector<std::string> what;
    for (const char* name : {"invalid-trunc.png", "invalid-crc32.png", "invalid-zlib.png", "invalid-noend.png"})
    {
        const std::vector<uint8_t> file = ReadFileBytes(std::string(kPngTestData) + "/" + name);
        ASSERT_FALSE(file.empty()) << name;
        inputs.push_back(file);
        what.push_back(name);
    }
    // A JPEG made here, cut at several points and with garbled markers.
    std::vector<uint8_t> ppm;
    const char header[] = "P6\n32 16\n255\n";
    ppm.assign(header, header + std::strlen(header));
    // The index runs to 511 and the bytes wrap, which gives the encoder varied texels instead of a
    // flat image.
    for (int i = 0; i < 32 * 16; ++i)
    {
        ppm.push_back(uint8_t(i * 5));
        ppm.push_back(uint8_t(i));
        ppm.push_back(uint8_t(255 - i));
    }
    WriteFileBytes(Path("in.ppm"), ppm);
    const std::vector<uint8_t> jpeg = RunTool("cjpeg -quality 80 '" + Path("in.ppm") + "'");
    ASSERT_GT(jpeg.size(), 200u) << "cjpeg of libjpeg-turbo-progs is needed";
    // Cuts and garbled markers up to the scan header: past it the library
    // only warns and pads what is missing.
    size_t scan = 0;
    // Starts at 2 to step over the opening FF D8 marker and stops at the first FF DA, the
    // start-of-scan marker.
    for (size_t at = 2; at + 1 < jpeg.size() && scan == 0; ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA)
            scan = at;
    ASSERT_GT(scan, 30u);
    // One byte leaves half of the opening marker and two leave just that marker. The later cuts
    // end among the tables, right before the scan header, and inside it.
    for (size_t cut : {size_t(1), size_t(2), size_t(20), scan / 2, scan, scan + 5})
    {
        inputs.emplace_back(jpeg.begin(), jpeg.begin() + long(cut));
        what.push_back("jpeg cut at " + std::to_string(cut));
    }
    // Each hit yields its own copy with a single marker spoiled: start of image (D8), baseline
    // frame (C0) or start of scan (DA). Reading at + 1 stays in bounds because the search found
    // `scan` with a byte after it.
    for (size_t at = 0; at <= scan; ++at)
        if (jpeg[at] == 0xFF && (jpeg[at + 1] == 0xD8 || jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xDA))
        {
            std::vector<uint8_t> garbled = jpeg;
            garbled[at + 1] = 0x01;
            inputs.push_back(garbled);
            what.push_back("jpeg marker at " + std::to_string(at) + " garbled");
        }
    // A whole PNG claiming 16385 x 1, more than a texture may be.
    {
        std::vector<uint8_t> wide;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // With no error callback given, libpng reports errors by jumping back here, where setjmp
        // then returns non-zero and the assertion fails. It has to be set before the first write
        // call.
        ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
        // Appends the encoder's output to `wide` through the pointer registered with the callback,
        // so no file is needed.
        png_set_write_fn(png, &wide, [](png_structp p, png_bytep b, size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), b, b + n);
        }, nullptr);
        // One channel of 8 bits makes the single row 16385 bytes long, the size of the `row`
        // buffer below. The file is well formed, so its width is the reason for refusal.
        png_set_IHDR(png, info, 16385, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(16385, 7);
        png_write_row(png, row.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        inputs.push_back(wide);
        what.push_back("16385 x 1");
    }
    std::vector<uint8_t> random(3000);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The top byte of
    // the state is used because the low bits of such a generator repeat after short periods.
    uint32_t seed = 12345;
    for (uint8_t& b : random)
    {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    // 0x89 is the first byte of a PNG and 0xFF that of a JPEG, while 0x42 begins neither. The
    // labels show them in decimal as 137, 255 and 66.
    for (uint8_t first : {uint8_t(0x89), uint8_t(0xFF), uint8_t(0x42)})
    {
        random[0] = first;
        inputs.push_back(random);
        what.push_back("random bytes after " + std::to_string(first));
    }
    inputs.emplace_back();
    what.push_back("empty");

    LogCapture log;
    // The placeholder stands in, yet the caller learns the load failed.
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        Texture2D* t = Make();
        EXPECT_FALSE(LoadImage(*t, inputs[i].data(), inputs[i].size(), false, false)) << what[i];
        ExpectPlaceholder(t, what[i]);
    }
    // Unlike the empty vector above, this passes an explicit null pointer, so the loader must cope
    // with null as well as with zero length.
    Texture2D* none = Make();
    EXPECT_FALSE(LoadImage(*none, nullptr, 0, false, false));
    ExpectPlaceholder(none, "no data");
}

TEST_F(ImageConversion, JpegLoadsAsRGB24EqualToDjpegWithTheFirstRowLast)
{
    std::vector<uint8_t> ppm;
    const char header[] = "P6\n40 24\n255\n";
    ppm.assign(header, header + std::strlen(header));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // Red follows the column, green the row and blue mixes both, so swapped channels or a
            // wrong row order would show in the comparison.
            ppm.push_back(uint8_t(x * 6));
            ppm.push_back(uint8_t(y * 10));
            ppm.push_back(uint8_t((x ^ y) * 8));
        }
    WriteFileBytes(Path("in.ppm"), ppm);
    const std::vector<uint8_t> jpeg = RunTool("cjpeg -quality 90 '" + Path("in.ppm") + "'");
    ASSERT_GT(jpeg.size(), 100u);
    WriteFileBytes(Path("in.jpg"), jpeg);
    const std::vector<uint8_t> decoded = RunTool("djpeg -ppm '" + Path("in.jpg") + "'");
    const size_t pixels = 40 * 24 * 3;
    ASSERT_GE(decoded.size(), pixels);
    // Counts back from the end of the output, so the PPM header is skipped whatever its length.
    const uint8_t* want = decoded.data() + decoded.size() - pixels;
    Texture2D* t = Load(jpeg);
    const SharedTextureData* data = t->GetTextureData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetFormat(), kTexFormatRGB24);
    ASSERT_EQ(data->GetWidth(), 40);
    ASSERT_EQ(data->GetHeight(), 24);
    // A row is 40 * 3 = 120 bytes. Row 0 of the decoded file is compared with texture row 23, and
    // row 23 with texture row 0.
    for (int y = 0; y < 24; ++y)
        EXPECT_EQ(std::memcmp(data->GetData() + (23 - y) * 120, want + y * 120, 120), 0) << "row " << y;
    // Already the image's size and format: only the pixels change.
    const uint32_t id = t->GetTextureIDValue().m_ID;
    const SharedTextureData* before = t->GetTextureData();
    // The second load must reuse the same pixel storage and texture ID, so both are recorded
    // beforehand and compared afterwards.
    ASSERT_TRUE(LoadImage(*t, jpeg.data(), jpeg.size(), false, false));
    EXPECT_EQ(t->GetTextureData(), before);
    EXPECT_EQ(t->GetTextureIDValue().m_ID, id);
}

TEST_F(ImageConversion, LoadUploadsAndMarkingNonReadableDropsThePixels)
{
    const std::vector<uint8_t> file = ReadFileBytes(std::string(kPngTestData) + "/pngsuite/basn2c08.png");
    Texture2D* t = Make();
    // Cleared so that whatever is recorded afterwards comes from this load and not from setting up
    // the texture.
    m_Device.uploads.clear();
    // The final argument marks the texture non-readable. The upload has to happen before the
    // pixels are dropped, which is why both are checked after the one call.
    ASSERT_TRUE(LoadImage(*t, file.data(), file.size(), false, true));
    ASSERT_FALSE(m_Device.uploads.empty());
    EXPECT_EQ(m_Device.uploads.back().width, 32);
    EXPECT_FALSE(t->IsReadable());
    EXPECT_EQ(t->GetTextureData(), nullptr);
    std::vector<uint8_t> out;
    LogCapture log;
    // With the pixel storage gone the encoder has nothing to read, so it must refuse, log why and
    // leave the output empty.
    EXPECT_FALSE(EncodeTo(*t, out, kTextureEncodePNG, 0));
    EXPECT_EQ(LogLast(), "Unable to retrieve image reference");
    EXPECT_TRUE(out.empty());
}

// A block-format texture on a device with DXT5: the image goes to a
// temporary buffer, nothing compresses it into the texture, and the load
// reports false without an upload.
TEST_F(ImageConversion, CompressRequestEndsInDXT5WithoutUpload)
{
    const std::vector<uint8_t> file = ReadFileBytes(std::string(kPngTestData) + "/pngsuite/basn2c08.png");
    Texture2D* t = Make();
    // Starting from a block format, together with the compress argument below, is what leads the
    // load to DXT5.
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatDXT1, 0));
    m_Device.uploads.clear();
    EXPECT_FALSE(LoadImage(*t, file.data(), file.size(), true, false));
    // The texture has already taken on the new format and the image's width of 32 although the
    // load returned false, so a failed load does not mean an unchanged texture.
    EXPECT_EQ(t->GetStoredTextureFormat(), int(kTexFormatDXT5));
    EXPECT_EQ(t->GetDataWidth(), 32);
    EXPECT_TRUE(m_Device.uploads.empty());
    // Without device support the request is dropped and the image loads.
    GetGraphicsCaps().SetFormatSupported(101, kUsageSample, false);
    Texture2D* plain = Make();
    EXPECT_TRUE(LoadImage(*plain, file.data(), file.size(), true, false));
    EXPECT_EQ(plain->GetStoredTextureFormat(), int(kTexFormatARGB32));
}

TEST_F(ImageConversion, PngEncodingKeepsChannelsAndReadsBack)
{
    struct Case
    {
        TextureFormat format;
        // The colour type in the PNG header: 2 is RGB without alpha, 6 is RGB with alpha.
        int colorType;
    };
    for (const Case& c : {Case{kTexFormatRGB24, 2}, Case{kTexFormatARGB32, 6}})
    {
        SCOPED_TRACE(int(c.format));
        Texture2D* t = MakeImage(21, 13, c.format);
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodeTo(*t, png, kTextureEncodePNG, 0));
        // The signature takes 8 bytes and the whole header chunk 25, so a file longer than 33
        // bytes certainly contains the colour type read from byte 25.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[25], c.colorType);
        const std::string path = Path("out.png");
        WriteFileBytes(path, png);
        int status = -1;
        RunTool("pngcheck -q '" + path + "'", &status);
        EXPECT_EQ(status, 0) << "pngcheck accepts the file";
        // ImageMagick's decode, top row first, against the texture's RGBA.
        const std::vector<uint8_t> rgba = RunTool(std::string(kMagick) + " '" + path + "' -depth 8 rgba:-");
        ASSERT_EQ(rgba.size(), size_t(21 * 13 * 4));
        std::vector<ColorRGBA32> texels(21 * 13);
        ASSERT_TRUE(t->GetPixels32(0, texels.data(), int(texels.size())));
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 21; ++x)
            {
                // The decode starts at the top and the texture at the bottom, so file row 0 is
                // matched with texture row 12.
                const ColorRGBA32& want = texels[size_t(12 - y) * 21 + size_t(x)];
                const uint8_t* got = &rgba[(size_t(y) * 21 + size_t(x)) * 4];
                ASSERT_EQ(got[0], want.r);
                ASSERT_EQ(got[1], want.g);
                ASSERT_EQ(got[2], want.b);
                // An RGB file stores no alpha, and decoders fill in 255 for it.
                ASSERT_EQ(got[3], c.colorType == 6 ? want.a : 255);
            }
        // And back through the engine's own decoder.
        Texture2D* back = Load(png);
        // Both arrays are in texture order here, so they compare index by index without a flip:
        // encoding and loading each turn the rows over once.
        std::vector<ColorRGBA32> again(21 * 13);
        ASSERT_TRUE(back->GetPixels32(0, again.data(), int(again.size())));
        for (size_t i = 0; i < again.size(); ++i)
        {
            ASSERT_EQ(again[i].r, texels[i].r) << i;
            ASSERT_EQ(again[i].a, c.colorType == 6 ? texels[i].a : 255) << i;
        }
    }
}

// JPEG is lossy, so only djpeg's acceptance and the amount of output are checked. TGA is stored
// uncompressed and is compared byte for byte.
TEST_F(ImageConversion, JpegAndTgaFilesReadBackWithTheirTools)
{
    Texture2D* t = MakeImage(24, 16, kTexFormatRGB24);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeTo(*t, jpeg, kTextureEncodeJPG, 90));
    WriteFileBytes(Path("out.jpg"), jpeg);
    int status = -1;
    const std::vector<uint8_t> decoded = RunTool("djpeg -ppm '" + Path("out.jpg") + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_GE(decoded.size(), size_t(24 * 16 * 3));

    std::vector<uint8_t> tga;
    ASSERT_TRUE(EncodeTo(*t, tga, kTextureEncodeTGA, 0));
    // An 18-byte header followed directly by the pixels, with no footer: 18 + 24 * 16 * 3 = 1170
    // bytes.
    ASSERT_EQ(tga.size(), 18u + 24 * 16 * 3);
    // Image type 2 is uncompressed true colour, byte 16 is the bits per pixel, and a descriptor of
    // 0 in byte 17 puts the first stored row at the bottom.
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(tga[16], 24);
    EXPECT_EQ(tga[17], 0);
    WriteFileBytes(Path("out.tga"), tga);
    // The bottom-up origin would otherwise be kept as an orientation, so -auto-orient turns the
    // rows top first, as the flipped comparison below expects.
    const std::vector<uint8_t> rgb = RunTool(std::string(kMagick) + " '" + Path("out.tga") + "' -auto-orient -depth 8 rgb:-");
    ASSERT_EQ(rgb.size(), size_t(24 * 16 * 3));
    const uint8_t* pixels = t->GetTextureData()->GetData();
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(std::memcmp(&rgb[size_t(y) * 72], pixels + (15 - y) * 72, 72), 0) << "row " << y;
}

TEST_F(ImageConversion, ExrFlagsChooseTheChannelTypeAndCompression)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(6, 4, kTexFormatRGBAFloat, 0));
    float* p = reinterpret_cast<float*>(t->GetTextureData()->GetData());
    // Texel 7 is column 1 of row 1 and gets (0.25, 3.5, -0.125, 0.5). The values go below 0 and
    // above 1, and are all small multiples of 0.125, which a 16-bit float holds exactly.
    for (int i = 0; i < 6 * 4; ++i)
    {
        p[i * 4 + 0] = 0.25f * float(i % 6);
        p[i * 4 + 1] = 2.5f + float(i / 6);
        p[i * 4 + 2] = -1.0f + 0.125f * float(i);
        p[i * 4 + 3] = 0.5f;
    }
    struct Case
    {
        int flags;
        const char* type;
        const char* compression;
    };
    // Bit 1 selects 32-bit channels and its absence 16-bit ones; 2 selects ZIP, 4 run-length and 8
    // PIZ compression. Flags 6 sets both 2 and 4 and must come out as ZIP, so ZIP takes
    // precedence.
    const Case cases[] = {{1, "32-bit floating-point", "none"}, {2, "16-bit floating-point", "zip, multi-scanline blocks"},
                          {6, "16-bit floating-point", "zip, multi-scanline blocks"}, {4, "16-bit floating-point", "run-length encoding"},
                          {8, "16-bit floating-point", "piz"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        std::vector<uint8_t> exr;
        ASSERT_TRUE(EncodeTo(*t, exr, kTextureEncodeEXR, c.flags));
        WriteFileBytes(Path("out.exr"), exr);
        const std::vector<uint8_t> text = RunTool("exrheader '" + Path("out.exr") + "'");
        const std::string header(text.begin(), text.end());
        // These strings match the wording exrheader prints, so they depend on that tool's output
        // format.
        EXPECT_NE(header.find(std::string("compression (type compression): ") + c.compression), std::string::npos) << header;
        for (const char* channel : {"A", "B", "G", "R"})
            EXPECT_NE(header.find(std::string("    ") + channel + ", " + c.type), std::string::npos) << channel << "\n" << header;
        // EXR lists channels alphabetically, so A has to come before B whatever the order of the
        // texture's own channels.
        EXPECT_LT(header.find("    A,"), header.find("    B,"));
        float* rgba = nullptr;
        int width = 0, height = 0;
        const char* error = nullptr;
        ASSERT_EQ(LoadEXRFromMemory(&rgba, &width, &height, exr.data(), exr.size(), &error), 0);
        ASSERT_EQ(width, 6);
        ASSERT_EQ(height, 4);
        // The decoded image starts with the top row, so its row 0 is compared with texture row 3.
        // The result is always interleaved as RGBA.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_NEAR(rgba[(y * 6 + x) * 4 + ch], p[((3 - y) * 6 + x) * 4 + ch], 1e-3) << x << "," << y;
        // tinyexr allocates the result with malloc and leaves it to the caller, so each pass must
        // free its own.
        std::free(rgba);
    }
}

TEST_F(ImageConversion, EncodingRefusalsLogTheirMessages)
{
    Texture2D* bytes = MakeImage(4, 4, kTexFormatRGBA32);
    std::vector<uint8_t> out;
    LogCapture log;
    EXPECT_FALSE(EncodeTo(*bytes, out, kTextureEncodeEXR, 0));
    EXPECT_EQ(LogLast(), "Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.");
    EXPECT_FALSE(EncodeTo(*bytes, out, 7, 0));
    EXPECT_EQ(LogLast(), "Failed to encode to <Unknown 'TextureEncodeFormat' value>");
    Texture2D* dxt = Make();
    ASSERT_TRUE(dxt->InitTexture(4, 4, kTexFormatDXT1, 0));
    EXPECT_FALSE(EncodeTo(*dxt, out, kTextureEncodePNG, 0));
    EXPECT_EQ(LogLast(), "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.");
    // The same vector went through all three refusals, so none of them may have written to it.
    EXPECT_TRUE(out.empty());
}
// The module's unit record is linked at start-up, once however often its
// registration runs; a further unit goes in front of it.
TEST(UnitRegistration, EachRecordIsLinkedOnce)
{
    const UnitRegistrationRecord& unit = GetImageConversionUnitRecord();
    ASSERT_TRUE(unit.linked);
    // Walks the whole list from its head and counts matches by address. A record linked twice
    // would give 2 or a cycle.
    auto occurrences = [](const UnitRegistrationRecord* wanted) {
        int n = 0;
        for (const UnitRegistrationRecord* r = GetUnitRegistrationList().head; r != nullptr; r = r->next)
            n += r == wanted ? 1 : 0;
        return n;
    };
    EXPECT_EQ(occurrences(&unit), 1);
    UnitRegistrationRecord& again = const_cast<UnitRegistrationRecord&>(unit);
    // Registering again under another descriptor must change nothing, so the descriptor checked
    // below is still the first one.
    RegisterUnitOnce(again, "another descriptor");
    EXPECT_EQ(occurrences(&unit), 1);
    EXPECT_STREQ(static_cast<const char*>(unit.descriptor), "ImageConversion");

    // A record of this run's own: the list keeps every record it linked for
    // the process, so an earlier run's is linked already.
    UnitRegistrationRecord& local = *new UnitRegistrationRecord{};
    // The record starts zeroed, so it is filled with a non-zero byte first; otherwise the later
    // check could not tell whether linking had cleared it.
    std::memset(local.data, 0xAB, sizeof(local.data));
    RegisterUnitOnce(local, "local");
    // The second call must neither link the record again nor move it, so it is still at the head
    // and counted once.
    RegisterUnitOnce(local, "local");
    EXPECT_EQ(GetUnitRegistrationList().head, &local);
    EXPECT_EQ(occurrences(&local), 1);
    EXPECT_EQ(local.data[0], 0) << "the record is cleared when linked";
    EXPECT_EQ(occurrences(&unit), 1);
}

// The start-up tables read back as the units fill them.
TEST(UnitRegistration, StartUpTablesHoldTheirValues)
{
    const float signs[kUnitSignVectorCount][4] = {
        {1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
        {1, 1, 1, 1}, {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {1, -1, 1, 1}, {1, 1, 1, -1},
    };
    for (int i = 0; i < kUnitSignVectorCount; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(GetImageConversionSignVectors()[i].v[c], signs[i][c]) << "vector " << i << " lane " << c;
    for (float v : GetImageConversionEpsilonVector().v)
        EXPECT_EQ(v, 0.00001f);

    const SpriteMaskPropertyNames& mask = GetSpriteMaskPropertyNames();
    // Names and ids are paired here so that each id is checked in both directions: it gives back
    // its name, and building an id from that name gives an equal id.
    const struct
    {
        FastPropertyName id;
        const char* name;
    } properties[] = {{mask.mainTex, "_MainTex"}, {mask.mainTexTexelSize, "_MainTex_TexelSize"}, {mask.maskInteraction, "_MaskInteraction"}};
    for (const auto& p : properties)
    {
        EXPECT_TRUE(p.id.IsValid()) << p.name;
        EXPECT_STREQ(p.id.GetName(), p.name);
        EXPECT_EQ(p.id, FastPropertyName(p.name));
    }
    EXPECT_EQ(mask.companionValue, 0);

    // Columns of each matrix's 3 x 3 part.
    const float columns[kTilemapOrientationCount][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    const TilemapOrientationTable& tilemap = GetTilemapOrientationTable();
    for (int i = 0; i < kTilemapOrientationCount; ++i)
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
            {
                // Storage is column by column, so column 1, row 2 is element 1 * 4 + 2 = 6, which
                // is 1 in matrix 1. Outside the 3 x 3 part the identity is expected, meaning no
                // translation.
                const float expected = column < 3 && row < 3 ? columns[i][column][row] : (row == column ? 1.0f : 0.0f);
                EXPECT_EQ(tilemap.matrices[i].m_Data[column * 4 + row], expected) << "matrix " << i << " row " << row << " column " << column;
            }
    EXPECT_EQ(tilemap.companionId, -1);
}
} // namespace
