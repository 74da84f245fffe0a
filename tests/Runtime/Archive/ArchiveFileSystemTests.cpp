// The archive file system as the engine sees it: paths below the data
// folder, node queries, listing, seeking, mounting and the handler chain.
#include <sys/stat.h>

#include <cstring>

#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "tests/Runtime/Archive/ArchiveTestSupport.h"

using namespace archive_test;

namespace
{
// Builds small archives on disk, mounts them and compares what the file system answers with the
// nodes that went in. Node makes the input with content that depends on path length and size, and
// EntryIn attaches a path to one ArchiveFileSystem so that a test can call it directly. The last
// test instead goes through the shared FileSystem, whose current directory and front handler it
// changes, and opens files with FileAccessor. An archive has to be mounted before its entries can
// be opened or queried.
ArchiveWriterNode Node(const std::string& path, size_t size, uint32_t flags = 0)
{
    ArchiveWriterNode n;
    n.path = path;
    n.data = MakeContent(size, static_cast<uint32_t>(path.size() * 31 + size));
    n.flags = flags;
    return n;
}

FileEntryData EntryIn(ArchiveFileSystem& fs, const std::string& path)
{
    FileEntryData entry;
    std::strcpy(entry.m_Path, path.c_str());
    fs.AttachEntry(entry);
    return entry;
}

// Keeps the order of the list, so comparing the result also checks how Enumerate sorts.
std::vector<std::string> Names(const FileEntryInfoList& list)
{
    std::vector<std::string> names;
    for (const FileEntryInfo& info : list)
        names.push_back(info.path);
    return names;
}

TEST_F(ArchiveTest, NodeFilesSeekAndReadAtTheirEdges)
{
    ArchiveWriterOptions o;
    // Blocks of 300 bytes put edges at 300, 600 and 900 inside the 1000-byte node, so the reads
    // below cannot be served from a single block.
    o.blockSize = 300;
    const std::string path = WriteArchiveHere("edges", {Node("n", 1000)}, o);
    ArchiveFileSystem fs(kMemFile, m_Dir.Path().c_str());
    ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));
    FileEntryData entry = EntryIn(fs, "n");
    ASSERT_TRUE(fs.Open(entry, kFileOpenRead, 0));
    FileEntryData writer = EntryIn(fs, "n");
    EXPECT_FALSE(fs.Open(writer, kFileOpenReadWrite, 0)) << "archives are read only";

    // From is the position set beforehand, and position is what must hold afterwards. An offset
    // from the end counts backwards: 1000 - 10 = 990. The end itself is out of reach for a seek,
    // so offsets 1000 from the start, 900 from position 100 and 0 from the end all fail. A refused
    // seek leaves the position at 100.
    struct SeekCase { int64_t from; int64_t offset; int origin; bool ok; int64_t position; };
    const SeekCase seeks[] = {
        {100, 50, kFileSeekCurrent, true, 150},
        {100, 10, kFileSeekEnd, true, 990},
        {100, 1000, kFileSeekBegin, false, 100},
        {100, 900, kFileSeekCurrent, false, 100},
        {100, 0, kFileSeekEnd, false, 100},
        {100, -1, kFileSeekBegin, false, 100},
        {100, 5, 7, false, 100},
    };
    for (const SeekCase& c : seeks)
    {
        // Puts each case at its own start, whatever position the previous one left.
        ASSERT_TRUE(fs.Seek(entry, c.from, kFileSeekBegin));
        EXPECT_EQ(fs.Seek(entry, c.offset, c.origin), c.ok) << c.offset << " from " << c.origin;
        EXPECT_EQ(fs.Position(entry), c.position);
    }

    uint8_t buffer[64];
    // Preset to a nonzero value so that the check for 0 proves that ReadAt wrote it.
    uint64_t actual = 7;
    // Reading exactly at the end succeeds with no bytes, while one byte further is an error.
    EXPECT_TRUE(fs.ReadAt(entry, 1000, 10, buffer, actual));
    EXPECT_EQ(actual, 0u);
    EXPECT_FALSE(fs.ReadAt(entry, 1001, 10, buffer, actual));
    // A read across two block edges stops at the node's end.
    EXPECT_TRUE(fs.ReadAt(entry, 590, 64, buffer, actual));
    EXPECT_EQ(actual, 64u);
    EXPECT_TRUE(fs.ReadAt(entry, 980, 64, buffer, actual));
    EXPECT_EQ(actual, 20u);
    // ReadAt moves the position past the bytes it delivered: 980 + 20 = 1000, a place that Seek
    // refuses.
    EXPECT_EQ(fs.Position(entry), 1000);
    EXPECT_TRUE(fs.Close(entry));
    EXPECT_FALSE(fs.Close(entry));
}

TEST_F(ArchiveTest, QueriesListingAndNeighboursOfAFolderNode)
{
    ArchiveWriterOptions o;
    // "dir-x" and "dir1" share the prefix "dir" and sort on either side of "dir/", because '-' <
    // '/' < '1'. A listing that compares bare prefixes would take them for children of the folder.
    const std::vector<ArchiveWriterNode> nodes = {
        Node("dir", 0, kNodeIsFolder), Node("dir-x", 5), Node("dir/a", 5), Node("dir/sub", 0, kNodeIsFolder),
        Node("dir/sub/b.tmp", 5), Node("dir/.hidden", 5), Node("dir1", 5), Node("top", 5)};
    const std::string path = WriteArchiveHere("listing", nodes, o);
    ArchiveFileSystem fs(kMemFile, m_Dir.Path().c_str());
    ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));

    // The absolute path below the mount folder and the relative one have to reach the same node.
    FileEntryData dir = EntryIn(fs, m_Dir.Path() + "/dir");
    EXPECT_TRUE(fs.Exists(dir));
    EXPECT_TRUE(fs.IsDirectory(dir));
    FileEntryData file = EntryIn(fs, "dir/a");
    FileEntryData none = EntryIn(fs, "dir/none");
    EXPECT_FALSE(fs.IsDirectory(file));
    EXPECT_FALSE(fs.Exists(none));
    core::string parent;
    EXPECT_TRUE(fs.GetParentDirectory("dir/sub", parent));
    EXPECT_STREQ(parent.c_str(), "dir");
    // The parent must itself be a node of the archive, and "nowhere" is not.
    EXPECT_FALSE(fs.GetParentDirectory("nowhere/x", parent));
    // Only the folder decides here: no node is called "anything", yet the path is handled.
    EXPECT_TRUE(fs.HandlesPath((m_Dir.Path() + "/anything").c_str()));
    EXPECT_FALSE(fs.HandlesPath("/elsewhere/dir"));

    struct Case { std::string folder; bool recursive; uint32_t flags; std::vector<std::string> names; };
    const std::string abs = m_Dir.Path() + "/";
    // Results keep the form of the request, so an absolute folder gives absolute names, and its
    // trailing slash is not doubled. Skipping visible files drops "dir/.hidden" as well. An empty
    // folder name lists the top level of the archive.
    const Case cases[] = {
        {"dir", false, 0, {"dir/.hidden", "dir/a", "dir/sub"}},
        {"dir", true, 0, {"dir/.hidden", "dir/a", "dir/sub", "dir/sub/b.tmp"}},
        {"dir", true, kEnumerateSkipVisibleDirectories, {"dir/.hidden", "dir/a", "dir/sub/b.tmp"}},
        {"dir", true, kEnumerateSkipVisibleFiles, {"dir/sub"}},
        {"dir", true, kEnumerateSkipDotCvsAndBackup | kEnumerateSkipTmpFiles, {"dir/a", "dir/sub"}},
        {abs + "dir/", false, 0, {abs + "dir/.hidden", abs + "dir/a", abs + "dir/sub"}},
        {"", false, 0, {"dir", "dir-x", "dir1", "top"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        FileEntryData entry = EntryIn(fs, c.folder);
        FileEntryInfoList list;
        uint64_t total = 0;
        ASSERT_TRUE(fs.Enumerate(entry, list, c.recursive, total, c.flags));
        EXPECT_EQ(Names(list), c.names);
    }
    FileEntryInfoList list;
    uint64_t total = 0;
    FileEntryData missing = EntryIn(fs, "nope");
    EXPECT_FALSE(fs.Enumerate(missing, list, true, total, 0));
}

TEST_F(ArchiveTest, MountingTwiceIsRefusedAndStoredNodesHaveAPhysicalLocation)
{
    ArchiveWriterOptions o;
    o.blockCompression = kCompressionNone;
    o.blockSize = 1000;
    // The first node is longer than a block, so its bytes cross a block edge and must still lie in
    // one unbroken run for a single offset and size to describe them.
    const std::vector<ArchiveWriterNode> nodes = {Node("first", 1500), Node("second", 700)};
    const std::string path = WriteArchiveHere("stored", nodes, o);
    ArchiveFileSystem fs(kMemFile, m_Dir.Path().c_str());
    ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));
    ArchiveStorageReader* before = fs.GetReader(path.c_str());
    EXPECT_FALSE(fs.MountArchive(path.c_str(), nullptr));
    // The refused mount must not have replaced or reopened the reader of the first one.
    EXPECT_EQ(fs.GetReader(path.c_str()), before);
    EXPECT_FALSE(fs.MountArchive(m_Dir.File("missing").c_str(), nullptr));
    EXPECT_TRUE(Logged("Unable to open archive file: "));

    const std::vector<uint8_t> file = ReadBytes(path);
    for (const ArchiveWriterNode& n : nodes)
    {
        FileEntryData entry = EntryIn(fs, n.path);
        core::string where;
        uint64_t offset = 0, size = 0;
        ASSERT_TRUE(fs.GetPhysicalLocation(entry, where, offset, size)) << n.path;
        EXPECT_STREQ(where.c_str(), path.c_str());
        ASSERT_EQ(size, n.data.size());
        // Checked with ASSERT because the comparison below would otherwise read past the loaded
        // file.
        ASSERT_LE(offset + size, file.size());
        EXPECT_EQ(0, std::memcmp(file.data() + offset, n.data.data(), size)) << n.path;
    }

    // Compressed nodes have no place in the file that holds their bytes.
    o.blockCompression = kCompressionLz4;
    const std::string packed = WriteArchiveHere("packed", {Node("packed", 5000)}, o);
    // The second archive joins the first in the same file system, with its nodes below "prefix/".
    ASSERT_TRUE(fs.MountArchive(packed.c_str(), "prefix/"));
    FileEntryData entry = EntryIn(fs, "prefix/packed");
    EXPECT_TRUE(fs.Exists(entry));
    core::string where;
    uint64_t offset = 0, size = 0;
    EXPECT_FALSE(fs.GetPhysicalLocation(entry, where, offset, size));
}

TEST_F(ArchiveTest, PlayerDataArchiveIsServedBeforeTheDiskThroughTheChain)
{
    const std::string data = m_Dir.Path() + "/Data";
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    // The disk copy has 10 bytes and the archived one 4000, so the size alone tells which source
    // answered.
    WriteBytes(data + "/globalgamemanagers", std::vector<uint8_t>(10, 'd'));
    WriteBytes(data + "/ondisk", std::vector<uint8_t>(3, 'x'));
    const std::string archivePath = data + "/playerdata.archive";
    ArchiveWriterOptions o;
    ASSERT_EQ(WriteArchiveFile({Node("globalgamemanagers", 4000), Node("level0", 100)}, o, archivePath), "");

    FileSystem* fs = GetFileSystem();
    // Makes the bare name "globalgamemanagers" resolve to the data folder, as the relative lookups
    // below need.
    fs->SetCurrentDirectory(data.c_str());
    EXPECT_EQ(fs->GetFront(), static_cast<FileSystemHandler*>(&fs->GetLocal()));
    EXPECT_FALSE(fs->InstallPlayerDataArchive(data.c_str(), (data + "/missing").c_str()));
    EXPECT_EQ(fs->GetFront(), static_cast<FileSystemHandler*>(&fs->GetLocal())) << "a missing archive changes nothing";

    ASSERT_TRUE(fs->InstallPlayerDataArchive(data.c_str(), archivePath.c_str()));
    FileSystemHandler* chain = fs->GetFront();
    EXPECT_STREQ(chain->GetName(), "Chain");
    // The archive wins over the file on disk, relative or absolute.
    for (const std::string& name : {std::string("globalgamemanagers"), data + "/globalgamemanagers"})
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(name.c_str(), kFileOpenRead)) << name;
        EXPECT_EQ(file.GetSize(), 4000u);
        EXPECT_STREQ(file.GetEntry().m_AccessHandler == nullptr ? "" : static_cast<FileSystemHandler*>(file.GetEntry().m_Handler)->GetName(), "Archive");
        EXPECT_TRUE(file.Close());
    }
    // Anything else still comes from disk.
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open((data + "/ondisk").c_str(), kFileOpenRead));
        EXPECT_EQ(file.GetSize(), 3u);
        EXPECT_TRUE(file.Close());
    }
    FileEntryData level((data + "/level0").c_str());
    EXPECT_TRUE(level.Exists());
    // An entry that is only queried stays with the chain, whereas the opened file above reports
    // the archive handler.
    EXPECT_EQ(level.m_Handler, chain);
    EXPECT_EQ(level.m_Handler->Size(level), 100u);

    // A second install keeps the chain and the mount is refused.
    EXPECT_FALSE(fs->InstallPlayerDataArchive(data.c_str(), archivePath.c_str()));
    EXPECT_EQ(fs->GetFront(), chain);
}
}
