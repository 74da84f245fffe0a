// A weak, counted handle to an object that owns itself: the object keeps one
// reference to the shared block and clears the block's pointer when it goes,
// so every handle then reads null; the last reference frees the block.
#pragma once
#include <atomic>

#include "Runtime/Memory/MemoryMacros.h"

template<class T>
class WeakPtr
{
public:
    struct SharedData
    {
        std::atomic<int> count{1};
        MemLabelId label;
        T* object;
        SharedData(MemLabelId l, T* o) : label(l), object(o) {}
    };

    WeakPtr() = default;
    WeakPtr(const WeakPtr& other) : m_Data(other.m_Data) { Retain(); }
    WeakPtr& operator=(const WeakPtr& other)
    {
        if (m_Data != other.m_Data)
        {
            SharedData* old = m_Data;
            m_Data = other.m_Data;
            Retain();
            Drop(old);
        }
        return *this;
    }
    ~WeakPtr() { Drop(m_Data); }

    // The block an object makes for itself (count 1, held by the object).
    static SharedData* CreateBlock(T* object, MemLabelId label) { return ZERUZ_NEW(SharedData, label, label, object); }
    static WeakPtr FromBlock(SharedData* data)
    {
        WeakPtr p;
        p.m_Data = data;
        p.Retain();
        return p;
    }
    // Called by the object as it goes: handles read null from now on.
    static void ClearAndDrop(SharedData* data)
    {
        if (!data)
            return;
        data->object = nullptr;
        Drop(data);
    }

    T* Get() const { return m_Data ? m_Data->object : nullptr; }
    SharedData* Block() const { return m_Data; }
    int UseCount() const { return m_Data ? m_Data->count.load(std::memory_order_acquire) : 0; }
    void Reset()
    {
        SharedData* old = m_Data;
        m_Data = nullptr;
        Drop(old);
    }

private:
    void Retain()
    {
        if (m_Data)
            m_Data->count.fetch_add(1, std::memory_order_relaxed);
    }
    static void Drop(SharedData* data)
    {
        if (data && data->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ZERUZ_DELETE(data, data->label);
    }

    SharedData* m_Data = nullptr;
};
