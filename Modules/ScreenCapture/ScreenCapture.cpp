// The pending request, the capture at present time, the writer thread and
// the module's stages.
#include "Modules/ScreenCapture/Public/ScreenCapture.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Modules/ImageConversion/ImageEncoders.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/PathNameUtility.h"
#include "Runtime/File/ShellPaths.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// A script's request waits in the queued slot until the device has run
// every command issued before it: the device may still be presenting the
// previous frame, and the shot is of the frame the request was made in.
// Then it is pending, and the device's next present takes it.
struct Request
{
    std::unique_ptr<char[]> path;
    int superSize = 0;
    int stereoMode = 0;
};
std::mutex s_PendingMutex;
Request s_Queued;
Request s_Pending;

void ArmQueuedScreenshot(int, void*)
{
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    if (s_Queued.path != nullptr)
        s_Pending = std::move(s_Queued);
}

// One thread for every file; a new capture waits for the previous file.
Thread s_Writer;
CaptureScreenshotImplementation* s_Implementation = nullptr;

struct WriterJob
{
    core::string path;
    std::unique_ptr<Image> image;
};

// False when a ".." of the name climbs above the folder it is joined to.
bool StaysInside(const core::string& name)
{
    int depth = 0;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == core::string::npos)
            end = name.size();
        const core::string part = name.substr(start, end - start);
        if (part == "..")
        {
            if (--depth < 0)
                return false;
        }
        else if (!part.empty() && part != ".")
            ++depth;
        start = end + 1;
    }
    return true;
}

void* ScreenshotWriter(void* userData)
{
    std::unique_ptr<WriterJob> job(static_cast<WriterJob*>(userData));
    std::vector<uint8_t> bytes;
    if (!EncodeScreenshotPng(*job->image, bytes) || !WriteFileBytes(bytes.data(), bytes.size(), job->path))
        ErrorStringMsg("Failed to store screen shot (%s)", job->path.c_str());
    return nullptr;
}

void InitializeScreenCaptureModule()
{
    if (s_Implementation != nullptr)
        return;
    s_Implementation = ZERUZ_NEW(CaptureScreenshotImplementation, kMemScreenCapture);
    SetScreenshotImplementation(s_Implementation);
}

void CleanupScreenCaptureModule()
{
    if (s_Implementation == nullptr)
        return;
    SetScreenshotImplementation(nullptr);
    ZERUZ_DELETE(s_Implementation, kMemScreenCapture);
    s_Implementation = nullptr;
    s_Writer.WaitForExit(true);
}

void RegisterScreenCaptureModule(void*) { SetRuntimeModuleStages(kModuleScreenCapture, &InitializeScreenCaptureModule, &CleanupScreenCaptureModule); }
void UnregisterScreenCaptureModule(void*) { SetRuntimeModuleStages(kModuleScreenCapture, nullptr, nullptr); }
}  // namespace

void QueueScreenshot(const core::string& filename, int superSize, int stereoMode)
{
    const core::string documents = ShellDocumentsPath();
    const core::string path = JoinPath(documents, filename);
    if (documents.empty() || !StaysInside(filename))
    {
        ErrorStringMsg("Failed to store screen shot (%s)", path.c_str());
        return;
    }
    std::unique_ptr<char[]> copy(new char[path.size() + 1]);
    std::copy(path.c_str(), path.c_str() + path.size() + 1, copy.get());
    {
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        s_Queued.path = std::move(copy);
        s_Queued.superSize = std::clamp(superSize, 0, 16);
        s_Queued.stereoMode = stereoMode;
    }
    if (IsGfxDeviceCreated())
        GetGfxDevice().RunRenderThreadCallbackWithData(&ArmQueuedScreenshot, nullptr);
    else
        ArmQueuedScreenshot(0, nullptr);
}

bool CaptureScreenshotImplementation::IsPending() const
{
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    return s_Pending.path != nullptr;
}

void CaptureScreenshotImplementation::Capture() { CaptureScreenshotNow(); }

void CaptureScreenshotNow()
{
    Request request;
    {
        // The request is taken whether the capture succeeds or not.
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        request = std::move(s_Pending);
    }
    if (request.path == nullptr)
        return;
    Image* image = CaptureScreenToImage(request.superSize, request.stereoMode);
    if (image == nullptr)
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    WriterJob* job = new WriterJob{core::string(request.path.get()), std::unique_ptr<Image>(image)};
    s_Writer.WaitForExit(true);
    s_Writer.Run(&ScreenshotWriter, job);
}

Image* CaptureScreenToImage(int superSize, int stereoMode)
{
    (void)stereoMode;  // no stereo device here
    (void)superSize;   // sub-pixel renders are not made yet: every size reads the screen once
    ScreenManager& screen = GetScreenManager();
    const RectInt rect = RoundRectToPixels(0.0f, 0.0f, static_cast<float>(screen.GetWidth()), static_cast<float>(screen.GetHeight()));
    if (rect.width <= 0 || rect.height <= 0)
        return nullptr;
    std::unique_ptr<Image> image(new Image(rect.width, rect.height, kTexFormatRGBA32, kMemScreenCapture));
    if (!GetRealGfxDevice().ReadbackImage(*image, rect.x, rect.y, rect.width, rect.height, 0, 0))
        return nullptr;
    return image.release();
}

bool EncodeScreenshotPng(Image& image, std::vector<uint8_t>& bytes)
{
    if (image.GetFormat() == kTexFormatRGB24)
        return WritePngImage(image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetRowBytes(), 3, bytes);
    // The alpha channel is dropped.
    Image rgb(image.GetWidth(), image.GetHeight(), kTexFormatRGB24, kMemScreenCapture);
    if (image.GetFormat() == kTexFormatRGBA32)
    {
        // What the read-back gives: a plain copy, cheaper than the general blit.
        for (int y = 0; y < image.GetHeight(); ++y)
        {
            const uint8_t* from = image.GetRowPtr(y);
            uint8_t* to = rgb.GetRowPtr(y);
            for (int x = 0; x < image.GetWidth(); ++x, from += 4, to += 3)
            {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
        }
    }
    else
        rgb.BlitImage(image);
    return WritePngImage(rgb.GetImageData(), rgb.GetWidth(), rgb.GetHeight(), rgb.GetRowBytes(), 3, bytes);
}

void WaitForScreenshotWriter() { s_Writer.WaitForExit(true); }

ZERUZ_STATIC_INITIALIZER(s_ScreenCaptureModuleStartup, RegisterScreenCaptureModule, UnregisterScreenCaptureModule, 0, nullptr);
