// The record behind every crash and exception report, and the JSON document
// it becomes.  Member names are the document's keys, in its order.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Strings/String.h"

struct CrashReportFrame
{
    core::string image_uuid{kMemCrashReporter};
    core::string image_name{kMemCrashReporter};
    uint64_t image_base_address = 0;
    core::string pdb_name{kMemCrashReporter};
    bool is_user_image = false;
    uint64_t absolute_pc = 0;
    uint64_t relative_pc = 0;
    bool managed = false;
    core::string managed_frame_desc{kMemCrashReporter};
};

struct CrashReportThread
{
    static constexpr size_t kMaxFrames = 2048;
    uint32_t number = 0;
    core::string name{kMemCrashReporter};
    bool crashed = false;
    std::vector<CrashReportFrame> frames;
    // False (and the frame dropped) once the thread holds kMaxFrames.
    bool AddFrame(const CrashReportFrame& frame);
};

struct CrashReportSignal
{
    core::string signal_name{kMemCrashReporter};
    core::string signal_code{kMemCrashReporter};
    uint64_t signal_address = 0;
    uint64_t signal_pc = 0;
};

struct CrashReportLogEntry
{
    core::string message{kMemCrashReporter};
    uint64_t ts = 0;  // milliseconds since 1970
    uint32_t frame = 0;
    int32_t type = 0;
};

struct CrashReport
{
    static constexpr size_t kMaxThreads = 1024;
    static constexpr size_t kMaxMessageBytes = 1024;
    static constexpr size_t kMaxStackTraceBytes = 65535;

    CrashReport();

    core::string app_build{kMemCrashReporter};
    core::string install_mode{kMemCrashReporter};
    core::string install_store{kMemCrashReporter};
    core::string name{kMemCrashReporter};
    core::string version{kMemCrashReporter};
    core::string build_guid{kMemCrashReporter};
    std::vector<core::string> build_tags;
    core::string client_report_id{kMemCrashReporter};
    uint64_t client_ts = 0;
    core::string userid{kMemCrashReporter};
    bool debug_device = false;
    core::string cpu{kMemCrashReporter};
    int32_t cpu_count = 0;
    int32_t cpu_freq = 0;
    uint32_t device_info_flags = 0;
    core::string device_model{kMemCrashReporter};
    int32_t device_ram = 0;
    core::string screen_size{kMemCrashReporter};
    int32_t screen_dpi = 0;
    int32_t refresh_rate = 0;
    uint32_t sensor_flags = 0;
    core::string system_language{kMemCrashReporter};
    int32_t device_type = 0;
    int32_t device_vram = 0;
    std::vector<core::string> enabled_vr_devices;
    uint32_t gpu_api = 0;
    uint32_t gpu_caps = 0;
    uint32_t gpu_copy_texture_support = 0;
    int32_t gpu_device_id = 0;
    int32_t gpu_vendor_id = 0;
    core::string gpu_driver{kMemCrashReporter};
    int32_t gpu_max_cubemap_size = 0;
    int32_t gpu_max_texture_size = 0;
    core::string gfx{kMemCrashReporter};
    uint32_t gpu_render_texture_support = 0;
    uint32_t gpu_shader_caps = 0;
    int32_t gpu_supported_render_target_count = 0;
    uint32_t gpu_texture_format_support = 0;
    core::string gpu_vendor{kMemCrashReporter};
    core::string gpu_version{kMemCrashReporter};
    bool is_editor = false;
    bool is_fullscreen = false;
    bool is_wsar_remote = false;
    bool is_ar_app = false;
    core::string localprojectid{kMemCrashReporter};
    int32_t os_family = 0;
    core::string os{kMemCrashReporter};
    core::string platform{kMemCrashReporter};
    uint32_t platformid = 0;
    core::string appid{kMemCrashReporter};
    int32_t screen_orientation = 0;
    core::string scripting_backend{kMemCrashReporter};
    uint64_t sessionid = 0;
    core::string sdk_ver{kMemCrashReporter};
    core::string sdk_ver_full{kMemCrashReporter};
    core::string vr_device_name{kMemCrashReporter};
    core::string vr_device_model{kMemCrashReporter};
    uint32_t counter = 1;

    // "managed_exception", present when managed is set.
    bool managed = false;
    core::string type{kMemCrashReporter};
    core::string message{kMemCrashReporter};
    core::string stack_trace{kMemCrashReporter};
    // "native_crash", present when nativeCrash is set.
    bool nativeCrash = false;
    CrashReportSignal signal;
    std::vector<CrashReportThread> threads;

    std::vector<CrashReportLogEntry> log;
    std::vector<std::pair<core::string, core::string>> metadata;

    // False (and the thread dropped) once the report holds kMaxThreads.
    bool AddThread(const CrashReportThread& thread);
    // Marks the exception present; the message and the stack trace are cut
    // to their limits on a whole UTF-8 character.
    void SetManagedException(const char* exceptionType, const char* exceptionMessage, const char* exceptionStackTrace);

    // The compact JSON document.
    core::string ToJson() const;
};

// The longest prefix of at most maxBytes that does not end inside a UTF-8
// sequence.
core::string CutUtf8(const char* text, size_t maxBytes);
// The length CutUtf8 keeps, for filling a string that already has room.
size_t CutUtf8Length(const char* text, size_t maxBytes);
// The graphics version text without the driver text: when the driver text
// occurs at position 2 or later, that occurrence and the character before it
// are removed.
core::string GpuVersionWithoutDriver(const core::string& version, const core::string& driver);
