/*
 * Compares the JSON text of a crash report with exact strings and checks the limits applied while
 * a report is filled: thread and frame counts, text lengths cut on whole characters, and the
 * driver text taken out of the GPU version. Reports are filled through their fields and setters,
 * then turned into text by one helper. The expected strings fix the key order as well as the
 * values, so adding or moving a key means updating them.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CrashReporting/CrashReport.h"

namespace
{
// The size is passed along, so a zero byte inside the document would show up in the comparison
// instead of ending the text early.
std::string Json(const CrashReport& report)
{
    core::string out = report.ToJson();
    return std::string(out.c_str(), out.size());
}

TEST(CrashReportDocumentTest, AFreshReportHasEveryKeyInOrderAndBothArrays)
{
    CrashReport report;
    // The id is made on construction and differs between two reports. It is then overwritten with
    // a fixed one, because the whole document is compared below.
    EXPECT_EQ(report.client_report_id.size(), 32u);
    EXPECT_NE(std::string(CrashReport().client_report_id.c_str()), report.client_report_id.c_str());
    report.client_report_id = "0123456789abcdef0123456789abcdef";
    report.build_tags.push_back("tag-a");
    report.install_mode = "store";
    report.device_type = 1;
    report.platform = "iPhonePlayer";
    report.platformid = 8;
    report.sdk_ver = "2018.4.27f1";
    report.client_ts = 1700000000123ull;
    // Fields left alone show their defaults: the counter starts at 1, and empty arrays are still
    // written. The exception and native crash objects are absent, since neither was set.
    EXPECT_EQ(Json(report),
              "{\"app_build\":\"\",\"install_mode\":\"store\",\"install_store\":\"\",\"name\":\"\",\"version\":\"\",\"build_guid\":\"\","
              "\"build_tags\":[\"tag-a\"],\"client_report_id\":\"0123456789abcdef0123456789abcdef\",\"client_ts\":1700000000123,"
              "\"userid\":\"\",\"debug_device\":false,\"cpu\":\"\",\"cpu_count\":0,\"cpu_freq\":0,\"device_info_flags\":0,"
              "\"device_model\":\"\",\"device_ram\":0,\"screen_size\":\"\",\"screen_dpi\":0,\"refresh_rate\":0,\"sensor_flags\":0,"
              "\"system_language\":\"\",\"device_type\":1,\"device_vram\":0,\"enabled_vr_devices\":[],\"gpu_api\":0,\"gpu_caps\":0,"
              "\"gpu_copy_texture_support\":0,\"gpu_device_id\":0,\"gpu_vendor_id\":0,\"gpu_driver\":\"\",\"gpu_max_cubemap_size\":0,"
              "\"gpu_max_texture_size\":0,\"gfx\":\"\",\"gpu_render_texture_support\":0,\"gpu_shader_caps\":0,"
              "\"gpu_supported_render_target_count\":0,\"gpu_texture_format_support\":0,\"gpu_vendor\":\"\",\"gpu_version\":\"\","
              "\"is_editor\":false,\"is_fullscreen\":false,\"is_wsar_remote\":false,\"is_ar_app\":false,\"localprojectid\":\"\","
              "\"os_family\":0,\"os\":\"\",\"platform\":\"iPhonePlayer\",\"platformid\":8,\"appid\":\"\",\"screen_orientation\":0,"
              "\"scripting_backend\":\"\",\"sessionid\":0,\"sdk_ver\":\"2018.4.27f1\",\"sdk_ver_full\":\"\",\"vr_device_name\":\"\","
              "\"vr_device_model\":\"\",\"counter\":1,\"log_messages\":[],\"user_metadata\":[]}");
}

TEST(CrashReportDocumentTest, OptionalObjectsSitBetweenCounterAndLogMessages)
{
    CrashReport report;
    report.counter = 3;
    report.SetManagedException("System.Exception", "boom", "at A.B ()");
    // The native crash is switched on by its flag, whereas SetManagedException raises the managed
    // flag itself.
    report.nativeCrash = true;
    report.signal.signal_name = "SIGSEGV";
    report.signal.signal_code = "SEGV_MAPERR";
    // Addresses must be written as unsigned 64-bit decimals. This one becomes
    // 18446744073709551615, where a signed type would give -1. The frame address
    // 0x8000000000000001 ends in ...809, a last digit that a double would lose.
    report.signal.signal_address = 0xFFFFFFFFFFFFFFFFull;
    report.signal.signal_pc = 0x123456789ull;
    CrashReportThread thread;
    thread.number = 4;
    thread.name = "main";
    thread.crashed = true;
    CrashReportFrame frame;
    frame.image_name = "app";
    frame.absolute_pc = 0x8000000000000001ull;
    thread.AddFrame(frame);
    report.AddThread(thread);
    CrashReportLogEntry entry;
    entry.message = "line";
    entry.ts = 1700000000123;
    entry.frame = 12;
    entry.type = 3;
    report.log.push_back(entry);
    report.metadata.emplace_back("k", "v");

    const std::string json = Json(report);
    const size_t tail = json.find("\"counter\":3,");
    // This is fatal because substr would throw if the counter key were not found. The keys before
    // it are covered by the previous test.
    ASSERT_NE(tail, std::string::npos) << json;
    EXPECT_EQ(json.substr(tail),
              "\"counter\":3,\"managed_exception\":{\"type\":\"System.Exception\",\"message\":\"boom\",\"stack_trace\":\"at A.B ()\"},"
              "\"native_crash\":{\"signal_name\":\"SIGSEGV\",\"signal_code\":\"SEGV_MAPERR\",\"signal_address\":18446744073709551615,"
              "\"signal_pc\":4886718345,\"threads\":[{\"number\":4,\"name\":\"main\",\"crashed\":true,\"frames\":[{\"image_uuid\":\"\","
              "\"image_name\":\"app\",\"image_base_address\":0,\"pdb_name\":\"\",\"is_user_image\":false,"
              "\"absolute_pc\":9223372036854775809,\"relative_pc\":0,\"managed\":false,\"managed_frame_desc\":\"\"}]}]},"
              "\"log_messages\":[{\"message\":\"line\",\"ts\":1700000000123,\"frame\":12,\"type\":3}],"
              "\"user_metadata\":[{\"key\":\"k\",\"value\":\"v\"}]}");

    // Only the native crash: no exception object.
    report.managed = false;
    // Clearing the flag is enough to leave the object out, even though the exception texts are
    // still in the report. The native crash then follows the counter directly.
    const std::string nativeOnly = Json(report);
    EXPECT_EQ(nativeOnly.find("managed_exception"), std::string::npos);
    EXPECT_NE(nativeOnly.find("\"counter\":3,\"native_crash\":{"), std::string::npos);
}

TEST(CrashReportDocumentTest, ThreadsAndFramesStopAtTheirCaps)
{
    CrashReportThread thread;
    CrashReportFrame frame;
    for (size_t i = 0; i < CrashReportThread::kMaxFrames; ++i)
        EXPECT_TRUE(thread.AddFrame(frame));
    // The add beyond the cap returns false and leaves the list as it was. The plain number in the
    // next check pins the cap, so changing the constant alone fails the test.
    EXPECT_FALSE(thread.AddFrame(frame));
    EXPECT_EQ(thread.frames.size(), 2048u);

    CrashReport report;
    CrashReportThread empty;
    for (size_t i = 0; i < CrashReport::kMaxThreads; ++i)
        EXPECT_TRUE(report.AddThread(empty));
    EXPECT_FALSE(report.AddThread(empty));
    EXPECT_EQ(report.threads.size(), 1024u);
}

TEST(CrashReportDocumentTest, TextsAreCutOnWholeUtf8Characters)
{
    struct Case { std::string text; size_t max; std::string expected; };
    // The limit counts bytes, not characters. In the sixth case "a" plus a four-byte character
    // needs 5 bytes, so a limit of 4 keeps only "a". The fifth text is split into two literals
    // because "b" is a hex digit and would otherwise be read as part of the escape before it.
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {"ab\xC3\xA9", 3, "ab"},                 // the 2-byte character does not fit
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
        {"a\xE2\x82\xAC" "b", 3, "a"},           // a 3-byte character cut after two bytes
        {"a\xF0\x9F\x99\x82", 4, "a"},
        {"a\xF0\x9F\x99\x82z", 5, "a\xF0\x9F\x99\x82"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CutUtf8(c.text.c_str(), c.max).c_str()), c.expected) << c.text << " " << c.max;

    CrashReport report;
    std::string message(1023, 'm');
    message += "\xC3\xA9tail";  // the é would straddle byte 1024
    // The trace is 65534 + 3 = 65537 bytes long. Its last character does not fit whole, so all
    // three of its bytes go and 65534 remain.
    std::string trace(65534, 's');
    trace += "\xE2\x82\xAC";
    report.SetManagedException("T", message.c_str(), trace.c_str());
    EXPECT_TRUE(report.managed);
    EXPECT_EQ(report.message.size(), 1023u);
    EXPECT_EQ(report.stack_trace.size(), 65534u);
}

TEST(CrashReportDocumentTest, GpuVersionLosesTheDriverTextFromPositionTwoOn)
{
    struct Case { const char* version; const char* driver; const char* expected; };
    // The driver text is removed only when it is found at position 2 or later, so "Metal", found
    // at 0, stays. In the second case it is found at 14 and goes together with the space before
    // it. In the last case it sits in the middle, and a single space is left between the remaining
    // parts.
    const Case cases[] = {
        {"Metal", "Metal", "Metal"},
        {"OpenGL ES 3.0 Mesa 23.2.1", "Mesa 23.2.1", "OpenGL ES 3.0"},
        {"A Mesa", "Mesa", "A"},
        {"xMesa", "Mesa", "xMesa"},  // found at position 1
        {"OpenGL ES 3.0", "Mesa", "OpenGL ES 3.0"},
        {"1.2 drv (build 7)", "drv", "1.2 (build 7)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GpuVersionWithoutDriver(c.version, c.driver).c_str(), c.expected) << c.version;
}
}
