/*
 * Runs whole objects through the transfer kinds in memory. VirtualRedirectTransfer picks the
 * class's transfer by the type of its argument, so writing, reading and tree generation share one
 * path. The bytes carry no record of the flags, so reading must use the ones they were written
 * with.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"

void WriteObjectToVector(Object& object, std::vector<uint8_t>& bytes, uint32_t flags)
{
    // Swapping with an empty vector releases the old storage as well as the contents.
    std::vector<uint8_t>().swap(bytes);
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cache);
    object.VirtualRedirectTransfer(writer);
    const size_t end = writer.GetCachedWriter().GetPosition();
    // CompleteWriting runs first, and only then is the vector's size compared with the position
    // reached by the transfer.
    if (!writer.GetCachedWriter().CompleteWriting() || end != bytes.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromVector(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(flags, object.GetMemoryLabel());
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    // Only reading beyond the end is reported; unread bytes at the end are not.
    if (reader.GetCachedReader().End() > bytes.size())
        ErrorString("Error while reading serialized data.");
}

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    const RuntimeTypeRecord* type = object.GetType();
    TypeTreeGenerator generator(tree, options, &object, type->size > 0 ? static_cast<size_t>(type->size) : 0);
    object.VirtualRedirectTransfer(generator);
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetType() != destination.GetType())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    // Two objects of one class may still have different fields here, and one's bytes would be
    // misread by the other. Comparing the trees first leaves the destination untouched on a
    // mismatch.
    if (source.HasInstanceDependentLayout())
    {
        TypeTree a, b;
        GenerateTypeTree(source, a, kIsCloningObject);
        GenerateTypeTree(destination, b, kIsCloningObject);
        if (!TypeTree::Equals(a.Root(), b.Root()))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    std::vector<uint8_t> bytes;
    WriteObjectToVector(source, bytes, kIsCloningObject);
    ReadObjectFromVector(destination, bytes, kIsCloningObject);
    destination.CheckConsistency();
    destination.AwakeFromLoad(0);
}

void CollectPPtrs(Object& object, std::set<int32_t>& ids)
{
    IDCollectorFunctor collector(ids);
    // Starting from the object's own ID puts that ID in the set too. IDs already in the set on
    // entry are not walked again.
    collector.GenerateInstanceID(object.GetInstanceID(), kCollectReferencesFlag);
}
