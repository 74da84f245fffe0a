// Fuzz target over the serialized-file opener and the by-name reader: the
// input is a whole serialized file held in memory; every object of a known
// class is read by name against its stored tree.  References all resolve to
// nothing, so no read can reach another live object.
//
// An input that starts with "FAIL" and one byte n is a file whose reads
// fail: the rest of the input is the file, and its n-th read (low 7 bits;
// with the top bit set, that read and every later one) delivers nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/FailingCacheReader.h"

namespace
{
bool Quiet(const LogEntry&) { return false; }
bool QuietConsole(int, const char*, va_list) { return true; }
void NoFileID(int32_t, int32_t& fileID, int64_t& pathID) { fileID = 0, pathID = 0; }
int32_t NoInstanceID(int32_t, int64_t) { return 0; }
const PersistentReferenceHooks s_Hooks{&NoFileID, &NoInstanceID};

void Setup()
{
    SetLogEntryCallback(Quiet);
    SetConsolePrintCallback(QuietConsole);
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    RegisterRuntimeInitializeOnLoadManagerClass();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    RegisterStoredValueConversions();
    SetPersistentReferenceHooks(&s_Hooks);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (Setup(), true);
    (void)ready;
    int failAt = 0;
    bool failAfter = false;
    if (size >= 5 && std::memcmp(data, "FAIL", 4) == 0)
    {
        failAt = data[4] & 0x7F;
        failAfter = (data[4] & 0x80) != 0;
        data += 5;
        size -= 5;
    }
    const std::vector<uint8_t> bytes(data, data + size);
    MemoryCacheReader memory(bytes);
    FailingCacheReader cache(memory, failAt, failAfter);
    SerializedFile* file = new SerializedFile();
    if (file->InitializeRead(cache, core::string("fuzz.assets"), 0) == kSerializedFileOK)
    {
        size_t done = 0;
        for (const FileObjectEntry& entry : file->GetObjects())
        {
            if (++done > 16)
                break;
            const FileTypeEntry& type = file->GetTypes()[entry.typeIndex];
            if (type.type == nullptr || type.type->factory == nullptr || type.tree == nullptr)
                continue;
            Object* object = Object::Produce(type.type, type.type, 0, kMemBaseObject, kCreateObjectDefault);
            if (object == nullptr)
                continue;
            uint32_t flags = kReadWriteFromSerializedFile;
            if (file->ShouldSwapEndian())
                flags |= kSwapEndianess;
            SafeBinaryReader reader(flags, kMemBaseObject);
            reader.Init(type.tree->Root(), cache, entry.byteStart, entry.byteSize);
            object->VirtualRedirectTransfer(reader);
            // And the declaration-order path over the same bytes.
            file->ReadObject(entry.pathID, *object, kReadWriteFromSerializedFile);
            DestroySingleObject(object);
        }
    }
    file->Release();
    return 0;
}
