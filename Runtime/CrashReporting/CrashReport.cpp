/*
 * Fills, bounds and serialises a crash report. Frames are collected into a thread and threads into
 * the report, with a cap at both levels, while exception texts are cut to byte limits as they are
 * stored. ToJson hands the record to TransferReport, which writes the flat fields directly and
 * wraps nested records in small pointer views that supply keys and nesting. The views own nothing,
 * so the report must stay alive and unchanged while it is being written.
 */
#include "Runtime/CrashReporting/CrashReport.h"

#include <cstring>

#include "Modules/JSONSerialize/JsonTransferWriter.h"
#include "Runtime/Misc/EngineGUID.h"

// The id is made with the record, so serialising the same report twice, or a copy of it, gives the
// same client_report_id.
CrashReport::CrashReport() : client_report_id(GUIDToString(GenerateGUID()).c_str(), kMemCrashReporter) {}

bool CrashReportThread::AddFrame(const CrashReportFrame& frame)
{
    if (frames.size() >= kMaxFrames)
        return false;
    frames.push_back(frame);
    return true;
}

// The thread is copied in, so its frames must be added before this call; frames added to the
// caller's object afterwards do not reach the report.
bool CrashReport::AddThread(const CrashReportThread& thread)
{
    if (threads.size() >= kMaxThreads)
        return false;
    threads.push_back(thread);
    return true;
}

size_t CutUtf8Length(const char* text, size_t maxBytes)
{
    size_t length = std::strlen(text);
    if (length > maxBytes)
    {
        length = maxBytes;
        // Step back over continuation bytes to the lead byte of the sequence
        // the cut falls in, and drop that sequence when it does not fit.
        size_t lead = length;
        // Reading text[lead] is in bounds because the text is longer than maxBytes. For "aé" (61
        // C3 A9) and a limit of 2, text[2] is a continuation byte and text[1] is the lead, so the
        // length becomes 1. If the byte at the limit starts a new character, the loop does not run
        // and the full limit is kept.
        while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
            --lead;
        length = lead;
    }
    return length;
}

core::string CutUtf8(const char* text, size_t maxBytes)
{
    return core::string(text, CutUtf8Length(text, maxBytes), kMemCrashReporter);
}

core::string GpuVersionWithoutDriver(const core::string& version, const core::string& driver)
{
    const std::string text(version.c_str(), version.size());
    const size_t at = text.find(driver.c_str(), 0, driver.size());
    // An empty driver text is found at 0 and so leaves the version as it is. From position 2 on,
    // at least one character remains ahead of the removed separator.
    if (at == std::string::npos || at < 2)
        return version;
    // For version "3.2 v1" and driver "v1" the match is at 4, so three characters are kept and the
    // result is "3.2". Text after the driver is joined on directly.
    std::string cut = text.substr(0, at - 1) + text.substr(at + driver.size());
    return core::string(cut.c_str(), cut.size(), kMemCrashReporter);
}

// The message and the stack trace must be non-null, since their lengths are measured with strlen.
// The type is stored without a cut. A second call replaces the first exception.
void CrashReport::SetManagedException(const char* exceptionType, const char* exceptionMessage, const char* exceptionStackTrace)
{
    managed = true;
    type = exceptionType;
    message = CutUtf8(exceptionMessage, kMaxMessageBytes);
    stack_trace = CutUtf8(exceptionStackTrace, kMaxStackTraceBytes);
}

namespace
{
// Writes an array of records as views of their kind over the items.
template<class View, class Item>
void TransferAs(JsonTransferWriter& w, std::vector<Item>& items, const char* name)
{
    // The views point into items, so that vector must not grow or shrink until the transfer
    // returns. View{&item} needs a view to remain an aggregate whose first member is the item
    // pointer.
    std::vector<View> views;
    views.reserve(items.size());
    for (Item& item : items)
        views.push_back(View{&item});
    w.Transfer(views, name);
}

// Views that give the writer the document's shape over the record; the
// writer only reads through them.
struct FrameOut
{
    CrashReportFrame* frame;
    void Transfer(JsonTransferWriter& w)
    {
        // The literals decide the keys, so renaming a member of the record does not change the
        // document, while editing a literal does.
        w.Transfer(frame->image_uuid, "image_uuid");
        w.Transfer(frame->image_name, "image_name");
        w.Transfer(frame->image_base_address, "image_base_address");
        w.Transfer(frame->pdb_name, "pdb_name");
        w.Transfer(frame->is_user_image, "is_user_image");
        w.Transfer(frame->absolute_pc, "absolute_pc");
        w.Transfer(frame->relative_pc, "relative_pc");
        w.Transfer(frame->managed, "managed");
        w.Transfer(frame->managed_frame_desc, "managed_frame_desc");
    }
};

struct ThreadOut
{
    CrashReportThread* thread;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(thread->number, "number");
        w.Transfer(thread->name, "name");
        w.Transfer(thread->crashed, "crashed");
        // Nested arrays go through the same helper, so report, threads and frames form three
        // levels. The key is passed to the writer even when there are no frames.
        TransferAs<FrameOut>(w, thread->frames, "frames");
    }
};

struct ManagedOut
{
    // Points at the whole report because the three exception fields lie flat in it; this view is
    // what groups them into one object.
    CrashReport* report;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(report->type, "type");
        w.Transfer(report->message, "message");
        w.Transfer(report->stack_trace, "stack_trace");
    }
};

struct NativeOut
{
    CrashReport* report;
    void Transfer(JsonTransferWriter& w)
    {
        // The signal gets no object of its own: its four fields are written beside "threads".
        CrashReportSignal& s = report->signal;
        w.Transfer(s.signal_name, "signal_name");
        w.Transfer(s.signal_code, "signal_code");
        w.Transfer(s.signal_address, "signal_address");
        w.Transfer(s.signal_pc, "signal_pc");
        TransferAs<ThreadOut>(w, report->threads, "threads");
    }
};

struct LogOut
{
    CrashReportLogEntry* entry;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(entry->message, "message");
        w.Transfer(entry->ts, "ts");
        w.Transfer(entry->frame, "frame");
        w.Transfer(entry->type, "type");
    }
};

struct MetadataOut
{
    // A pair becomes an object with "key" and "value" rather than a property named after the key,
    // so entries with equal keys are all written, in vector order.
    std::pair<core::string, core::string>* entry;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(entry->first, "key");
        w.Transfer(entry->second, "value");
    }
};

// A new report field needs a line here as well as a member, or it never reaches the document. The
// reference is non-const because the views hold non-const pointers.
void TransferReport(CrashReport& r, JsonTransferWriter& w)
{
    w.Transfer(r.app_build, "app_build");
    w.Transfer(r.install_mode, "install_mode");
    w.Transfer(r.install_store, "install_store");
    w.Transfer(r.name, "name");
    w.Transfer(r.version, "version");
    w.Transfer(r.build_guid, "build_guid");
    w.Transfer(r.build_tags, "build_tags");
    w.Transfer(r.client_report_id, "client_report_id");
    w.Transfer(r.client_ts, "client_ts");
    w.Transfer(r.userid, "userid");
    w.Transfer(r.debug_device, "debug_device");
    w.Transfer(r.cpu, "cpu");
    w.Transfer(r.cpu_count, "cpu_count");
    w.Transfer(r.cpu_freq, "cpu_freq");
    w.Transfer(r.device_info_flags, "device_info_flags");
    w.Transfer(r.device_model, "device_model");
    w.Transfer(r.device_ram, "device_ram");
    w.Transfer(r.screen_size, "screen_size");
    w.Transfer(r.screen_dpi, "screen_dpi");
    w.Transfer(r.refresh_rate, "refresh_rate");
    w.Transfer(r.sensor_flags, "sensor_flags");
    w.Transfer(r.system_language, "system_language");
    w.Transfer(r.device_type, "device_type");
    w.Transfer(r.device_vram, "device_vram");
    w.Transfer(r.enabled_vr_devices, "enabled_vr_devices");
    w.Transfer(r.gpu_api, "gpu_api");
    w.Transfer(r.gpu_caps, "gpu_caps");
    w.Transfer(r.gpu_copy_texture_support, "gpu_copy_texture_support");
    w.Transfer(r.gpu_device_id, "gpu_device_id");
    w.Transfer(r.gpu_vendor_id, "gpu_vendor_id");
    w.Transfer(r.gpu_driver, "gpu_driver");
    w.Transfer(r.gpu_max_cubemap_size, "gpu_max_cubemap_size");
    w.Transfer(r.gpu_max_texture_size, "gpu_max_texture_size");
    w.Transfer(r.gfx, "gfx");
    w.Transfer(r.gpu_render_texture_support, "gpu_render_texture_support");
    w.Transfer(r.gpu_shader_caps, "gpu_shader_caps");
    w.Transfer(r.gpu_supported_render_target_count, "gpu_supported_render_target_count");
    w.Transfer(r.gpu_texture_format_support, "gpu_texture_format_support");
    w.Transfer(r.gpu_vendor, "gpu_vendor");
    w.Transfer(r.gpu_version, "gpu_version");
    w.Transfer(r.is_editor, "is_editor");
    w.Transfer(r.is_fullscreen, "is_fullscreen");
    w.Transfer(r.is_wsar_remote, "is_wsar_remote");
    w.Transfer(r.is_ar_app, "is_ar_app");
    w.Transfer(r.localprojectid, "localprojectid");
    w.Transfer(r.os_family, "os_family");
    w.Transfer(r.os, "os");
    w.Transfer(r.platform, "platform");
    w.Transfer(r.platformid, "platformid");
    w.Transfer(r.appid, "appid");
    w.Transfer(r.screen_orientation, "screen_orientation");
    w.Transfer(r.scripting_backend, "scripting_backend");
    w.Transfer(r.sessionid, "sessionid");
    w.Transfer(r.sdk_ver, "sdk_ver");
    w.Transfer(r.sdk_ver_full, "sdk_ver_full");
    w.Transfer(r.vr_device_name, "vr_device_name");
    w.Transfer(r.vr_device_model, "vr_device_model");
    w.Transfer(r.counter, "counter");
    // The two flags are independent, so a report can carry both sections, one or neither. With a
    // flag clear the key is left out, even if the fields behind it were filled.
    if (r.managed)
    {
        ManagedOut managed{&r};
        w.Transfer(managed, "managed_exception");
    }
    if (r.nativeCrash)
    {
        NativeOut native{&r};
        w.Transfer(native, "native_crash");
    }
    TransferAs<LogOut>(w, r.log, "log_messages");
    TransferAs<MetadataOut>(w, r.metadata, "user_metadata");
}
}

core::string CrashReport::ToJson() const
{
    JsonTransferWriter writer(0, nullptr);
    // The cast lets a const report pass through the non-const views. It relies on the transfer
    // code not assigning to the record, which new view code must also respect.
    TransferReport(const_cast<CrashReport&>(*this), writer);
    core::string out(kMemCrashReporter);
    writer.OutputToString(out, false);
    return out;
}
