/*
 * Builds the program-text asset and registers its class, registering the parent class TextAsset
 * first because the class description refers to the parent's type.
 */
#include "Runtime/Shaders/CGProgram.h"

RuntimeTypeRecord CGProgram::s_TypeRecord;

CGProgram::CGProgram(MemLabelId label) : TextAsset(label), m_FirstProgramText(kMemString), m_SecondProgramText(kMemString) {}

CGProgram::~CGProgram() = default;

void RegisterCGProgramClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterTextAssetClass();
    RegisterObjectClass(&CGProgram::s_TypeRecord, {"CGProgram", "", 109, TypeOf<TextAsset>(), false, false},
        &ProduceObjectOfClass<CGProgram>, sizeof(CGProgram), "Core");
}
