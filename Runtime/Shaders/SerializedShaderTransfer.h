// Field helpers shared by the transfers of the shader records; included by
// the .cpp files that instantiate them.
#pragma once
#include <type_traits>

#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace shaderserialize
{
template<class TF>
constexpr bool kIsSafeReader = std::is_same_v<TF, SafeBinaryReader>;
template<class TF>
constexpr bool kIsTypeTree = std::is_same_v<TF, TypeTreeGenerator>;

// A nested record: the by-name reader enters it by field name alone.
template<class TF, class T>
void TransferRecord(TF& transfer, T& data, const char* name)
{
    if constexpr (kIsSafeReader<TF>)
    {
        if (transfer.BeginTransfer(name, T::GetTypeString(), nullptr, true) == 0)
            return;
        data.Transfer(transfer);
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(data, name);
}

// Reads a stored array of records one element at a time: a stored count is
// only an upper bound, and no room is made for elements whose bytes are
// not there.
template<class TF, class C>
void ReadRecordArray(TF& transfer, C& data, const char* name)
{
    CachedReader& cache = transfer.GetCachedReader();
    if constexpr (kIsSafeReader<TF>)
    {
        if (transfer.BeginTransfer(name, "vector", nullptr, true) == 0)
            return;
        int32_t size = static_cast<int32_t>(data.size());
        if (transfer.BeginArrayTransfer("Array", "Array", size))
        {
            // Elements already there are read into, as the by-name reader
            // keeps the values of fields it does not find.
            size_t read = 0;
            for (; read < static_cast<size_t>(size) && !cache.IsOutOfBounds(); ++read)
            {
                if (read == data.size())
                    data.emplace_back();
                transfer.Transfer(data[read], "data");
            }
            data.resize(read);
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else
    {
        int32_t count = 0;
        cache.Read(count);
        data.clear();
        if (count <= 0 || cache.IsOutOfBounds())
            return;
        const size_t position = cache.GetPosition();
        const size_t left = cache.GetRangeEnd() > position ? cache.GetRangeEnd() - position : 0;
        if (static_cast<uint64_t>(count) > left)
        {
            cache.RequireBytes(static_cast<size_t>(count));
            return;
        }
        for (int32_t i = 0; i < count && !cache.IsOutOfBounds(); ++i)
        {
            data.emplace_back();
            transfer.Transfer(data.back(), "data");
        }
    }
}

// A vector followed by alignment; the type tree marks its "Array" node.
// Read arrays keep no spare capacity.
template<class TF, class C>
void TransferAlignedVector(TF& transfer, C& data, const char* name)
{
    if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginTransfer(name, "vector", &data, 0);
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
        transfer.EndTransfer();
    }
    else
    {
        if constexpr (TF::IsReading() && !SerializeTraits<typename C::value_type>::kIsBasic)
            ReadRecordArray(transfer, data, name);
        else
            transfer.Transfer(data, name);
        if constexpr (TF::IsReading())
        {
            if (data.capacity() != data.size())
                data.shrink_to_fit();
        }
        transfer.Align();
    }
}

// A 1-byte signed enumeration held as a 32-bit integer.
template<class TF>
void TransferSInt8(TF& transfer, int32_t& value, const char* name)
{
    int8_t stored = static_cast<int8_t>(value);
    transfer.Transfer(stored, name);
    if constexpr (TF::IsReading())
        value = stored;
}

// A property name stored as its text.
template<class TF>
void TransferPropertyName(TF& transfer, FastPropertyName& value, const char* name)
{
    core::string text;
    if constexpr (TF::IsWriting())
    {
        if (value.IsValid())
            text = value.GetName();
    }
    transfer.Transfer(text, name);
    if constexpr (TF::IsReading())
    {
        if constexpr (kIsSafeReader<TF>)
        {
            if (!transfer.DidReadLastProperty())
                return;
        }
        value = FastPropertyName();
        if (!text.empty())
            value.Init(text.c_str());
    }
}
} // namespace shaderserialize
