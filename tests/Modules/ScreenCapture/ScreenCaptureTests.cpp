#include "Modules/ScreenCapture/Public/ScreenCapture.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Lines;
bool Capture(const LogEntry& entry)
{
    g_Lines.push_back(entry.message);
    return false;
}
}  // namespace

// The Documents folder is fixed at its first use: this test sets the
// sandbox before anything asks for it.
TEST(ScreenCapture, NamesWhoseStepsLeaveDocumentsAreRefusedAndOthersReplaceThePendingRequest)
{
    static zeruz_test::TempDir dir;
    ASSERT_EQ(setenv("ZERUZ_SANDBOX_ROOT", dir.File("sandbox").c_str(), 1), 0);
    const std::string documents = dir.File("sandbox") + "/Documents";
    SetLogEntryCallback(&Capture);
    CaptureScreenshotImplementation capture;
    // Requests are process-wide and an earlier run may have left a plain one
    // pending.  A super size is taken on the main thread and replaces it, so
    // the present path has none.
    QueueScreenshot("super.png", 2, 1);
    EXPECT_FALSE(capture.IsPending());
    struct Case
    {
        const char* name;
        bool accepted;
        const char* path;
    };
    // Refusals first: an accepted name stays pending for the rest.
    const Case cases[] = {
        {"../outside.png", false, "/../outside.png"},
        {"a/../../outside.png", false, "/a/../../outside.png"},
        {"a/./../b/../../outside.png", false, "/a/./../b/../../outside.png"},
        {"a/../inside.png", true, nullptr},
        {"/rooted.png", true, nullptr},
        {"./shots/x.png", true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Lines.clear();
        QueueScreenshot(c.name, 1, 1);
        EXPECT_EQ(capture.IsPending(), c.accepted);
        if (c.accepted)
            EXPECT_TRUE(g_Lines.empty());
        else
            EXPECT_EQ(g_Lines, std::vector<std::string>{"Failed to store screen shot (" + documents + c.path + ")"});
    }
    SetLogEntryCallback(nullptr);
}

TEST(ScreenCapture, ShotsEncodeAsRgbPngWithTheImagesLastRowOnTop)
{
    // Rows as the device reads them, bottom first.
    Image image(2, 3, kTexFormatRGBA32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = static_cast<uint8_t>(10 * y + x);
            p[1] = static_cast<uint8_t>(100 + y);
            p[2] = static_cast<uint8_t>(200 + x);
            p[3] = 7;  // dropped
        }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeScreenshotPng(image, bytes));
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 8);  // bit depth
    EXPECT_EQ(bytes[25], 2);  // colour type RGB

    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()), 0);
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr), 0);
    ASSERT_EQ(png.width, 2u);
    ASSERT_EQ(png.height, 3u);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 2; ++x)
        {
            const int y = 2 - row;
            const uint8_t* p = &rgb[(row * 2 + x) * 3];
            EXPECT_EQ(p[0], 10 * y + x) << row << ", " << x;
            EXPECT_EQ(p[1], 100 + y) << row << ", " << x;
            EXPECT_EQ(p[2], 200 + x) << row << ", " << x;
        }
}
