// How each field type is transferred: its stored type name, whether it is a
// basic value read and written as raw bytes, and its transfer over any kind.
// Included by the .cpp files that instantiate transfers, never by headers
// that many units include.
#pragma once
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// The native class of a stored class ID: null for -1, else the registered
// class or the registry's record for an unknown ID.
const RuntimeTypeRecord* FindTypeOrUnknown(int32_t classID);

// "PPtr<ClassName>" for a class record; the text lives as long as the process.
const char* PPtrTypeName(const RuntimeTypeRecord* type);
// The object of a transferred instance ID when it is of the wanted class,
// else null; loads through the persistent manager for file reads.
Object* ResolvePPtr(int32_t instanceID, const RuntimeTypeRecord* type, uint32_t transferFlags);

// The array transfers can size any container through one name. Overload resolution picks the more
// specialised version below for dynamic_array, which has to go through resize_initialized; other
// containers use their own resize.
template<class C>
inline void ResizeSTLStyleArray(C& container, size_t count) { container.resize(count); }
template<class T, size_t Align>
inline void ResizeSTLStyleArray(dynamic_array<T, Align>& container, size_t count) { container.resize_initialized(count); }

// Nodes of "m_FileID" and "m_PathID" under a reference to this class.
uint32_t PPtrChildMetaFlags(const RuntimeTypeRecord* type);

// The general case is a class that brings its own GetTypeString and Transfer, such as
// StreamingInfo below. Enable is a free slot for enable_if, which the pointer version uses to
// accept engine objects only. A type with neither its own members nor a specialisation fails to
// compile when it is transferred.
template<class T, class Enable = void>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

// A basic type ends the recursion: its Transfer hands the value straight to TransferBasicData
// instead of visiting fields. char, signed char and unsigned char are three distinct types in C++,
// as are long and long long, so each needs its own line even where the stored name is the same.
#define ZERUZ_BASIC_SERIALIZE_TRAITS(Type, Name)                                                  \
    template<>                                                                                   \
    struct SerializeTraits<Type>                                                                 \
    {                                                                                            \
        static const char* GetTypeString() { return Name; }                                      \
        static constexpr bool kIsBasic = true;                                                   \
        template<class TransferFunction>                                                         \
        static void Transfer(Type& data, TransferFunction& transfer) { transfer.TransferBasicData(data); } \
    };
ZERUZ_BASIC_SERIALIZE_TRAITS(bool, "bool")
ZERUZ_BASIC_SERIALIZE_TRAITS(char, "char")
ZERUZ_BASIC_SERIALIZE_TRAITS(signed char, "SInt8")
ZERUZ_BASIC_SERIALIZE_TRAITS(unsigned char, "UInt8")
ZERUZ_BASIC_SERIALIZE_TRAITS(short, "SInt16")
ZERUZ_BASIC_SERIALIZE_TRAITS(unsigned short, "UInt16")
ZERUZ_BASIC_SERIALIZE_TRAITS(int, "int")
ZERUZ_BASIC_SERIALIZE_TRAITS(unsigned int, "unsigned int")
ZERUZ_BASIC_SERIALIZE_TRAITS(long, "SInt64")
ZERUZ_BASIC_SERIALIZE_TRAITS(unsigned long, "UInt64")
ZERUZ_BASIC_SERIALIZE_TRAITS(long long, "SInt64")
ZERUZ_BASIC_SERIALIZE_TRAITS(unsigned long long, "UInt64")
ZERUZ_BASIC_SERIALIZE_TRAITS(float, "float")
ZERUZ_BASIC_SERIALIZE_TRAITS(double, "double")
#undef ZERUZ_BASIC_SERIALIZE_TRAITS

template<>
struct SerializeTraits<core::string>
{
    static const char* GetTypeString() { return "string"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer) { transfer.TransferString(data); }
};

template<class T, class A>
struct SerializeTraits<std::vector<T, A>>
{
    // The name is the same for every element type, so it does not tell what the elements are.
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(std::vector<T, A>& data, TransferFunction& transfer) { transfer.TransferSTLStyleArray(data); }
};

template<class T, size_t Align>
struct SerializeTraits<dynamic_array<T, Align>>
{
    // Shares the name "vector" with std::vector, so a field can change from one container to the
    // other without a new stored type name.
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(dynamic_array<T, Align>& data, TransferFunction& transfer) { transfer.TransferSTLStyleArray(data); }
};

template<class K, class V, class C, class A>
struct SerializeTraits<std::map<K, V, C, A>>
{
    // std::map and std::multimap share this name and the same transfer call, so the stored type
    // does not say whether keys may repeat.
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(std::map<K, V, C, A>& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data); }
};

// Equal keys keep their insertion order, in memory and in the stream.
template<class K, class V, class C, class A>
struct SerializeTraits<std::multimap<K, V, C, A>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(std::multimap<K, V, C, A>& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data); }
};

template<class F, class S>
struct SerializeTraits<std::pair<F, S>>
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(std::pair<F, S>& data, TransferFunction& transfer)
    {
        // The key goes before the value. The order is part of the stored form, since data read
        // without a type tree is taken by position.
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// A reference held as a plain pointer to an engine object ("PPtr<Class>").
template<class T>
struct SerializeTraits<T*, std::enable_if_t<std::is_base_of_v<Object, T>>>
{
    // The name depends on the pointed-to class. is_base_of needs that class to be complete, so a
    // file that transfers such a pointer must include the class's header, not just declare it.
    static const char* GetTypeString() { return PPtrTypeName(TypeOf<T>()); }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(T*& data, TransferFunction& transfer)
    {
        // The transfer works on the instance ID, with 0 standing for a null pointer.
        int32_t id = data != nullptr ? data->GetInstanceID() : 0;
        const int32_t before = id;
        transfer.TransferPPtr(id, PPtrChildMetaFlags(TypeOf<T>()));
        // The pointer is looked up again when the data was read or the ID was changed. If a remap
        // turns 40 into 52, object 52 is fetched; if it stays 40, the pointer is kept without a
        // lookup. ResolvePPtr gives null for an object of another class, which is what makes the
        // static_cast valid.
        if (transfer.ResolvesPPtr() && (id != before || transfer.IsReading()))
            data = static_cast<T*>(ResolvePPtr(id, TypeOf<T>(), transfer.GetFlags()));
    }
};

template<class T>
struct SerializeTraits<PPtr<T>>
{
    static const char* GetTypeString() { return PPtrTypeName(TypeOf<T>()); }
    static constexpr bool kIsBasic = false;
    // Unlike the plain pointer above, only the ID is transferred and no object is looked up here.
    template<class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer) { transfer.TransferPPtr(data.m_InstanceID, PPtrChildMetaFlags(TypeOf<T>())); }
};

template<>
struct SerializeTraits<Vector3f>
{
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        // Names and order both matter to stored data: the layout comparison and the by-name reader
        // use the tree's fields, while the plain reader takes the values in sequence.
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template<>
struct SerializeTraits<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        // w goes last, after x, y and z; moving it would turn existing data into a different
        // rotation.
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<GUID>
{
    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(GUID& data, TransferFunction& transfer)
    {
        // The words go as four separately named fields and not through the array transfer. The
        // names are literals, so the pointers stay valid after the call.
        static const char* const kNames[4] = {"data[0]", "data[1]", "data[2]", "data[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.data[i], kNames[i]);
    }
};

template<>
struct SerializeTraits<Hash128>
{
    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        // The hash goes byte by byte, so swapping the byte order leaves it as it is, while the
        // 32-bit words of a GUID are each swapped.
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
            "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]",
            "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.bytes[i], kNames[i]);
    }
};

// Stored as a class ID ("Type*"); -1 for none.
template<>
struct SerializeTraits<const RuntimeTypeRecord*>
{
    // The type goes through TransferTypePointer and not as a PPtr, since it names a class and not
    // an object.
    static const char* GetTypeString() { return "Type*"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(const RuntimeTypeRecord*& data, TransferFunction& transfer) { transfer.TransferTypePointer(data); }
};

// Where a resource's bytes lie in a resource file.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
    static const char* GetTypeString() { return "StreamingInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The Align calls belong to the stored layout as much as the fields do.
        // SerializedFile::ReadObject compares the bytes consumed with the object's size, so
        // adding, dropping or moving a field or an Align here makes older data without a type tree
        // fail to load.
        transfer.Transfer(offset, "offset");
        transfer.Align();
        transfer.Transfer(size, "size");
        transfer.Align();
        transfer.Transfer(path, "path");
    }
};
