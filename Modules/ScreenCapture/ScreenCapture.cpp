// The pending request, the capture at present time, the writer thread and
// the module's stages.
#include "Modules/ScreenCapture/Public/ScreenCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "Modules/ImageConversion/ImageEncoders.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/PathNameUtility.h"
#include "Runtime/File/ShellPaths.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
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
    // A null path marks an empty slot, so moving a request out also clears the slot.
    std::unique_ptr<char[]> path;
    int superSize = 0;
    int stereoMode = 0;
};
// Guards the three slots below. Hold it only to move a request in or out, not across a read-back.
std::mutex s_PendingMutex;
Request s_Queued;
Request s_Pending;
// Taken by the main thread after display 0 renders: super sizes render the
// display again there, and the Metal present path has no capture of its own.
Request s_MainThread;

// Runs when the device reaches this point of its command stream. Two quick requests leave two
// callbacks: the first moves what is queued, and the second must find null and leave s_Pending as
// it is, or it would wipe an armed request.
void ArmQueuedScreenshot(int, void*)
{
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    if (s_Queued.path != nullptr)
        s_Pending = std::move(s_Queued);
}

// One thread for every file; a new capture waits for the previous file.
Thread s_Writer;
// Non-null while the module is initialized; both stages test it, so a repeated call does nothing.
CaptureScreenshotImplementation* s_Implementation = nullptr;

struct WriterJob
{
    core::string path;
    std::unique_ptr<Image> image;
};

// False when a ".." of the name climbs above the folder it is joined to.
bool StaysInside(const core::string& name)
{
    // Counts the folders entered so far. "a/../b" goes 1, 0, 1 and passes; "a/../../b" goes 1, 0,
    // -1 and is refused, even though a later part would climb down again.
    int depth = 0;
    size_t start = 0;
    // The bound is inclusive because start may equal the size after a trailing slash; that last
    // part is empty and changes nothing. At the end, start becomes size + 1 and the loop stops.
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

// Owns the job from here on, so the picture and path are freed on return. A failed encoding skips
// the write, and both failures give the same message.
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
    GetPlayerFrameHooks().displayRendered = &CaptureScreenshotAfterDisplay;
}

void CleanupScreenCaptureModule()
{
    if (s_Implementation == nullptr)
        return;
    // The hook is cleared only while it still points here, so one installed by someone else stays.
    if (GetPlayerFrameHooks().displayRendered == &CaptureScreenshotAfterDisplay)
        GetPlayerFrameHooks().displayRendered = nullptr;
    // The pointer is withdrawn before the object it names is deleted.
    SetScreenshotImplementation(nullptr);
    ZERUZ_DELETE(s_Implementation, kMemScreenCapture);
    s_Implementation = nullptr;
    s_Writer.WaitForExit(true);
}

// Hands a taken request's picture to the writer thread.
void WriteCapture(Request request, Image* image)
{
    // The request was already taken from its slot, so a failed capture drops it and is not tried
    // again.
    if (image == nullptr)
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    // The job takes over the image, and the thread takes over the job through its void pointer.
    WriterJob* job = new WriterJob{core::string(request.path.get()), std::unique_ptr<Image>(image)};
    // The one thread object must be finished before it runs again. This blocks the caller while
    // the previous file is still being encoded and stored.
    s_Writer.WaitForExit(true);
    s_Writer.Run(&ScreenshotWriter, job);
}

// Decides which slot a request goes to. Sizes 0 and 1 are both plain shots, so on a device other
// than Metal they go through the queued slot.
bool TakesOnMainThread(int superSize)
{
    return superSize >= 2 || (IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == kGfxRendererMetal);
}

// What a super-size capture changes and puts back.
struct SavedCamera
{
    // Cameras are kept by ID and looked up again at each use, so one that has gone in the meantime
    // is skipped.
    int32_t id;
    CameraRectField viewport;
    Matrix4x4f projection;
    bool implicitProjection;
    bool physical;
};

// Brings back the mode as well as the matrix. Mode 2 turns physical properties on again, and a
// reset alone serves the other nonzero modes. Mode 0 held a matrix set from outside, so that one
// is written back after the reset.
void RestoreProjection(Camera& camera, const SavedCamera& saved)
{
    if (saved.physical)
        camera.SetUsePhysicalProperties(true);
    else
        camera.ResetProjectionMatrix();
    if (!saved.implicitProjection)
        camera.SetProjectionMatrix(saved.projection);
}

Camera* FindCamera(int32_t id) { return dynamic_cast<Camera*>(InstanceIDToObject(id)); }

// Saves cameras, mip biases and anisotropy limits, renders n x n times, then puts everything back.
// A 1000 x 500 screen with n = 2 takes 4 renders and gives 2000 x 1000 pixels. The caller owns the
// returned image.
Image* CaptureSuperSized(GfxDevice& device, const RectInt& rect, int n)
{
    std::unique_ptr<Image> result(new Image(rect.width * n, rect.height * n, kTexFormatRGBA32, kMemScreenCapture));
    Image sub(rect.width, rect.height, kTexFormatRGBA32, kMemScreenCapture);

    std::vector<SavedCamera> cameras;
    std::vector<Camera*> listed;
    GetRenderManager().GetAllCameras(listed);
    for (Camera* camera : listed)
        if (camera != nullptr)
            cameras.push_back({camera->GetInstanceID(), camera->GetNormalizedViewportRect(), camera->GetProjectionMatrix(),
                               camera->GetProjectionMatrixMode() != 0, camera->GetProjectionMatrixMode() == 2});

    // Finer mips for the finer picture: a bias lower by log2(n) and one more.
    std::vector<std::pair<int32_t, float>> biases;
    std::vector<Object*> textures;
    Object::FindObjectsOfType(TypeOf<Texture>(), textures);
    // For n = 2 the bias drops by 2, for n = 4 by 3.
    const float extraBias = -1.0f - std::log2(static_cast<float>(n));
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        // The old bias is noted for every texture, changed or not, so the way back needs no second
        // test of mips and dimension.
        biases.emplace_back(texture->GetInstanceID(), texture->GetSettings().m_MipBias);
        if (texture->GetMipmapCount() > 1 && texture->GetDimension() == kTexDim2D)
            texture->GetSettings().m_MipBias += extraBias;
        texture->ApplySettings();
    }
    int anisoMin = 0, anisoMax = 0;
    Texture::GetAnisoLimits(anisoMin, anisoMax);
    Texture::SetAnisoLimits(16, 16);

    // A failed read ends both loops but does not return, since the settings below still have to be
    // restored.
    bool read = true;
    for (int r = 0; r < n && read; ++r)
        for (int c = 0; c < n && read; ++c)
        {
            for (const SavedCamera& saved : cameras)
                if (Camera* camera = FindCamera(saved.id))
                {
                    // Each offset must start from the unshifted projection; without this the
                    // shifts of successive sub-renders would add up.
                    RestoreProjection(*camera, saved);
                    float pixels[4];
                    camera->GetScreenViewportRect(pixels);
                    // The size is that of the camera's own rectangle: in a camera covering half
                    // the screen, a pixel is a larger part of its clip space.
                    camera->SetProjectionMatrix(SubPixelProjection(camera->GetProjectionMatrix(), camera->GetOrthographic(), c, r, n, pixels[2], pixels[3]));
                }
            RenderDisplay(0);
            read = device.ReadbackImage(sub, rect.x, rect.y, rect.width, rect.height, 0, 0);
            if (read)
                InterleaveSubRender(*result, sub, n, c, r);
        }

    Texture::SetAnisoLimits(anisoMin, anisoMax);
    for (const auto& [id, bias] : biases)
        if (Texture* texture = dynamic_cast<Texture*>(InstanceIDToObject(id)))
        {
            texture->GetSettings().m_MipBias = bias;
            texture->ApplySettings();
        }
    for (const SavedCamera& saved : cameras)
        if (Camera* camera = FindCamera(saved.id))
        {
            camera->SetNormalizedViewportRect(saved.viewport);
            RestoreProjection(*camera, saved);
        }
    // A partly read picture is not written.
    return read ? result.release() : nullptr;
}

// Only records the two stage functions; the implementation object is created when the first stage
// runs.
void RegisterScreenCaptureModule(void*) { SetRuntimeModuleStages(kModuleScreenCapture, &InitializeScreenCaptureModule, &CleanupScreenCaptureModule); }
void UnregisterScreenCaptureModule(void*) { SetRuntimeModuleStages(kModuleScreenCapture, nullptr, nullptr); }
}  // namespace

void QueueScreenshot(const core::string& filename, int superSize, int stereoMode)
{
    const core::string documents = ShellDocumentsPath();
    const core::string path = JoinPath(documents, filename);
    // Checked before any slot is touched, so a refused name leaves an earlier request in place.
    if (documents.empty() || !StaysInside(filename))
    {
        ErrorStringMsg("Failed to store screen shot (%s)", path.c_str());
        return;
    }
    std::unique_ptr<char[]> copy(new char[path.size() + 1]);
    std::copy(path.c_str(), path.c_str() + path.size() + 1, copy.get());
    Request request;
    request.path = std::move(copy);
    // -3 becomes 0 and 40 becomes 16, which limits a capture to 256 sub-renders.
    request.superSize = std::clamp(superSize, 0, 16);
    request.stereoMode = stereoMode;
    const bool mainThread = TakesOnMainThread(request.superSize);
    {
        // One request at a time: the newest replaces any other not yet taken.
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        // All three slots are emptied, because the older request may have taken another route than
        // the new one: a super size must also replace a plain shot that is already armed.
        s_Queued = Request();
        s_Pending = Request();
        s_MainThread = Request();
        (mainThread ? s_MainThread : s_Queued) = std::move(request);
    }
    // This slot needs no arming; the hook after display 0 collects it.
    if (mainThread)
        return;
    // The lock is released by now, which matters because the callback takes the same mutex and may
    // be called directly. Without a device there are no earlier commands to wait for.
    if (IsGfxDeviceCreated())
        GetGfxDevice().RunRenderThreadCallbackWithData(&ArmQueuedScreenshot, nullptr);
    else
        ArmQueuedScreenshot(0, nullptr);
}

// Reports the armed slot only. A request still queued, or one meant for the main thread, does not
// count as pending here.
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
        // Moved out under the lock, while the slow read-back runs outside it so that a new request
        // can be recorded meanwhile.
        request = std::move(s_Pending);
    }
    if (request.path == nullptr)
        return;
    Image* image = CaptureScreenToImage(request.superSize, request.stereoMode);
    WriteCapture(std::move(request), image);
}

void CaptureScreenshotAfterDisplay(int display)
{
    // Returning before the slot is read keeps the request for a later frame.
    if (display != 0 || !ShouldRenderFrame() || !IsGfxDeviceCreated())
        return;
    Request request;
    {
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        // Emptied before the capture starts, so if this hook is reached again during the
        // sub-renders it finds no request and returns.
        request = std::move(s_MainThread);
    }
    if (request.path == nullptr)
        return;
    Image* image = CaptureScreenToImage(GetGfxDevice(), request.superSize, request.stereoMode);
    WriteCapture(std::move(request), image);
}

Image* CaptureScreenToImage(int superSize, int stereoMode) { return CaptureScreenToImage(GetRealGfxDevice(), superSize, stereoMode); }

Image* CaptureScreenToImage(GfxDevice& device, int superSize, int stereoMode)
{
    (void)stereoMode;  // no stereo device here
    ScreenManager& screen = GetScreenManager();
    const RectInt rect = RoundRectToPixels(0.0f, 0.0f, static_cast<float>(screen.GetWidth()), static_cast<float>(screen.GetHeight()));
    if (rect.width <= 0 || rect.height <= 0)
        return nullptr;
    if (superSize >= 2)
        return CaptureSuperSized(device, rect, superSize);
    // Held by a unique_ptr so that a failed read-back frees it.
    std::unique_ptr<Image> image(new Image(rect.width, rect.height, kTexFormatRGBA32, kMemScreenCapture));
    if (!device.ReadbackImage(*image, rect.x, rect.y, rect.width, rect.height, 0, 0))
        return nullptr;
    return image.release();
}

Matrix4x4f SubPixelProjection(const Matrix4x4f& projection, bool orthographic, int column, int row, int n, float width, float height)
{
    // Clip space is 2 units wide, so a pixel is 2 / width. The offsets run from half a pixel below
    // zero upwards: with n = 2 and width 100, column 0 gives -0.01 and column 1 gives 0.
    const float dx = (static_cast<float>(column) / static_cast<float>(n) - 0.5f) / (width * 0.5f);
    const float dy = (static_cast<float>(row) / static_cast<float>(n) - 0.5f) / (height * 0.5f);
    Matrix4x4f shifted = projection;
    if (orthographic)
    {
        // An orthographic matrix shifts through its translation. In the perspective case the term
        // is multiplied by z and divided by w = -z, which flips its sign, so adding there moves
        // the picture the same way as subtracting here.
        shifted[12] -= dx;
        shifted[13] -= dy;
    }
    else
    {
        shifted[8] += dx;
        shifted[9] += dy;
    }
    return shifted;
}

void InterleaveSubRender(Image& result, const Image& subRender, int n, int column, int row)
{
    for (int y = 0; y < subRender.GetHeight(); ++y)
    {
        const uint8_t* from = subRender.GetRowPtr(y);
        // Both images must have 4-byte pixels, and result must be n times as large each way. With
        // n = 2, column 1 and row 0, pixel (3, 5) lands at (7, 10); the other sub-renders fill the
        // gaps.
        uint8_t* to = result.GetRowPtr(y * n + row) + column * 4;
        for (int x = 0; x < subRender.GetWidth(); ++x, from += 4, to += 4 * n)
            std::memcpy(to, from, 4);
    }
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
            // Rows are located one by one, so the copy does not depend on how either image pads
            // them.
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
