// Screenshots as PNG files in the Documents folder: a script's request is
// recorded, the next presented frame is read back (or rendered several
// times at sub-pixel offsets for a super size) and a writer thread encodes
// and stores it.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/CaptureScreenshot.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Strings/String.h"

class GfxDevice;

// Records the request, replacing one still pending.  The name is taken
// relative to Documents; one whose ".." steps leave it is refused.  A plain
// shot on the GLES devices is taken by the present path; a super size, and
// every shot on Metal, by the main thread once the frame's display 0 has
// rendered.
void QueueScreenshot(const core::string& filename, int superSize, int stereoMode);
// The main thread's capture after a display rendered (a frame hook).
void CaptureScreenshotAfterDisplay(int display);

class CaptureScreenshotImplementation : public ICaptureScreenshot
{
public:
    bool IsPending() const override;
    void Capture() override;
};

// Takes the pending request's picture and hands it to the writer thread.
void CaptureScreenshotNow();
// The screen's picture, RGBA32, rows bottom-up; null when the read-back
// failed.  A super size n of 2 or more renders display 0 n x n times at
// sub-pixel offsets on the main thread.
Image* CaptureScreenToImage(int superSize, int stereoMode);
Image* CaptureScreenToImage(GfxDevice& device, int superSize, int stereoMode);
// Sub-render (column, row) of n: the projection shifted by that fraction of
// a pixel of a w x h camera rectangle.
Matrix4x4f SubPixelProjection(const Matrix4x4f& projection, bool orthographic, int column, int row, int n, float width, float height);
// Pixel (x, y) of the sub-render goes to (x n + column, y n + row).
void InterleaveSubRender(Image& result, const Image& subRender, int n, int column, int row);
// What the writer thread does with a picture: RGB24 PNG bytes (rows from the
// image's last to its first), false when encoding fails.
bool EncodeScreenshotPng(Image& image, std::vector<uint8_t>& bytes);
// Blocks until the file being written, if any, is on disk.
void WaitForScreenshotWriter();
