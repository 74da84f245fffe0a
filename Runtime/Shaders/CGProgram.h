// A stored program text: a text asset with two program texts of its own that
// are never stored (they come back empty from every read).
#pragma once
#include "Runtime/Scripting/TextAsset.h"

class CGProgram : public TextAsset
{
    ZERUZ_OBJECT_TYPE(CGProgram)
public:
    explicit CGProgram(MemLabelId label);
    ~CGProgram() override;

    virtual const core::string& GetSecondProgramText() const { return m_SecondProgramText; }

private:
    core::string m_FirstProgramText;
    core::string m_SecondProgramText;
};

void RegisterCGProgramClass();
