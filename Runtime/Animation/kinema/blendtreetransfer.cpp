// The stored form of blend trees in every transfer kind.  Kept apart from
// the evaluation: the clip records' vector types are not the value arrays'.
#include <new>
#include <vector>

#include "Runtime/Animation/kinema/blendtree.h"
#include "Runtime/Animation/kinema/clipmuscletransfer.h"

namespace kinema
{
namespace
{
// Builds a value-initialised T in memory from the transfer allocator. The alignment is raised to
// at least 8, so a T of alignment 4 still starts on an 8-byte boundary.
template<class T>
T* CreateBlendTreeStoredRecord()
{
    RuntimeBaseAllocator& alloc = GetTransferAllocator();
    return new (alloc.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T))) T();
}

// An "OffsetPtr" node with the record as its one child "data".  Readers
// create a missing target; writers of a null pointer store a default record.
template<class T>
struct BlendTreeRecordSlot
{
    // Borrowed address: copying or dropping a slot neither clones nor frees the record.
    T* record = nullptr;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // A reader fills the record in place, so it must exist before "data" is transferred. A
        // record that is already there is read into, not replaced.
        if constexpr (TransferFunction::IsReading())
        {
            if (record == nullptr)
                record = CreateBlendTreeStoredRecord<T>();
        }
        // Stands in for a null record, so a writer puts out the same fields whether or not the
        // pointer is set.
        T scratch;
        transfer.Transfer(record != nullptr ? *record : scratch, "data");
    }
};

// Passes the pointer's raw address through a slot and, on reading, stores back whatever address
// the slot ends up with. Because of the default record, a pointer that was null when written does
// not come back null.
template<class TransferFunction, class T>
void TransferBlendTreePointer(TransferFunction& transfer, OffsetPtr<T>& ptr, const char* name)
{
    BlendTreeRecordSlot<T> slot{ptr.Get()};
    transfer.Transfer(slot, name);
    if constexpr (TransferFunction::IsReading())
        ptr = slot.record;
}

// A counted array of records stored as a "vector" of its elements; the
// readers guard the stored count by the bytes left before sizing it.
template<class TransferFunction, class Element, class Field>
void TransferBlendTreeArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<Field>& items, const char* name)
{
    // Field is what the array holds, Element is what the stream sees. They are the same type for
    // records stored by value; for records behind pointers the Element is a slot around the
    // address.
    std::vector<Element> elements;
    if constexpr (!TransferFunction::IsReading())
    {
        // A null array is written as an empty vector, whatever the count says.
        if (!items.IsNull())
            for (uint32_t i = 0; i < count; ++i)
            {
                if constexpr (std::is_same_v<Element, Field>)
                    elements.push_back(items[i]);
                else
                    elements.push_back(Element{items[i].Get()});
            }
    }
    transfer.Transfer(elements, name);
    if constexpr (TransferFunction::IsReading())
    {
        // The count now comes from the elements that were read, so the loop below stays inside
        // both arrays.
        AllocateBlobArray(count, items, static_cast<uint32_t>(elements.size()), GetTransferAllocator());
        for (uint32_t i = 0; i < count; ++i)
        {
            // Only the address moves for records behind pointers; the record stays where the
            // reader created it.
            if constexpr (std::is_same_v<Element, Field>)
                items[i] = elements[i];
            else
                items[i] = elements[i].record;
        }
    }
}
}  // namespace

template<class TransferFunction>
void Blend1dDataConstant::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_ChildThresholdCount, m_ChildThresholdArray, "m_ChildThresholdArray");
}

template<class TransferFunction>
void MotionNeighborList::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_NeighborCount, m_NeighborArray, "m_NeighborArray");
}

template<class TransferFunction>
void Blend2dDataConstant::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_ChildPositionCount, m_ChildPositionArray, "m_ChildPositionArray");
    TransferBlobArray(transfer, m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
    TransferBlobArray(transfer, m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray");
    TransferBlobArray(transfer, m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
    // Each neighbor list owns a counted array of its own, so the lists go one by one through their
    // Transfer instead of as a flat array.
    TransferBlendTreeArray<TransferFunction, MotionNeighborList>(transfer, m_ChildNeighborListCount, m_ChildNeighborListArray,
                                                                 "m_ChildNeighborListArray");
}

template<class TransferFunction>
void BlendDirectDataConstant::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_ChildBlendEventIDCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
    transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
    // The one-byte flag can leave the position off a boundary; aligning here keeps the next
    // record's fields in step for readers and writers alike.
    transfer.Align();
}

template<class TransferFunction>
void BlendTreeNodeConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    TransferBlobArray(transfer, m_ChildCount, m_ChildIndices, "m_ChildIndices");
    // All three data records are transferred whatever m_BlendType says. A leaf whose three
    // pointers are null therefore still stores three default records.
    TransferBlendTreePointer(transfer, m_Blend1dData, "m_Blend1dData");
    TransferBlendTreePointer(transfer, m_Blend2dData, "m_Blend2dData");
    TransferBlendTreePointer(transfer, m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
}

template<class TransferFunction>
void BlendTreeConstant::Transfer(TransferFunction& transfer)
{
    // The tree's fields are numbers, flags and nested records with no object references, so a
    // remapping pass has nothing to visit.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        TransferBlendTreeArray<TransferFunction, BlendTreeRecordSlot<BlendTreeNodeConstant>>(transfer, m_NodeCount, m_NodeArray,
                                                                                            "m_NodeArray");
        if constexpr (TransferFunction::IsReading())
        {
            // The check has to wait until the whole tree is in place, because it compares the
            // nodes with the tree's own counts.
            const char* fault = FindBlendTreeConstantFault(*this);
            if constexpr (transferdetail::kIsStreamedRead<TransferFunction>)
            {
                // Data that ran out can still leave a tree that looks consistent, so the reader's
                // position is checked too. A fault found in the tree itself keeps its more
                // specific message.
                if (fault == nullptr && transfer.GetCachedReader().IsOutOfBounds())
                    fault = "the stored tree ends early";
            }
            if (fault != nullptr)
            {
                ErrorStringMsg("Blend tree constant refused: %s", fault);
                // The empty tree comes from the same allocator as the refused one, and leaves no
                // partly read nodes for an evaluation to walk.
                ResetBlendTreeConstant(*this, GetTransferAllocator());
            }
        }
    }
}

// The template bodies live in this source file, so code that sees only the header's declarations
// links against the instantiations made here.
ZERUZ_INSTANTIATE_TRANSFER(BlendTreeConstant)
ZERUZ_INSTANTIATE_TRANSFER(BlendTreeNodeConstant)
ZERUZ_INSTANTIATE_TRANSFER(Blend1dDataConstant)
ZERUZ_INSTANTIATE_TRANSFER(Blend2dDataConstant)
ZERUZ_INSTANTIATE_TRANSFER(BlendDirectDataConstant)
ZERUZ_INSTANTIATE_TRANSFER(MotionNeighborList)
}  // namespace kinema
