// Screenshots as PNG files in the Documents folder: a script's request is
// recorded, the next presented frame is read back (or rendered several
// times at sub-pixel offsets for a super size) and a writer thread encodes
// and stores it.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/CaptureScreenshot.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Strings/String.h"

// Records the request, replacing one still pending.  The name is taken
// relative to Documents; one whose ".." steps leave it is refused.
void QueueScreenshot(const core::string& filename, int superSize, int stereoMode);

class CaptureScreenshotImplementation : public ICaptureScreenshot
{
public:
    bool IsPending() const override;
    void Capture() override;
};

// Takes the pending request's picture and hands it to the writer thread.
void CaptureScreenshotNow();
// The screen's picture, RGBA32, rows bottom-up; null when the read-back failed.
Image* CaptureScreenToImage(int superSize, int stereoMode);
// What the writer thread does with a picture: RGB24 PNG bytes (rows from the
// image's last to its first), false when encoding fails.
bool EncodeScreenshotPng(Image& image, std::vector<uint8_t>& bytes);
// Blocks until the file being written, if any, is on disk.
void WaitForScreenshotWriter();
