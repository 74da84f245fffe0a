#include "Runtime/Shaders/CGProgram.h"

RuntimeTypeRecord CGProgram::s_TypeRecord;

CGProgram::CGProgram(MemLabelId label) : TextAsset(label), m_FirstProgramText(kMemString), m_SecondProgramText(kMemString) {}

CGProgram::~CGProgram() = default;

void RegisterCGProgramClass()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterTextAssetClass();
    RegisterObjectClass(&CGProgram::s_TypeRecord, {"CGProgram", "", 109, TypeOf<TextAsset>(), false, false},
        &ProduceObjectOfClass<CGProgram>, sizeof(CGProgram), "Core");
}
