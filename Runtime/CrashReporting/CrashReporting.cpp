/*
 * Turns managed exceptions seen in the engine log into reports, and forwards a native crash left
 * by an earlier run. Static handlers reach the reporter through g_Current; Initialize must have
 * set the address and m_Active before log messages count. Ordinary messages go to the log buffer,
 * while exceptions are keyed by hash in m_Table, where the first is posted at once and repeats
 * wait for FlushPending. Going over a cap flushes the table and takes the handlers off.
 */
#include "Runtime/CrashReporting/CrashReporting.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Classes/Services/ApplicationInfo.h"
#include "Classes/Services/DeviceInfo.h"
#include "Classes/Services/PendingCrashReport.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/CloudIdentity/AnalyticsSessionService.h"
#include "Runtime/CrashReporting/CrashReportUpload.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/EngineGUID.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Strings/Common/Version.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "platform/foundation/Foundation.h"

namespace
{
// The reporter the engine-event handlers and the log hook reach.
std::atomic<CrashReporting*> g_Current{nullptr};

const char kFullEngineVersion[] = "2018.4.27f1_4e283b7d3f88";

core::string Text(const std::string& s) { return core::string(s.c_str(), s.size(), kMemCrashReporter); }

core::string GuidText(const GUID& guid)
{
    return GUIDToString(EngineGUID(guid.data[0], guid.data[1], guid.data[2], guid.data[3]));
}

// Sets bit firstBit + i for each supported formats[i]. With firstBit 1 and only the second and
// third formats supported, bits 2 and 3 are set and the result is 12. The order of a format list
// is therefore part of the reported value: append to it, don't reorder it.
uint32_t FormatBits(const GraphicsCaps& caps, const int* formats, size_t count, uint32_t usage, uint32_t firstBit)
{
    uint32_t bits = 0;
    for (size_t i = 0; i < count; ++i)
        if (caps.IsFormatSupported(formats[i], usage))
            bits |= 1u << (firstBit + i);
    return bits;
}

uint32_t TextureFormatSupport(const GraphicsCaps& caps)
{
    // Bits 0 and 4 are always set; the others follow the sampled formats.
    static const int kLow[] = {101, 113, 118};
    // These start at bit 5, leaving the constant bit 4 between the two lists. No supported format
    // gives 17, all of them 1023.
    static const int kHigh[] = {124, 136, 52, 48, 49};
    return 1u | 1u << 4 | FormatBits(caps, kLow, 3, 0, 1) | FormatBits(caps, kHigh, 5, 0, 5);
}

uint32_t RenderTextureSupport(const GraphicsCaps& caps)
{
    // The seven formats take bits 1 to 7 and bit 8 tells of any render texture support, so the
    // result lies between 1 and 511.
    static const int kFormats[] = {144, 145, 48, 52, 75, 49, 46};
    return 1u | FormatBits(caps, kFormats, 7, 3, 1) | (caps.renderTextureSupport > 0 ? 1u << 8 : 0u);
}

uint32_t GpuCapsBits(const GraphicsCaps& caps)
{
    // The position in this array is the bit number: instancing, compute shaders and shadow maps
    // alone give 1 + 2 + 64 = 67.
    const bool flags[] = {caps.hasInstancing, caps.hasComputeShaders, caps.hasSRGB, caps.hasMSAA, caps.has3DTextures,
                          caps.usesReverseZ, caps.hasShadowMaps, caps.hasGPUSkinning};
    uint32_t bits = 0;
    for (size_t i = 0; i < sizeof(flags) / sizeof(flags[0]); ++i)
        bits |= flags[i] ? 1u << i : 0u;
    return bits;
}
}  // namespace

CrashReportKey ComputeExceptionKey(const char* className, const char* message, const char* strippedStackTrace)
{
    // With a class name the message stays out of the key, so one exception type thrown from the
    // same stack with varying texts counts as one report. The message stands in when there is no
    // class name.
    const char* head = className != nullptr && className[0] != '\0' ? className : (message != nullptr ? message : "");
    std::string bytes(head);
    bytes += strippedStackTrace != nullptr ? strippedStackTrace : "";
    CrashReportKey key;
    // The two fields go in as the seeds, still zero, and come back holding the hash.
    SpookyHash128(bytes.data(), bytes.size(), &key.first, &key.second);
    return key;
}

// The handlers are static and find the reporter through g_Current, so a second reporter must not
// register them again; the tests keep one registration of each.
CrashReporting::CrashReporting()
{
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    if (!events.playerGraphicsInitialized.IsRegistered(&OnGlobalManagersLoaded))
        events.playerGraphicsInitialized.Register(&OnGlobalManagersLoaded);
    if (!events.applicationEvent.IsRegistered(&OnApplicationEvent))
        events.applicationEvent.Register(&OnApplicationEvent);
    if (!events.playerQuit.IsRegistered(&OnShutdown))
        events.playerQuit.Register(&OnShutdown);
    if (!events.logHookReattachUnlessPlaying.IsRegistered(&ReattachLogHookUnlessPlaying))
        events.logHookReattachUnlessPlaying.Register(&ReattachLogHookUnlessPlaying);
    // A new scripting domain is where log handling may have been replaced.
    if (!events.domainSetUp.IsRegistered(&ReattachLogHook))
        events.domainSetUp.Register(&ReattachLogHook);
    // Stored before the log hook goes on, so that a message logged right after finds this
    // reporter.
    g_Current.store(this);
    AttachLogHook();
}

CrashReporting::~CrashReporting()
{
    m_Active = false;
    CrashReporting* self = this;
    // Takes the handlers off only while this is still the current reporter. An older one destroyed
    // after a newer was made leaves the newer one's handlers in place.
    if (g_Current.compare_exchange_strong(self, nullptr))
        UnregisterCallbacks();
}

void CrashReporting::AttachLogHook()
{
    if (IsLogCallbackRegistered(&LogCallback, nullptr))
        UnregisterLogCallback(&LogCallback, nullptr);
    RegisterLogCallback(&LogCallback, nullptr);
}

// Undoes the constructor's registrations, testing each, so a second call does nothing.
// OnLogMessage may call it from inside the log callback when a cap is passed. LetUploadsGoAtQuit
// stays registered.
void CrashReporting::UnregisterCallbacks()
{
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    if (events.playerGraphicsInitialized.IsRegistered(&OnGlobalManagersLoaded))
        events.playerGraphicsInitialized.Unregister(&OnGlobalManagersLoaded);
    if (events.applicationEvent.IsRegistered(&OnApplicationEvent))
        events.applicationEvent.Unregister(&OnApplicationEvent);
    if (events.playerQuit.IsRegistered(&OnShutdown))
        events.playerQuit.Unregister(&OnShutdown);
    if (events.logHookReattachUnlessPlaying.IsRegistered(&ReattachLogHookUnlessPlaying))
        events.logHookReattachUnlessPlaying.Unregister(&ReattachLogHookUnlessPlaying);
    if (events.domainSetUp.IsRegistered(&ReattachLogHook))
        events.domainSetUp.Unregister(&ReattachLogHook);
    if (IsLogCallbackRegistered(&LogCallback, nullptr))
        UnregisterLogCallback(&LogCallback, nullptr);
}

void CrashReporting::OnGlobalManagersLoaded()
{
    CrashReporting* reporter = g_Current.load();
    const CrashReportingSettings* settings = GetCrashReportingSettings();
    if (reporter != nullptr && settings != nullptr)
        reporter->Initialize(*settings);
}

void CrashReporting::OnApplicationEvent(int event)
{
    CrashReporting* reporter = g_Current.load();
    if (reporter == nullptr)
        return;
    // Events 0 and 2 send the counted repeats. Event 1 reads the settings again through
    // Initialize, where m_Active keeps the native report from being sent a second time.
    if (event == 0 || event == 2)
        reporter->FlushPending();
    else if (event == 1)
        OnGlobalManagersLoaded();
}

void CrashReporting::OnShutdown()
{
    // Flushing comes first, since the wait below covers only requests already posted.
    if (CrashReporting* reporter = g_Current.load())
        reporter->FlushPending();
    // The web-request manager stops right after the quit and aborts what
    // still runs: the flushed reports get a few seconds to go out first.
    WaitForCrashReportUploads(kShutdownUploadSeconds);
}

void CrashReporting::ReattachLogHookUnlessPlaying()
{
    CrashReporting* reporter = g_Current.load();
    if (reporter != nullptr && !IsWorldPlaying())
        reporter->AttachLogHook();
}

void CrashReporting::ReattachLogHook()
{
    if (CrashReporting* reporter = g_Current.load())
        reporter->AttachLogHook();
}

void CrashReporting::LogCallback(const LogEntry& entry, LogType type, bool, void*)
{
    if (CrashReporting* reporter = g_Current.load())
        reporter->OnLogMessage(entry.exceptionClassName, entry.message, entry.strippedStacktrace, type);
}

// May run more than once, each time taking over the current settings. Disabled settings change
// only m_Enabled, which is enough to make OnLogMessage return early.
void CrashReporting::Initialize(const CrashReportingSettings& settings)
{
    m_Enabled = settings.m_Enabled;
    if (!settings.m_Enabled)
        return;
    PlayerSettings* player = GetPlayerSettingsPtr();
    m_UploadUrl = MakeCrashReportUploadUrl(settings.m_ServiceBaseUrl, player != nullptr ? player->cloudProjectId : core::string());
    core::string ignored;
    // A size above the limit is refused and the current number of slots stays; the message is
    // dropped because nobody here could show it.
    SetLogBufferSize(settings.m_LogBufferSize, ignored);
    m_GpuApi = IsGfxDeviceCreated() ? static_cast<uint32_t>(GetGfxDevice().GetRenderer()) : 0u;
    m_GpuCaps = GpuCapsBits(GetGraphicsCaps());
    // Comes last because the native report needs the upload address and the two GPU values set
    // above. m_Active then opens OnLogMessage and marks this step as done.
    if (!m_Active)
    {
        SendPendingNativeReport();
        m_Active = true;
    }
}

bool CrashReporting::SetLogBufferSize(uint32_t size, core::string& error)
{
    return SetCrashReportLogBufferSize(m_LogBuffer, size, error);
}

size_t CrashReporting::GetPendingReportCount()
{
    Mutex::AutoLock lock(m_TableLock);
    return m_Table.size();
}

void CrashReporting::OnLogMessage(const char* className, const char* message, const char* strippedStackTrace, int logType)
{
    if (!m_Active || !m_Enabled)
        return;
    if (logType != LogType_Exception)
    {
        // Asked first, so that with no slots a message costs neither the time lookup nor the
        // buffer's lock.
        if (m_LogBuffer.GetSlotCount() == 0)
            return;
        TimeManager* time = GetTimeManagerPtr();
        // Frame 0 stands for messages logged while the world is not playing or before there is a
        // time manager.
        const int32_t frame = time != nullptr && IsWorldPlaying() ? static_cast<int32_t>(time->GetFrameCount()) : 0;
        m_LogBuffer.Add(message != nullptr ? message : "", GetClientTimestampMs(), frame, logType);
        return;
    }
    const CrashReportKey key = ComputeExceptionKey(className, message, strippedStackTrace);
    // Held to the end of the function, over the upload as well, so two threads hitting the same
    // new exception cannot both post it as new. FlushPending below takes the lock again on this
    // thread, so the mutex has to allow that.
    Mutex::AutoLock lock(m_TableLock);
    auto found = m_Table.find(key);
    if (found == m_Table.end())
    {
        CrashReport report;
        report.SetManagedException(className != nullptr ? className : "", message != nullptr ? message : "",
            strippedStackTrace != nullptr ? strippedStackTrace : "");
        FillDeviceInfo(report, true);
        UploadReport(report);
        // The counter holds only occurrences not yet sent. An exception thrown four times is
        // posted once at first and leaves 3, which the next flush sends as one more report.
        report.counter = 0;
        found = m_Table.emplace(key, report).first;
    }
    else
    {
        // Refreshes the time, device state and recent log, so a flushed report describes the
        // latest repeat and not the first.
        FillDeviceInfo(found->second, true);
        ++found->second.counter;
    }
    // Passed by repeat 10001 of one exception or by the 101st distinct one, both counted since the
    // last flush because a flush empties the table.
    if (found->second.counter > kMaxRepeats || m_Table.size() > kMaxReports)
    {
        // Erases the entry that `found` points to, so it must not be used after this.
        FlushPending();
        m_Active = false;
        UnregisterCallbacks();
    }
}

uint32_t CrashReporting::FlushPending()
{
    Mutex::AutoLock lock(m_TableLock);
    uint32_t sent = 0;
    for (auto& entry : m_Table)
    {
        // A counter of 0 means that the first post already told everything about this exception.
        if (entry.second.counter == 0)
            continue;
        UploadReport(entry.second);
        entry.second.counter = 0;
        ++sent;
    }
    // Forgets the sent exceptions too: one that comes back after a flush counts as new and is
    // posted at once.
    m_Table.clear();
    return sent;
}

namespace
{
// Heard at the quit whatever the reporter does: one stopped by its caps no
// longer hears it, and the requests it posted must still be let go.
void LetUploadsGoAtQuit()
{
    WaitForCrashReportUploads(CrashReporting::kShutdownUploadSeconds);
}
}  // namespace

void CrashReporting::UploadReport(const CrashReport& report)
{
    // Registered with the first report posted. If OnShutdown has already waited, the list is empty
    // by then and the second wait returns straight away, unless something was posted in between.
    CallbackArray& quit = GetEngineCallbackRegistry().playerQuit;
    if (!quit.IsRegistered(&LetUploadsGoAtQuit))
        quit.Register(&LetUploadsGoAtQuit);
    UploadCrashReport(report, m_UploadUrl);
}

void CrashReporting::SendPendingNativeReport()
{
    CrashReport* report = LoadPendingCrashReport();
    if (report == nullptr)
        return;
    // The log and metadata of this run are left out, as they do not belong to a crash of an
    // earlier one.
    FillDeviceInfo(*report, false);
    UploadReport(*report);
    // The loaded report belongs to this function, and the upload has already turned it into its
    // own JSON text.
    DestroyCrashReport(report);
}

void CrashReporting::FillDeviceInfo(CrashReport& r, bool includeLog)
{
    BuildSettings* build = GetBuildSettingsPtr();
    PlayerSettings* player = GetPlayerSettingsPtr();
    // Without build or player settings nothing is filled in, not even the log, and the callers
    // still upload the report as it is.
    if (build == nullptr || player == nullptr)
        return;
    ApplicationInfoCache& app = GetApplicationInfoCache();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const ScreenManager* screen = GetScreenManagerPtr();
    const foundation::DeviceProfile& device = foundation::CurrentDeviceProfile();

    r.app_build = app.GetBundleVersion();
    r.install_mode = GetInstallModeName();
    r.install_store = app.GetInstallerName();
    r.name = app.GetBundleIdentifier();
    r.version = app.GetShortVersion();
    r.build_guid = GuidText(build->buildGUID);
    r.build_tags.assign(build->buildTags.begin(), build->buildTags.end());
    r.client_ts = GetClientTimestampMs();
    r.userid = GetCloudUserIdOnce();
    r.debug_device = build->isDebugBuild;
    r.cpu = GetProcessorType();
    r.cpu_count = GetShellProcessorCount();
    r.cpu_freq = 0;
    // Bit 0 debug build, bit 1 a graphics device, bit 2 linear colour space.
    r.device_info_flags = (build->isDebugBuild ? 1u : 0u) | (IsGfxDeviceCreated() ? 2u : 0u) | (player->m_ActiveColorSpace == 1 ? 4u : 0u);
    const char* model = GetDeviceModelString();
    r.device_model = model != nullptr ? model : "";
    r.device_ram = GetPhysicalMemoryMB();
    // Without a screen manager the size is empty, and the numbers and the full-screen flag below
    // are 0 or false.
    r.screen_size = screen != nullptr ? GetScreenSizeText() : core::string(kMemCrashReporter);
    r.screen_dpi = screen != nullptr ? static_cast<int32_t>(screen->GetDPI()) : 0;
    r.refresh_rate = screen != nullptr ? device.refreshRate : 0;
    // Bits 1, 2 and 7 are always set; bit 5 an iPhone model.
    r.sensor_flags = 1u << 1 | 1u << 2 | 1u << 7 | (std::strncmp(r.device_model.c_str(), "iPhone", 6) == 0 ? 1u << 5 : 0u);
    r.system_language = GetSystemLanguageCode(GetSystemLanguage());
    r.device_type = 1;
    r.device_vram = static_cast<int32_t>(caps.videoMemoryMB);
    r.enabled_vr_devices.assign(build->enabledVRDevices.begin(), build->enabledVRDevices.end());
    // Both values were taken by the last enabled Initialize and are 0 before it, unlike the caps
    // below, which are read afresh.
    r.gpu_api = m_GpuApi;
    r.gpu_caps = m_GpuCaps;
    r.gpu_copy_texture_support = static_cast<uint32_t>(caps.copyTextureSupport);
    r.gpu_device_id = static_cast<int32_t>(caps.rendererID);
    r.gpu_vendor_id = static_cast<int32_t>(caps.vendorID);
    r.gpu_driver = Text(caps.driverVersionString);
    r.gpu_max_cubemap_size = caps.maxCubeMapSize;
    r.gpu_max_texture_size = caps.maxTextureSize;
    r.gfx = Text(caps.rendererString);
    r.gpu_render_texture_support = RenderTextureSupport(caps);
    r.gpu_shader_caps = caps.shaderCapsFlags;
    r.gpu_supported_render_target_count = caps.maxMRTs;
    r.gpu_texture_format_support = TextureFormatSupport(caps);
    r.gpu_vendor = Text(caps.vendorString);
    // Reads r.gpu_driver, so the driver text has to be assigned before this.
    r.gpu_version = GpuVersionWithoutDriver(Text(caps.versionString), r.gpu_driver);
    r.is_editor = false;
    r.is_fullscreen = screen != nullptr && screen->IsFullScreen();
    r.is_wsar_remote = player->isWsaHolographicRemotingEnabled;
    r.is_ar_app = IsARKitLoaded();
    r.localprojectid = GuidText(player->productGUID);
    r.os_family = 0;
    r.os = GetOperatingSystemDescription();
    r.platform = "iPhonePlayer";
    r.platformid = 8;
    r.appid = player->cloudProjectId;
    r.screen_orientation = screen != nullptr ? screen->GetScreenOrientation() : 0;
    r.scripting_backend = "DA2VOV";
    r.sessionid = 0;  // no analytics session runs here
    r.sdk_ver = kEngineVersionText;
    r.sdk_ver_full = kFullEngineVersion;
    r.vr_device_name.clear();
    r.vr_device_model.clear();
    if (includeLog)
    {
        r.log = m_LogBuffer.GetOrdered();
        r.metadata.assign(m_UserMetadata.begin(), m_UserMetadata.end());
    }
}
