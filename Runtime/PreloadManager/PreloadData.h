// The assets a scene needs before its own objects load, stored as the
// object with local ID 1 of the scene's shared-assets file, with the names
// of the files it depends on.
#pragma once
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"

class PreloadData : public NamedObject
{
    ZERUZ_OBJECT_TYPE(PreloadData)
    ZERUZ_DECLARE_TRANSFER(PreloadData)
public:
    explicit PreloadData(MemLabelId label);
    ~PreloadData() override;
    // The unused-asset sweep does not follow its references.
    bool IgnoredByReferenceCollection() const override { return true; }

    std::vector<PPtr<Object>> m_Assets;
    std::vector<core::string> m_Dependencies;
    bool m_ExplicitDataLayout = false;
};

void RegisterPreloadDataClass();
