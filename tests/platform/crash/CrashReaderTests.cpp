/*
 * Checks how crash::ReportReader::CreateFromData reads the text of a stored crash report. A report
 * is a series of lines with tab-separated fields, from a version line through a signal record and
 * further records to a closing end line. One test decodes a report holding each kind of record
 * used here; the other feeds in broken texts and expects an error message and no leftover threads
 * or images.
 */
#include <gtest/gtest.h>

#include "platform/crash/CrashReporter.h"

namespace
{
const std::string kHead = "zeruz-crash-report\t1\n";
const std::string kSignal = "signal\tSIGBUS\tBUS_ADRERR\t0x00007f0000001000\n";

TEST(CrashReaderTest, AWellFormedReportReadsBackEveryRecord)
{
    // Text fields are escaped so that they can hold the separators: a backslash and t in the file
    // reads back as a tab, a doubled backslash as one. The last number of a thread line is no
    // frame count: it is 1 here and two frames follow.
    std::string text = kHead + kSignal + "image\t0x1000\t0x2000\t0a1b\t/path/with\\ttab\nthread\t3\t1\nframe\t0x1010\nframe\t0x1020\n"
                       "exception\tE\tline\\none\tat \\\\x\nlog\t-5\t9\t2\tmessage\nmeta\tk\tv\\tw\nend\n";
    crash::ReportReader r;
    std::string error;
    ASSERT_TRUE(r.CreateFromData(text, error)) << error;
    EXPECT_EQ(r.signalName, "SIGBUS");
    EXPECT_EQ(r.signalCode, "BUS_ADRERR");
    EXPECT_EQ(r.signalAddress, 0x7f0000001000u);
    ASSERT_EQ(r.images.size(), 1u);
    EXPECT_EQ(r.images[0].name, "/path/with\ttab");
    EXPECT_EQ(r.images[0].uuid, "0a1b");
    ASSERT_EQ(r.threads.size(), 1u);
    EXPECT_EQ(r.threads[0].frames, (std::vector<uint64_t>{0x1010, 0x1020}));
    EXPECT_TRUE(r.hasManagedException);
    EXPECT_EQ(r.exceptionMessage, "line\none");
    EXPECT_EQ(r.exceptionStackTrace, "at \\x");
    ASSERT_EQ(r.logMessages.size(), 1u);
    EXPECT_EQ(r.logMessages[0].timeStamp, -5);
    EXPECT_EQ(r.userMetadata[0].second, "v\tw");
}

TEST(CrashReaderTest, MalformedReportsAreRefused)
{
    // Two cases sit at the edge of 64 bits: an image at 0xffffffffffffffff with size 0x10 would
    // end past the top, and frame address 0x10000000000000000 is 2 to the power of 64, one more
    // than fits.
    const std::string cases[] = {
        "",
        "not a report\n",
        "zeruz-crash-report\t2\n" + kSignal + "end\n",
        kHead + "end\n",                                     // no signal
        kHead + kSignal,                                     // torn: no end
        kHead + kSignal + "end",                             // unterminated line
        kHead + kSignal + "end\nframe\t0x1\n",               // after the end
        kHead + kSignal + "frame\t0x10\nend\n",              // frame without thread
        kHead + kSignal + kSignal + "end\n",                 // two signals
        kHead + kSignal + "image\t0xffffffffffffffff\t0x10\t\tx\nend\n",  // range wraps
        kHead + kSignal + "image\t0x10\t0x10\tXYZ\tx\nend\n",             // identifier not hex
        kHead + kSignal + "thread\t1\t2\nend\n",
        kHead + kSignal + "thread\t1\t1\nframe\t0x10000000000000000\nend\n",
        kHead + kSignal + "log\t1\t2\t3\tbad\\q\nend\n",
        kHead + kSignal + "meta\tonly-key\nend\n",
        kHead + kSignal + "mystery\nend\n",
    };
    for (const std::string& text : cases)
    {
        crash::ReportReader r;
        std::string error;
        EXPECT_FALSE(r.CreateFromData(text, error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(r.threads.empty() && r.images.empty());
    }
}
}
