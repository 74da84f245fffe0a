#include "Runtime/Scripting/TextAsset.h"

#include <cstring>

#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord TextAsset::s_TypeRecord;

TextAsset::TextAsset(MemLabelId label) : NamedObject(label), m_Script(kMemString) {}

TextAsset::~TextAsset() = default;

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The node flags stored files carry; the string aligns after its bytes.
    transfer.Transfer(m_Script, "m_Script", 0x4000001);
}
ZERUZ_IMPLEMENT_TRANSFER(TextAsset)

ScriptingArrayPtr TextAssetGetBytes(const TextAsset* asset)
{
    if (asset == nullptr)
        return nullptr;
    ScriptingClassPtr byteClass = RequireCorlibClass("System", "Byte");
    if (byteClass == nullptr)
        return nullptr;
    const core::string& text = asset->GetScript();
    ScriptingArrayPtr array = ScriptingArrayNew(byteClass, 1, text.size());
    if (array != nullptr && !text.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, 1), text.data(), text.size());
    return array;
}

void RegisterTextAssetClass()
{
    // The script asset registers its base too: once is enough.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&TextAsset::s_TypeRecord, {"TextAsset", "", 49, TypeOf<NamedObject>(), false, false},
                        &ProduceObjectOfClass<TextAsset>, sizeof(TextAsset), "Core");
}
