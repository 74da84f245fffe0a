// The GI data files: names, the eight readers over real files, their reports
// and the refusal of damaged or hostile files; the stream's page cache.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "tests/Runtime/GI/Enlighten/GITestSupport.h"
#include "tests/support/TempDir.h"

using namespace gitest;

namespace
{
// Writes one generated radiosity system into a temporary folder and reads it back through the GI
// file readers, checking the loaded data, the null results and the log lines. The fixture keeps
// both the system and its built form, so a test can serialise a good file again, damage chosen
// bytes and put it in place of the original by extension. Reader results are raw pointers that a
// test frees through a RadiosityData or ProbeSetData holder. The Geo error report is global, so it
// is installed before the build and cleared after the test.
class GIDataFiles : public testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on the system's
    // files being on disk.
    void SetUp() override
    {
        Geo::SetErrorReport(&ReportGIKitError);
        m_System = FixtureSystem(1);
        m_Built = gibuilder::BuildSystem(m_System);
        ASSERT_TRUE(gibuilder::WriteSystemFiles(m_Dir.Path(), m_System));
    }
    void TearDown() override { Geo::SetErrorReport(nullptr); }

    // Absolute path of one of the system's files; Relative gives the same file as the log messages
    // name it, below the data folder.
    std::string Path(const char* ext) { return gibuilder::FilePath(m_Dir.Path(), m_System.radiosityHash, ext); }
    std::string Relative(const char* ext) { return std::string(GetGIDataRelativePath(m_System.radiosityHash, ext).c_str()); }
    // The ASSERT inside returns from this helper only: a failed write marks the test as failed,
    // but the calling test goes on.
    void Overwrite(const char* ext, const std::vector<uint8_t>& bytes) { ASSERT_TRUE(gibuilder::WriteFile(Path(ext), bytes)); }
    core::string Folder() { return core::string(m_Dir.Path().c_str()); }

    zeruz_test::TempDir m_Dir;
    gibuilder::System m_System;
    // Kept beside m_System because the byte builders need both, and because it holds the expected
    // values, such as the first colour texel.
    gibuilder::BuiltSystem m_Built;
};

// The general line a reader logs when a file opened but could not be read. It ends in a newline;
// the specific message that may come before it does not.
std::string Failed(const std::string& relative) { return "Failed reading from: '" + relative + "'.\n"; }
}  // namespace

// Bytes 0, 1, ... 15 become two lower-case hex digits each, in order, and the first pair, 00, is
// repeated as the folder.
TEST(GIDataFileNames, HashBytesNameTheFileInTheSubFolderOfTheFirstByte)
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.bytes[i] = uint8_t(i);
    EXPECT_STREQ(GetGIDataRelativePath(h, "iws.neo").c_str(), "00/000102030405060708090a0b0c0d0e0f.iws.neo");
}

TEST_F(GIDataFiles, ASystemsSixFilesAndAProbeSetsTwoReadBack)
{
    RadiosityData data;
    LogRecorder log;
    ASSERT_TRUE(ReadSystemDataFiles(Folder(), m_System.radiosityHash, data));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(Enlighten::GetNumberOfPointsInInputWorkspace(data.inputWorkspace), 2);
    EXPECT_EQ(data.inputWorkspace->m_SystemId, m_System.guid);
    EXPECT_EQ(data.systemCore->m_SystemId, m_System.guid);
    EXPECT_EQ(data.systemCore->GetOutputWidth(), 8);
    EXPECT_EQ(data.systemCore->GetOutputHeight(), 4);
    // Section mask 4: the bit-8 and bit-1 blocks are skipped.
    EXPECT_EQ(data.systemCore->m_Blocks[1].m_DataStart, nullptr);
    // The block for bit 4, the form factors, is the one the mask keeps, so its data is present
    // while its neighbours' pointers are null.
    EXPECT_NE(data.systemCore->m_Blocks[2].m_DataStart, nullptr);
    EXPECT_EQ(data.systemCore->m_Blocks[3].m_DataStart, nullptr);
    EXPECT_EQ(data.rgbxTexture->GetWidth(), 8);
    EXPECT_EQ(data.rgbxTexture->GetTexels()[0], m_Built.colour[0]);
    EXPECT_EQ(data.chartIndexMap->width, 8);
    // Index 4 is the fifth texel of the first row of eight; the value 2 there shows that the body
    // was read from the right offset.
    EXPECT_EQ(data.chartIndexMap->data[4], 2u);
    EXPECT_EQ(data.materialData->m_BlockB.m_Length, 24);
    // Releasing also nulls the pointers, which the next two checks rely on; a holder can therefore
    // be released without leaving dangling members.
    ReleaseRadiosityData(data);
    EXPECT_EQ(data.inputWorkspace, nullptr);
    EXPECT_EQ(data.chartIndexMap, nullptr);

    gibuilder::ProbeSet probes;
    // The hash names the probe set's files while the guid is its identity, so the two are given
    // different values.
    probes.hash = MakeHash(9);
    probes.guid = GuidOf(MakeHash(10));
    // The second probe differs from the first in x alone, so reading 0.2 back at index 1 proves
    // both the order and the stride of the list.
    probes.probes = { { { 0, 0, 0.5f } }, { { 0.2f, 0, 0.5f } } };
    ASSERT_TRUE(gibuilder::WriteProbeSetFiles(m_Dir.Path(), probes, m_System));
    ProbeSetData ps;
    EXPECT_TRUE(ReadProbeSetCoreFile(ps.probeSetCore, Folder(), probes.hash));
    EXPECT_TRUE(ReadProbeSetPositionsFile(ps.positions, Folder(), probes.hash));
    EXPECT_EQ(ps.probeSetCore->GetProbeCount(), 2);
    EXPECT_EQ(ps.probeSetCore->GetSourceSystem(), m_System.guid);
    ASSERT_EQ(ps.positions->positions.size(), 2u);
    EXPECT_FLOAT_EQ(ps.positions->positions[1].v[0], 0.2f);
    ReleaseProbeSetData(ps);
}

TEST_F(GIDataFiles, AMissingColourFileIsReportedAndTheOtherFiveAreStillRead)
{
    // Removed after SetUp wrote the full set, so the other five files are intact and one failure
    // cannot hide another.
    std::filesystem::remove(Path("rgb"));
    RadiosityData data;
    LogRecorder log;
    EXPECT_FALSE(ReadSystemDataFiles(Folder(), m_System.radiosityHash, data));
    const std::string relative = Relative("rgb");
    const std::string expected = "Failed opening GI file at relative path: '" + relative + "'. Absolute path: '" + Path("rgb") + "'.\n";
    EXPECT_TRUE(log.Contains(expected)) << (log.Count() ? log.Messages()[0] : "");
    // Exactly one line: a file that does not open gets the open error and not the "Failed reading"
    // line as well.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(data.rgbxTexture, nullptr);
    EXPECT_NE(data.inputWorkspace, nullptr);
    EXPECT_NE(data.visibilityData, nullptr);
    EXPECT_NE(data.systemCore, nullptr);
    EXPECT_NE(data.chartIndexMap, nullptr);
    EXPECT_NE(data.materialData, nullptr);
    // The release has to cope with a partly filled holder, here with a null colour texture.
    ReleaseRadiosityData(data);
}

TEST_F(GIDataFiles, HeaderAndBodyDamageGiveTheKindsReports)
{
    const std::vector<uint8_t> good = gibuilder::InputWorkspaceBytes(m_System, m_Built);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> messages;
    };
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 0x75;
    std::vector<uint8_t> version16 = good;
    // Byte 4 is the low byte of the version field that follows the four magic bytes. This case
    // logs the general line alone, unlike the other two.
    version16[4] = 16;
    // The last block is empty: cut into the points block instead, leaving
    // the later headers unreadable.
    std::vector<uint8_t> cut(good.begin(), good.end() - 30);
    const std::string failed = Failed(Relative("iws.neo"));
    const Case cases[] = {
        { "bad magic", badMagic, { "ReadInputWorkspace failed : invalid data format", failed } },
        { "version 16", version16, { failed } },
        { "cut", cut, { "ReadInputWorkspace failed : corrupt data", failed } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Overwrite("iws.neo", c.bytes);
        LogRecorder log;
        Enlighten::InputWorkspace* ws = nullptr;
        EXPECT_FALSE(ReadInputWorkspaceFile(ws, Folder(), m_System.radiosityHash));
        EXPECT_EQ(ws, nullptr);
        // Compares the whole list, so the order counts too: the specific cause first, then the
        // line naming the file.
        EXPECT_EQ(log.Messages(), c.messages);
    }
}

TEST_F(GIDataFiles, DamagedSkippedCoreBlocksWithIntactLengthsStillLoad)
{
    std::vector<uint8_t> bytes = gibuilder::SystemCoreBytes(m_System, m_Built);
    // Block layout: header 56 bytes, block 0, then the 8-byte filler block
    // (bit 8), the form factors (bit 4), the filler (bit 1).
    int32_t len0;
    // A block starts with 8 bytes, the second four being its length; 56 + 4 is thus the length of
    // block 0.
    memcpy(&len0, bytes.data() + 56 + 4, 4);
    // Skips the file header, block 0's own 8-byte header and its payload, landing on the header of
    // the bit-8 block.
    const size_t block8 = 56 + 8 + size_t(len0);
    // Writes from 8 bytes into the block, so its header and length stay intact. The reader needs
    // that length to step over the payload to the next block.
    for (int i = 0; i < 8; ++i)
        bytes[block8 + 8 + size_t(i)] = 0xEE;
    // The bit-1 block comes last and its payload is 8 bytes, so the file's last 8 bytes are that
    // payload and nothing else.
    for (size_t i = bytes.size() - 8; i < bytes.size(); ++i)
        bytes[i] = 0xEE;
    Overwrite("rsc.neo", bytes);
    Enlighten::RadSystemCore* core = nullptr;
    LogRecorder log;
    ASSERT_TRUE(ReadSystemCoreFile(core, Folder(), m_System.radiosityHash));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(core->m_Blocks[1].m_Length, 0);
    EXPECT_EQ(core->m_Blocks[3].m_Length, 0);
    // A single reader hands out a bare pointer; putting it in an otherwise empty holder lets the
    // common release function free it.
    RadiosityData holder;
    holder.systemCore = core;
    ReleaseRadiosityData(holder);
}

TEST_F(GIDataFiles, EmptyChartMapsAndProbeListsLoadEmpty)
{
    // One dimension is zero in each case, 0 x 5 and 7 x 0, so the file is just the two 4-byte
    // sizes. The reader still returns a map object, with null data.
    for (const std::vector<int32_t>& size : { std::vector<int32_t> { 0, 5 }, std::vector<int32_t> { 7, 0 } })
    {
        std::vector<uint8_t> bytes(8);
        memcpy(bytes.data(), size.data(), 8);
        Overwrite("ecm", bytes);
        ChartIndexMap* map = nullptr;
        ASSERT_TRUE(ReadChartIndexMapFile(map, Folder(), m_System.radiosityHash));
        EXPECT_EQ(map->data, nullptr);
        RadiosityData holder;
        holder.chartIndexMap = map;
        ReleaseRadiosityData(holder);
    }
    gibuilder::ProbeSet none;
    none.hash = MakeHash(3);
    ASSERT_TRUE(gibuilder::WriteFile(gibuilder::FilePath(m_Dir.Path(), none.hash, "pos"), gibuilder::ProbePositionsBytes(none)));
    ProbeSetData ps;
    ASSERT_TRUE(ReadProbeSetPositionsFile(ps.positions, Folder(), none.hash));
    EXPECT_TRUE(ps.positions->positions.empty());
    ReleaseProbeSetData(ps);
}

// Lengths and counts no valid file holds: refused before anything is
// allocated or read (the sanitizer build would see a read out of bounds).
TEST_F(GIDataFiles, HostileLengthsAndCountsAreRefused)
{
    // Copies by memcpy because the offsets into the byte vector need not be aligned for an
    // int32_t.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { memcpy(b.data() + at, &v, 4); };
    struct Case
    {
        const char* ext;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Three ways to be wrong: negative, so large that adding 16 overflows a signed 32-bit sum, and
    // an ordinary number that is more than the file holds.
    for (int32_t length : { -1, 0x7FFFFFF0, 1000 })
    {
        std::vector<uint8_t> iws = gibuilder::InputWorkspaceBytes(m_System, m_Built);
        put32(iws, 24 + 4, length);
        cases.push_back({ "iws.neo", iws });
        std::vector<uint8_t> vis = gibuilder::VisibilityBytes();
        put32(vis, 0, length);
        cases.push_back({ "vis", vis });
        // The file is the count and nothing after it, so even the harmless-looking 1000 promises
        // probes that are not there.
        std::vector<uint8_t> pos(4);
        put32(pos, 0, length);
        cases.push_back({ "pos", pos });
        std::vector<uint8_t> caw = gibuilder::MaterialDataBytes(m_System, m_Built);
        put32(caw, 24 + 4, length);
        cases.push_back({ "caw", caw });
    }
    std::vector<uint8_t> ecm = gibuilder::ChartIndexMapBytes(m_System, m_Built);
    // 65536 x 65536 is 2^32, which wraps to 0 in 32-bit arithmetic; a size check done in 32 bits
    // would take the map for an empty one.
    put32(ecm, 0, 0x10000);
    put32(ecm, 4, 0x10000);
    cases.push_back({ "ecm", ecm });
    std::vector<uint8_t> negative = ecm;
    // -1 x -1 is 1, so a check on the product alone would pass; each dimension has to be tested by
    // itself.
    put32(negative, 0, -1);
    put32(negative, 4, -1);
    cases.push_back({ "ecm", negative });
    std::vector<uint8_t> rgb = gibuilder::RGBXTextureBytes(m_System, m_Built);
    put32(rgb, 4, 0x7FFFFFFF);  // FORM length
    cases.push_back({ "rgb", rgb });
    std::vector<uint8_t> body = gibuilder::RGBXTextureBytes(m_System, m_Built);
    put32(body, 8 + 4 + 12 + 8, 0x40000);  // BODY width
    cases.push_back({ "rgb", body });
    std::vector<uint8_t> caw = gibuilder::MaterialDataBytes(m_System, m_Built);
    // The lengths stay true to the full file but the last 5 bytes are gone, so the failure shows
    // at the end of the body rather than in a header.
    caw.resize(caw.size() - 5);
    cases.push_back({ "caw", caw });

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ext);
        Overwrite(c.ext, c.bytes);
        LogRecorder log;
        RadiosityData data;
        ProbeSetData ps;
        bool ok = true;
        const std::string ext = c.ext;
        // Overwrite stores every case under the system's radiosity hash, so the position list is
        // read with that hash too, not with a probe set's.
        if (ext == "pos")
            ok = ReadProbeSetPositionsFile(ps.positions, Folder(), m_System.radiosityHash);
        else
            ok = ReadSystemDataFiles(Folder(), m_System.radiosityHash, data);
        EXPECT_FALSE(ok);
        const std::string tagless = ext.substr(0, ext.find('.'));
        EXPECT_TRUE(log.Contains(Failed(Relative(c.ext)))) << tagless;
        ReleaseRadiosityData(data);
        ReleaseProbeSetData(ps);
        // Restores the system's files before the next case. Without this, damage left in one file
        // would make ReadSystemDataFiles fail for a later case whatever its own file did.
        gibuilder::WriteSystemFiles(m_Dir.Path(), m_System);
    }
}

TEST_F(GIDataFiles, ReadsWithinAPageFillTheCacheAndReadsAcrossItGoStraightToTheFile)
{
    std::vector<uint8_t> bytes(9000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    const std::string path = m_Dir.File("stream.bin");
    ASSERT_TRUE(gibuilder::WriteFile(path, bytes));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileOpenRead));
    ZeruzGeoStream stream(&accessor);
    uint8_t out[10];
    // 4090 + 10 = 4100 crosses the page boundary at 4096, so the read bypasses the cache and
    // leaves it empty.
    stream.SetPosition(4090);
    ASSERT_EQ(stream.Read(out, 1, 10), 10u);
    EXPECT_EQ(stream.GetCacheLength(), 0u);
    // True at position 4100 of 9000 bytes: after a read that bypassed the cache, this result does
    // not mean that the file has ended.
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(0, memcmp(out, bytes.data() + 4090, 10));
    stream.SetPosition(4100);
    // Five elements of two bytes, 4100 to 4109, lie within the page from 4096 to 8191, which is
    // loaded whole. Read returns the number of elements, not of bytes.
    ASSERT_EQ(stream.Read(out, 2, 5), 5u);
    EXPECT_EQ(stream.GetCacheStart(), 4096u);
    EXPECT_EQ(stream.GetCacheLength(), 4096u);
    EXPECT_EQ(0, memcmp(out, bytes.data() + 4100, 10));
    // The last page is short; a read past the end fails and stays failed.
    stream.SetPosition(8995);
    // Five bytes remain at 8995 and ten are asked for: the result is 0, not the five that could be
    // had.
    EXPECT_EQ(stream.Read(out, 1, 10), 0u);
    EXPECT_FALSE(stream.IsOk());
    stream.SetPosition(0);
    // Data can still be read after a failure, but the error flag sticks, so IsOk tells whether any
    // earlier read failed.
    EXPECT_EQ(stream.Read(out, 1, 4), 4u);
    EXPECT_FALSE(stream.IsOk());
}

TEST_F(GIDataFiles, AFolderLeadingOutOfTheDataRootGetsTheOpenError)
{
    const std::string data = m_Dir.Path() + "/Data";
    // A different fixture number gives this system its own files, apart from those SetUp wrote
    // beside "Data".
    const gibuilder::System inside = FixtureSystem(4);
    ASSERT_TRUE(gibuilder::WriteSystemFiles(data + "/GI/level", inside));
    SetGIDataRoot(core::string(data.c_str()));
    RadiosityData ok;
    EXPECT_TRUE(ReadSystemDataFiles(core::string((data + "/GI/level").c_str()), inside.radiosityHash, ok));
    ReleaseRadiosityData(ok);
    // The fixture's own files lie beside "Data", reached through "..".
    const core::string outside((data + "/GI/../..").c_str());
    LogRecorder log;
    Enlighten::InputWorkspace* ws = nullptr;
    EXPECT_FALSE(ReadInputWorkspaceFile(ws, outside, m_System.radiosityHash));
    EXPECT_EQ(ws, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    // rfind with position 0 tests for a prefix; the absolute path that follows in the message is
    // left unchecked.
    EXPECT_EQ(log.Messages()[0].rfind("Failed opening GI file at relative path: '" + Relative("iws.neo") + "'.", 0), 0u);
    // The root is global state. With it cleared, the same folder opens below, which shows that the
    // root caused the refusal and not an absent file.
    SetGIDataRoot(core::string());
    EXPECT_TRUE(ReadInputWorkspaceFile(ws, outside, m_System.radiosityHash));
    RadiosityData holder;
    holder.inputWorkspace = ws;
    ReleaseRadiosityData(holder);
}
