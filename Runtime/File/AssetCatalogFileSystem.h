// The application's asset catalog: every path that begins with the handler's
// prefix ("res:") names a data asset, read only.  On this platform the
// catalog is a folder of the bundle, one file per data asset, named by the
// asset's name below it.
#pragma once
#include "Runtime/File/FileSystemHandler.h"

// The catalog folder inside the application bundle.
inline constexpr const char* kAssetCatalogFolderName = "AssetCatalog";

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    // catalogFolder: where the data assets are; empty: the bundle's
    // kAssetCatalogFolderName folder as the shell names it at each lookup.
    explicit AssetCatalogFileSystemHandler(const char* prefix, const char* catalogFolder = "");

    bool Open(FileEntryData& entry, int mode, int flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& actual) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& actual) override;
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int origin) override;
    int64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return HandlesPath(path); }
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "AssetCatalog"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool Lock(FileEntryData&, FileLockOperation) override { return true; }
    bool ExistsForMode(FileEntryData&, int) override { return false; }
    bool GetPhysicalLocation(FileEntryData&, core::string&, uint64_t&, uint64_t&) override { return false; }
    bool Enumerate(FileEntryData&, FileEntryInfoList&, bool, uint64_t&, uint32_t) override { return false; }
    bool Exists(FileEntryData& entry) override;

    // The asset a path names: the path after the characters it shares with
    // the prefix, without the "/" that follow.
    static core::string AssetNameFromPath(const char* path, const char* prefix);

private:
    // The data asset's file; empty when there is no such asset with data.
    core::string LoadDataAsset(const core::string& name);

    core::string m_Prefix;
    core::string m_CatalogFolder;
};
