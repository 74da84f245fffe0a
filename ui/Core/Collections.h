// The UI package's small containers: an indexed list with constant-time
// membership and swap-with-last removal, an object pool that counts what it
// constructs, and the shared pools of temporary lists, so per-frame UI work
// borrows instead of allocating.
//
// Thread rule: main thread.
#pragma once
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "ui/Core/UIAssembly.h"

namespace ZeruzUI
{
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace CollectionDetail
{
// The map refuses a null key, as every map-consulting operation must.
template<class T>
inline void RefuseNull(const T& item)
{
    if constexpr (rt::IsRef<T>::value)
    {
        if (item.GetObject() == nullptr)
            rt::RaiseNamed("System", "ArgumentNullException", "Value cannot be null.\nParameter name: key");
    }
}
}  // namespace CollectionDetail

template<class T>
struct IndexedUniqueList : System::Object
{
    Ref<List<T>> m_Items;
    Ref<Dictionary<T, int32_t>> m_IndexOf;

    void Ctor()
    {
        m_Items = rt::New<List<T>>();
        m_IndexOf = rt::New<Dictionary<T, int32_t>>();
    }
    void Add(T item)
    {
        CollectionDetail::RefuseNull(item);
        if (m_IndexOf->ContainsKey(item))
            rt::RaiseNamed("System", "ArgumentException", "An item with the same key has already been added.");
        m_Items->Add(item);
        m_IndexOf->Add(item, m_Items->get_Count() - 1);
    }
    bool AddUnique(T item)
    {
        CollectionDetail::RefuseNull(item);
        if (m_IndexOf->ContainsKey(item))
            return false;
        m_Items->Add(item);
        m_IndexOf->Add(item, m_Items->get_Count() - 1);
        return true;
    }
    bool Remove(T item)
    {
        CollectionDetail::RefuseNull(item);
        int32_t index = -1;
        if (!m_IndexOf->TryGetValue(item, &index))
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        T item = m_Items->get_Item(index);
        m_IndexOf->Remove(item);
        const int32_t last = m_Items->get_Count() - 1;
        if (index == last)
        {
            m_Items->RemoveAt(last);
            return;
        }
        T moved = m_Items->get_Item(last);
        m_Items->set_Item(index, moved);
        m_IndexOf->set_Item(moved, index);
        m_Items->RemoveAt(last);
    }
    bool Contains(T item)
    {
        CollectionDetail::RefuseNull(item);
        return m_IndexOf->ContainsKey(item);
    }
    int32_t IndexOf(T item)
    {
        CollectionDetail::RefuseNull(item);
        int32_t index = -1;
        return m_IndexOf->TryGetValue(item, &index) ? index : -1;
    }
    int32_t get_Count() { return m_Items->get_Count(); }
    T get_Item(int32_t index) { return m_Items->get_Item(index); }
    void set_Item(int32_t index, T value)
    {
        CollectionDetail::RefuseNull(value);
        T old = m_Items->get_Item(index);
        m_IndexOf->Remove(old);
        m_Items->set_Item(index, value);
        m_IndexOf->set_Item(value, index);
    }
    // The map is emptied in place and keeps its storage: the rebuild queues
    // are cleared every frame, and a fresh map would be allocated and grown
    // again each time.  It is not emptied key by key, because a queued item
    // may change its hash before the clear (a pooled layout rebuilder handed
    // back in its done-notification).
    void Clear()
    {
        m_Items->Clear();
        Dictionary<T, int32_t>* map = m_IndexOf.Get();
        const int32_t used = map->_count;
        if (used > 0)
        {
            for (int32_t i = 0; i < map->_buckets->get_Length(); ++i)
                map->_buckets->data()[i] = 0;
            for (int32_t i = 0; i < used; ++i)
            {
                map->_hashes->data()[i] = -1;
                map->_keys->data()[i] = T();
            }
        }
        map->_count = 0;
        map->_freeList = -1;
        map->_freeCount = 0;
        ++map->_version;
    }
    void CopyTo(rt::Array<T>* array, int32_t start)
    {
        if (array == nullptr)
            rt::RaiseNullReference();
        for (int32_t i = 0; i < get_Count(); ++i)
            (*array)[start + i] = m_Items->get_Item(i);
    }
    // An insertion sort is stable and allocation-free for the short
    // queues this holds; the comparison returns negative for "a first".
    template<class Compare>
    void Sort(Compare compare)
    {
        T* items = m_Items->_items->data();
        const int32_t n = m_Items->get_Count();
        for (int32_t i = 1; i < n; ++i)
        {
            T v = items[i];
            int32_t j = i - 1;
            while (j >= 0 && compare(v, items[j]) < 0)
            {
                items[j + 1] = items[j];
                --j;
            }
            items[j + 1] = v;
        }
        for (int32_t i = 0; i < n; ++i)
            m_IndexOf->set_Item(items[i], i);
    }
    bool get_IsReadOnly() { return false; }
    void Insert(int32_t, T) { rt::RaiseNamed("System", "NotSupportedException", "An indexed unique list does not insert at an index"); }
    Ref<System::Collections::IEnumerator> GetEnumerator()
    {
        rt::RaiseNamed("System", "NotImplementedException", "IndexedUniqueList is iterated by index");
    }

    typedef rt::TypeList<T> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(IndexedUniqueList, System::Object, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.UI.Collections", "IndexedUniqueList`1", 1)
    {
        b.Field("m_Items", &IndexedUniqueList::m_Items, rt::kFieldPrivate)
            .Field("m_IndexOf", &IndexedUniqueList::m_IndexOf, rt::kFieldPrivate);
    }
};

template<class T>
using PoolAction = void (*)(T item);

// Text of the repeated-release error.
inline constexpr const char kRepeatedReleaseError[] =
    "An item was released to its pool twice; the second release is ignored.";

template<class T>
struct ObjectStackPool : System::Object
{
    Ref<List<Ref<T>>> m_Free;
    PoolAction<Ref<T>> m_OnGet;
    PoolAction<Ref<T>> m_OnRelease;
    int32_t CreatedCount;

    void Ctor(PoolAction<Ref<T>> onGet, PoolAction<Ref<T>> onRelease)
    {
        m_Free = rt::New<List<Ref<T>>>();
        m_OnGet = onGet;
        m_OnRelease = onRelease;
    }
    int32_t get_countAll() { return CreatedCount; }
    int32_t get_countInactive() { return m_Free->get_Count(); }
    Ref<T> Get()
    {
        Ref<T> item;
        const int32_t n = m_Free->get_Count();
        if (n == 0)
        {
            item = rt::New<T>();
            ++CreatedCount;
        }
        else
        {
            item = m_Free->get_Item(n - 1);
            m_Free->RemoveAt(n - 1);
        }
        if (m_OnGet != nullptr)
            m_OnGet(item);
        return item;
    }
    // A repeated release is reported and refused wherever the item sits in
    // the stack, not only on top: pushing it again would hand one item to
    // two takers.
    void Release(Ref<T> item)
    {
        const int32_t n = m_Free->get_Count();
        for (int32_t i = n - 1; i >= 0; --i)
        {
            if (m_Free->get_Item(i).GetObject() == item.GetObject())
            {
                ZeruzEngine::Debug::LogError(Ref<System::Object>(rt::NewString(kRepeatedReleaseError)));
                return;
            }
        }
        if (m_OnRelease != nullptr)
            m_OnRelease(item);
        m_Free->Add(item);
    }

    typedef rt::TypeList<T> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(ObjectStackPool, System::Object, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.UI", "ObjectStackPool`1", 1)
    {
        b.Field("m_Free", &ObjectStackPool::m_Free, rt::kFieldPrivate)
            .Field("CreatedCount", &ObjectStackPool::CreatedCount, rt::kFieldPrivate);
    }
};

// One pool of lists per element type; the release action clears the list.
template<class T>
struct SharedListPool
{
    static void ClearList(Ref<List<T>> list) { list->Clear(); }
    static ObjectStackPool<List<T>>* Pool()
    {
        static Ref<ObjectStackPool<List<T>>> s_Pool;
        if (s_Pool.Get() == nullptr)
            s_Pool = rt::New<ObjectStackPool<List<T>>>(nullptr, &ClearList);
        return s_Pool.Get();
    }
    static Ref<List<T>> Get() { return Pool()->Get(); }
    static void Release(Ref<List<T>> list) { Pool()->Release(list); }
};
}  // namespace ZeruzUI
