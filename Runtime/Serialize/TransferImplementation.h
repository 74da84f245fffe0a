// Included by the .cpp of every serialized class: all five transfer kinds and
// the macro that instantiates the class's Transfer for them.
#pragma once
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

// The fields of an object sit inside a root node "Base" named after the
// class for the two kinds that work with type trees.
template<class T>
inline void TransferObjectRoot(T& object, TypeTreeGenerator& transfer)
{
    transfer.BeginTransfer("Base", object.GetType()->className, &object, 0);
    object.Transfer(transfer);
    transfer.EndTransfer();
}

template<class T>
inline void TransferObjectRoot(T& object, SafeBinaryReader& transfer)
{
    if (transfer.BeginTransfer("Base", object.GetType()->className, nullptr, true) == 0)
        return;
    object.Transfer(transfer);
    transfer.EndTransfer();
}

#define ZERUZ_IMPLEMENT_TRANSFER(ClassName)                                                      \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryWriter& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryReader& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRedirectTransfer(PPtrRemapper& transfer) { Transfer(transfer); }      \
    void ClassName::VirtualRedirectTransfer(TypeTreeGenerator& transfer) { TransferObjectRoot(*this, transfer); } \
    void ClassName::VirtualRedirectTransfer(SafeBinaryReader& transfer) { TransferObjectRoot(*this, transfer); } \
    template void ClassName::Transfer(StreamedBinaryWriter&);                                    \
    template void ClassName::Transfer(StreamedBinaryReader&);                                    \
    template void ClassName::Transfer(PPtrRemapper&);                                            \
    template void ClassName::Transfer(TypeTreeGenerator&);                                       \
    template void ClassName::Transfer(SafeBinaryReader&);

// Instantiates a plain struct's Transfer for the five kinds.
#define ZERUZ_INSTANTIATE_TRANSFER(TypeName)                 \
    template void TypeName::Transfer(StreamedBinaryWriter&); \
    template void TypeName::Transfer(StreamedBinaryReader&); \
    template void TypeName::Transfer(PPtrRemapper&);         \
    template void TypeName::Transfer(TypeTreeGenerator&);    \
    template void TypeName::Transfer(SafeBinaryReader&);
