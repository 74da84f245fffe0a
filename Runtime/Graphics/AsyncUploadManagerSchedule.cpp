#include "Runtime/Graphics/AsyncUploadManagerSchedule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/TextureUploadService.h"

void ScheduleAsyncUpload()
{
    AsyncUploadSettings settings = GetAsyncUploadSettings();
    int timeSliceMs = 2;
    if (QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && !quality->m_QualitySettings.empty())
    {
        const QualitySetting& level = quality->GetCurrent();
        timeSliceMs = level.asyncUploadTimeSlice;
        settings.bufferSizeMB = level.asyncUploadBufferSize;
        settings.persistentBuffer = level.asyncUploadPersistentBuffer;
        SetAsyncUploadSettings(settings);
    }
    GetAsyncUploadManager().TimeSlicedUpdate(&GetGfxDevice(), timeSliceMs, settings);
    // Streamed textures whose bytes have arrived are created on the device.
    GetTextureUploadService().Update();
}
