#include "Runtime/Graphics/AsyncUploadManagerSchedule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/PreloadManager/PreloadManager.h"

namespace
{
const QualitySetting* CurrentQualityLevel()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->m_QualitySettings.empty())
        return nullptr;
    return &quality->GetCurrent();
}

AsyncUploadSettings CurrentLevelUploadSettings()
{
    AsyncUploadSettings settings = GetAsyncUploadSettings();
    if (const QualitySetting* level = CurrentQualityLevel())
    {
        settings.bufferSizeMB = level->asyncUploadBufferSize;
        settings.persistentBuffer = level->asyncUploadPersistentBuffer;
    }
    return settings;
}
}  // namespace

int ApplyAsyncUploadSettings()
{
    const QualitySetting* level = CurrentQualityLevel();
    if (level == nullptr)
        return 2;
    SetAsyncUploadSettings(CurrentLevelUploadSettings());
    return level->asyncUploadTimeSlice;
}

void ScheduleAsyncUpload()
{
    const int timeSliceMs = ApplyAsyncUploadSettings();
    // The slice runs where the device runs: on the render thread when
    // rendering is threaded.
    if (GfxDevice* device = PeekGfxDevice())
        device->AsyncResourceUpload(timeSliceMs, GetAsyncUploadSettings());
    else
        GetAsyncUploadManager().TimeSlicedUpdate(nullptr, timeSliceMs, GetAsyncUploadSettings());
    // Streamed textures whose bytes have arrived are created on the device.
    GetTextureUploadService().Update();
}

namespace
{
// A load waited for between frames gets its uploads done in the steps too;
// before there is a device only the settings apply.
void ScheduleAsyncUploadForPreloading()
{
    if (PeekGfxDevice() != nullptr)
        ScheduleAsyncUpload();
    else
        ApplyAsyncUploadSettings();
}
}  // namespace

void InstallAsyncUploadForPreloading()
{
    PreloadManager::SetStepSettingsHook(&ScheduleAsyncUploadForPreloading);
}

void InstallAsyncUploadQualitySettings()
{
    SetAsyncUploadSettingsSource(&CurrentLevelUploadSettings);
}
