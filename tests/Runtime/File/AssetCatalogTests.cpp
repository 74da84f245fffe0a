// The "res:" handler over the bundle's catalog folder.
#include <sys/stat.h>

#include <cstring>

#include "Runtime/File/AssetCatalogFileSystem.h"
#include "tests/Runtime/File/FileTestSupport.h"

using file_test::FileTest;

namespace
{
// Builds a small catalog on disk and mounts a handler for it. The file "outside" lies next to the
// catalog folder, so a path that climbs out with ".." would reach a real file if it were let
// through.
class AssetCatalogTest : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        catalog = m_Dir.Path() + "/AssetCatalog";
        ASSERT_EQ(mkdir(catalog.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((catalog + "/Data").c_str(), 0755), 0);
        // Byte i is 'A' + i % 26, so content depends on the offset: reads from 0 start with
        // "ABCD", and the byte at 90 is 'M' because 90 % 26 is 12.
        content.assign(120, '\0');
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>('A' + i % 26);
        m_Dir.Write("AssetCatalog/Data/globalgamemanagers", content);
        m_Dir.Write("AssetCatalog/Data/empty", "");
        m_Dir.Write("outside", "secret");
        handler = new AssetCatalogFileSystemHandler("res:", catalog.c_str());
        ASSERT_TRUE(GetFileSystem()->Mount(handler));
    }

    void TearDown() override
    {
        // The handler is unmounted before it is deleted, so the file system is not left holding a
        // dead pointer.
        GetFileSystem()->Unmount(handler);
        delete handler;
        FileTest::TearDown();
    }

    std::string catalog;
    std::string content;
    AssetCatalogFileSystemHandler* handler = nullptr;
};

TEST_F(AssetCatalogTest, PrefixedPathsNameTheSameAssetAndOthersGoElsewhere)
{
    // No slash, one slash or two after the prefix all lead to the same asset.
    for (const char* path : {"res:Data/globalgamemanagers", "res:/Data/globalgamemanagers", "res://Data/globalgamemanagers"})
    {
        FileEntryData entry(path);
        EXPECT_EQ(entry.m_Handler, handler) << path;
        EXPECT_TRUE(entry.Exists()) << path;
        EXPECT_EQ(entry.GetSize(), 120u) << "size without opening: " << path;
        FileAccessor file;
        ASSERT_TRUE(file.Open(entry, kFileOpenRead)) << path;
        char head[4];
        uint64_t n = 0;
        ASSERT_TRUE(file.Read(4, head, n));
        EXPECT_EQ(std::string(head, n), "ABCD");
        EXPECT_TRUE(file.Close());
    }
    EXPECT_STREQ(AssetCatalogFileSystemHandler::AssetNameFromPath("res:/Data/level0", "res:").c_str(), "Data/level0");
    // Without the prefix the same relative name must go to another handler.
    FileEntryData local("Data/level0");
    EXPECT_NE(local.m_Handler, handler);
    EXPECT_FALSE(handler->HandlesPath("Data/level0"));
    EXPECT_STREQ(handler->ToAbsolutePath("Data/x").c_str(), "res:/Data/x");
    EXPECT_STREQ(handler->GetName(), "AssetCatalog");

    // No asset, an asset without data, and names that leave the catalog.
    for (const char* path : {"res:Data/missing", "res:Data/empty", "res:../outside", "res:Data/../../outside"})
    {
        FileEntryData entry(path);
        EXPECT_FALSE(entry.Exists()) << path;
        EXPECT_EQ(entry.GetSize(), 0u) << path;
        FileAccessor file;
        EXPECT_FALSE(file.Open(entry, kFileOpenRead)) << path;
    }
}

TEST_F(AssetCatalogTest, ReadsAndSeeksStopAtTheAssetEnd)
{
    FileEntryData entry("res:Data/globalgamemanagers");
    FileAccessor writer;
    EXPECT_FALSE(writer.Open(entry, kFileOpenWrite)) << "read only, even for an existing asset";
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFileOpenRead));
    std::vector<char> buffer(100);
    uint64_t n = 0;
    // Asks for bytes 90 to 189 of a 120-byte asset: the read succeeds, is cut to 30 bytes and
    // leaves the position at the end.
    ASSERT_TRUE(file.ReadAt(90, 100, buffer.data(), n));
    EXPECT_EQ(n, 30u);
    EXPECT_EQ(std::string(buffer.data(), n), content.substr(90));
    EXPECT_EQ(file.GetPosition(), 120);
    // Reading at the end is a success with a count of 0, not a failure.
    ASSERT_TRUE(file.Read(10, buffer.data(), n));
    EXPECT_EQ(n, 0u);

    struct Case { int64_t offset; int origin; bool ok; int64_t position; };
    // The rows share one open file, so each starts from the position the previous one left. 120 is
    // allowed and 121 refused, which keeps the position. An offset from the end counts backwards,
    // so 20 gives 100; -200 from there would be negative and is refused. An origin of 42, none of
    // the three constants, is accepted and gives position 0.
    const Case cases[] = {{120, kFileSeekBegin, true, 120}, {121, kFileSeekBegin, false, 120}, {0, kFileSeekEnd, true, 120},
        {20, kFileSeekEnd, true, 100}, {-200, kFileSeekCurrent, false, 100}, {5, 42, true, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok) << c.offset << "/" << c.origin;
        EXPECT_EQ(file.GetPosition(), c.position);
    }
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(handler->Close(file.GetEntry())) << "nothing open any more";
    FileEntryInfoList list;
    // Listing a folder is refused by this handler, even though the folder exists on disk.
    EXPECT_FALSE(GetFileSystem()->Enumerate("res:Data", list, true, 0));
}
}
