// A byte range of an external file (the data of audio and video clips), as
// serialized; its fields are what an asynchronous read of that data needs.
#pragma once
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Strings/String.h"

struct StreamedResource
{
    core::string m_Source { kMemFile };
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    // The field order is the stored layout: the source string, aligned to 4
    // bytes, then the two 64-bit fields, each hidden from inspection as the
    // clips' tables give them.  The transfer does the byte order and the
    // type names.
    static const char* GetTypeString() { return "StreamedResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset", kHideInEditorMask);
        transfer.Transfer(m_Size, "m_Size", kHideInEditorMask);
    }

    friend bool operator==(const StreamedResource& a, const StreamedResource& b)
    {
        return a.m_Source == b.m_Source && a.m_Offset == b.m_Offset && a.m_Size == b.m_Size;
    }
    friend bool operator!=(const StreamedResource& a, const StreamedResource& b) { return !(a == b); }
};
