// The text asset's internal calls: its text as a managed string and its
// bytes as a new byte array.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingStringPtr {
        TextAsset* asset = BindingSelf<TextAsset>(self, exception);
        return asset != nullptr ? BindingStringResult(asset->GetScript()) : nullptr;
    });
}

ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        TextAsset* asset = BindingSelf<TextAsset>(self, exception);
        return asset != nullptr ? TextAssetGetBytes(asset) : nullptr;
    });
}
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextAsset::get_text", TextAsset_get_text)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextAsset::get_bytes", TextAsset_get_bytes)
