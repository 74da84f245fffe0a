// The text asset: one text or byte blob loaded from a serialized file, read
// by scripts as a string or as bytes.  Base of the script asset, which keeps
// its constructor but stores a layout of its own.
//
// Thread rule: main thread, except loading, which may run on the loading
// thread before the asset is published.
#pragma once
#include <cstddef>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"

class TextAsset : public NamedObject
{
    ZERUZ_OBJECT_TYPE(TextAsset)
    ZERUZ_DECLARE_TRANSFER(TextAsset)
public:
    explicit TextAsset(MemLabelId label);
    ~TextAsset() override;

    // The text may hold any bytes, zero bytes included: its length is explicit.
    void SetScript(const core::string& text) { m_Script = text; }
    void SetScript(const char* data, size_t size) { m_Script.assign(data, size); }
    const core::string& GetScript() const { return m_Script; }

protected:
    core::string m_Script;
};

// A new managed byte array with a copy of the asset's bytes (empty when the
// text is empty); null for a null asset or when the byte class is missing.
ScriptingArrayPtr TextAssetGetBytes(const TextAsset* asset);

void RegisterTextAssetClass();
