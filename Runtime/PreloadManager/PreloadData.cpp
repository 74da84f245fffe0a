/*
 * Serializes the list of assets and dependency names on top of the named-object data, and
 * registers the class with its type ID, base and factory.
 */
#include "Runtime/PreloadManager/PreloadData.h"

#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord PreloadData::s_TypeRecord;

PreloadData::PreloadData(MemLabelId label) : NamedObject(label) {}

PreloadData::~PreloadData() = default;

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The call order is the field order of the stored data; moving or inserting a call changes
    // that layout.
    transfer.Transfer(m_Assets, "m_Assets");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_ExplicitDataLayout, "m_ExplicitDataLayout");
}
ZERUZ_IMPLEMENT_TRANSFER(PreloadData)

void RegisterPreloadDataClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&PreloadData::s_TypeRecord, {"PreloadData", "", 150, TypeOf<NamedObject>(), false, false},
                        &ProduceObjectOfClass<PreloadData>, sizeof(PreloadData), "Core");
}
