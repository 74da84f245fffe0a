// The game's generic containers for objects made and dropped at frame rate:
// shared pools per item type, lists with a pool of their own, lists over
// the shared pools, a dictionary the engine serializes as two lists, a
// serializable value holder and unordered-removal list helpers.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace Game
{
using rt::Ref;
template<class T>
using List = System::Collections::Generic::List<T>;
template<class K, class V>
using Dictionary = System::Collections::Generic::Dictionary<K, V>;

// The make and reset operations a pool runs on its items.
template<class T>
using PoolCreateFn = Ref<T> (*)();
template<class T>
using PoolResetFn = void (*)(Ref<T>);

namespace PoolDetail
{
template<class T>
Ref<T> DefaultCreate()
{
    return rt::New<T>();
}
template<class T>
void DefaultReset(Ref<T>)
{
}
// First index of item by the items' equality, or -1.
template<class T>
int32_t IndexOf(List<T>* list, const T& item)
{
    for (int32_t i = 0; i < list->_size; ++i)
        if (rt::KeyEquals(list->_items->data()[i], item))
            return i;
    return -1;
}
template<class T>
void Insert(List<T>* list, int32_t index, const T& item)
{
    if (index < 0 || index > list->_size)
        rt::RaiseNamed("System", "ArgumentOutOfRangeException", "index");
    list->Add(item);
    for (int32_t i = list->_size - 1; i > index; --i)
        list->_items->data()[i] = list->_items->data()[i - 1];
    list->_items->data()[index] = item;
}
template<class T>
T PopLast(List<T>* list)
{
    T item = list->get_Item(list->_size - 1);
    list->RemoveAt(list->_size - 1);
    return item;
}
}  // namespace PoolDetail

struct ObjectPoolBase : System::Object
{
    virtual int32_t GetFreeCount() = 0;
    virtual void GetCounts(int32_t* free, int32_t* total) = 0;
    ZERUZ_CLASS(ObjectPoolBase, System::Object, "Game.dll", "Game", "ObjectPoolBase") {}
};

template<class T>
struct ObjectPool : ObjectPoolBase
{
    static constexpr int32_t kGrowBy = 4;

    Ref<List<Ref<T>>> m_hFree;
    PoolCreateFn<T> m_hCreate;
    PoolResetFn<T> m_hReset;
    Ref<System::String> m_hTypeName;
    int32_t m_iTotalCreated;

    void Ctor(int32_t initialCount, PoolCreateFn<T> create, PoolResetFn<T> reset)
    {
        m_hFree = rt::New<List<Ref<T>>>(32);
        m_hCreate = create != nullptr ? create : &PoolDetail::DefaultCreate<T>;
        m_hReset = reset != nullptr ? reset : &PoolDetail::DefaultReset<T>;
        m_hTypeName = rt::NewString(T::rt_Name);
        Prefill(initialCount);
    }
    void Prefill(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            m_hFree->Add(m_hCreate());
        m_iTotalCreated += count > 0 ? count : 0;
    }
    // The most recently released item first; items leave without a reset.
    Ref<T> Get()
    {
        if (m_hFree->get_Count() == 0)
            Prefill(kGrowBy);
        return PoolDetail::PopLast(m_hFree.Get());
    }
    void Release(Ref<T> item)
    {
        m_hReset(item);
        m_hFree->Add(item);
    }
    int32_t GetFreeCount() override { return m_hFree->get_Count(); }
    void GetCounts(int32_t* free, int32_t* total) override
    {
        *free = m_hFree->get_Count();
        *total = m_iTotalCreated;
    }

    typedef rt::TypeList<T> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(ObjectPool, ObjectPoolBase, "Game.dll", "Game", "ObjectPool`1", 1)
    {
        b.Field("m_hFree", &ObjectPool::m_hFree, rt::kFieldPrivate)
            .Field("m_hTypeName", &ObjectPool::m_hTypeName, rt::kFieldPrivate)
            .Field("m_iTotalCreated", &ObjectPool::m_iTotalCreated, rt::kFieldPrivate);
    }
};

template<class T>
struct SharedPooledList;

// One shared pool per item type, registered for the process.
struct ObjectPools : System::Object
{
    typedef Dictionary<Ref<System::Type>, Ref<ObjectPoolBase>> PoolTable;
    static constexpr int32_t kDefaultCount = 32;

    static Ref<PoolTable> Pools();

    template<class T>
    static ObjectPool<T>* Find()
    {
        Ref<ObjectPoolBase> pool;
        if (!Pools()->TryGetValue(ZeruzEngine::TypeObjectOf(rt::ClassOf<T>()), &pool))
            return nullptr;
        return static_cast<ObjectPool<T>*>(pool.Get());
    }
    template<class T>
    static Ref<T> Get()
    {
        ObjectPool<T>* pool = Find<T>();
        if (pool == nullptr)
            pool = Register<T>(kDefaultCount, nullptr, nullptr);
        return pool->Get();
    }
    template<class T>
    static void Release(Ref<T> item)
    {
        if (ObjectPool<T>* pool = Find<T>())
            pool->Release(item);
    }
    // The first registration of a type wins.
    template<class T>
    static void CreatePool(int32_t initialCount, PoolCreateFn<T> create, PoolResetFn<T> reset)
    {
        if (Find<T>() == nullptr)
            Register<T>(initialCount, create, reset);
    }
    template<class T>
    static void CreatePoolOfSize(int32_t initialCount)
    {
        CreatePool<T>(initialCount, nullptr, nullptr);
    }
    template<class T>
    static void GetCounts(int32_t* free, int32_t* total)
    {
        Ref<ObjectPoolBase> pool;
        if (!Pools()->TryGetValue(ZeruzEngine::TypeObjectOf(rt::ClassOf<T>()), &pool))
        {
            *free = -1;
            *total = -1;
            return;
        }
        pool->GetCounts(free, total);
    }
    // Takes two items through a shared list and hands them back, once per
    // new pool, so the first real user finds the paths warm.
    template<class T>
    static void WarmUp();

    ZERUZ_CLASS(ObjectPools, System::Object, "Game.dll", "Game", "ObjectPools") {}

private:
    template<class T>
    static ObjectPool<T>* Register(int32_t initialCount, PoolCreateFn<T> create, PoolResetFn<T> reset)
    {
        ObjectPool<T>* pool = rt::New<ObjectPool<T>>(initialCount, create, reset);
        Pools()->Add(ZeruzEngine::TypeObjectOf(rt::ClassOf<T>()), pool);
        WarmUp<T>();
        return pool;
    }
};

// A list that owns a private pool of its items.
template<class T>
struct PooledList : System::Object
{
    static constexpr int32_t kMinCapacity = 8;
    static constexpr int32_t kGrowBy = 8;

    Ref<List<Ref<T>>> m_hItems;
    Ref<List<Ref<T>>> m_hFree;
    PoolResetFn<T> m_hReset;

    void Ctor(PoolResetFn<T> reset) { Ctor(kMinCapacity, reset); }
    void Ctor(int32_t capacity, PoolResetFn<T> reset)
    {
        if (capacity < kMinCapacity)
            capacity = kMinCapacity;
        m_hItems = rt::New<List<Ref<T>>>(capacity);
        m_hFree = rt::New<List<Ref<T>>>(capacity);
        for (int32_t i = 0; i < capacity; ++i)
            m_hFree->Add(rt::New<T>());
        m_hReset = reset;
    }
    Ref<T> Add()
    {
        if (m_hFree->get_Count() == 0)
            for (int32_t i = 0; i < kGrowBy; ++i)
                m_hFree->Add(rt::New<T>());
        Ref<T> item = PoolDetail::PopLast(m_hFree.Get());
        m_hItems->Add(item);
        return item;
    }
    void RemoveAt(int32_t index)
    {
        Ref<T> item = m_hItems->get_Item(index);
        if (m_hReset != nullptr)
            m_hReset(item);
        m_hFree->Add(item);
        m_hItems->RemoveAt(index);
    }
    void Remove(Ref<T> item) { RemoveAt(PoolDetail::IndexOf(m_hItems.Get(), item)); }
    void Clear()
    {
        for (int32_t i = 0; i < m_hItems->get_Count(); ++i)
        {
            if (m_hReset != nullptr)
                m_hReset(m_hItems->get_Item(i));
            m_hFree->Add(m_hItems->get_Item(i));
        }
        m_hItems->Clear();
    }
    int32_t Count() { return m_hItems->get_Count(); }
    Ref<T> get_Item(int32_t index) { return m_hItems->get_Item(index); }
    // Replaces the active entry; the pool is not touched.
    void set_Item(int32_t index, Ref<T> item) { m_hItems->set_Item(index, item); }
    // The items the list holds in reserve.
    int32_t FreeCount() { return m_hFree->get_Count(); }

    typedef rt::TypeList<T> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(PooledList, System::Object, "Game.dll", "Game", "PooledList`1", 1)
    {
        b.Field("m_hItems", &PooledList::m_hItems, rt::kFieldPrivate).Field("m_hFree", &PooledList::m_hFree, rt::kFieldPrivate);
    }
};

// A list whose items come from and return to the shared pools.
template<class T>
struct SharedPooledList : System::Object
{
    Ref<List<Ref<T>>> m_hItems;

    void Ctor() { Ctor(PooledList<T>::kMinCapacity); }
    void Ctor(int32_t capacity)
    {
        m_hItems = rt::New<List<Ref<T>>>(capacity < PooledList<T>::kMinCapacity ? PooledList<T>::kMinCapacity : capacity);
    }
    int32_t Count() { return m_hItems->get_Count(); }
    Ref<T> get_Item(int32_t index) { return m_hItems->get_Item(index); }
    void set_Item(int32_t index, Ref<T> item) { m_hItems->set_Item(index, item); }
    void Add(Ref<T> item) { m_hItems->Add(item); }
    void Insert(int32_t index, Ref<T> item) { PoolDetail::Insert(m_hItems.Get(), index, item); }
    Ref<T> AddNew()
    {
        Ref<T> item = ObjectPools::Get<T>();
        m_hItems->Add(item);
        return item;
    }
    void RemoveAt(int32_t index)
    {
        ObjectPools::Release<T>(m_hItems->get_Item(index));
        m_hItems->RemoveAt(index);
    }
    void Remove(Ref<T> item) { RemoveAt(PoolDetail::IndexOf(m_hItems.Get(), item)); }
    void Clear()
    {
        for (int32_t i = 0; i < m_hItems->get_Count(); ++i)
            ObjectPools::Release<T>(m_hItems->get_Item(i));
        m_hItems->Clear();
    }

    typedef rt::TypeList<T> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(SharedPooledList, System::Object, "Game.dll", "Game", "SharedPooledList`1", 1)
    {
        b.Field("m_hItems", &SharedPooledList::m_hItems, rt::kFieldPrivate);
    }
};

template<class T>
void ObjectPools::WarmUp()
{
    Ref<SharedPooledList<T>> list = rt::New<SharedPooledList<T>>();
    Ref<T> first = list->AddNew();
    list->AddNew();
    list->Remove(first);
    list->Clear();
}

// Raised when a serialized dictionary's two lists differ in length.
struct SerializationException : System::SystemException
{
    ZERUZ_CLASS(SerializationException, System::SystemException, "Game.dll", "Game", "SerializationException") {}
};

// The engine serializes m_hKeys and m_hValues; m_hDictionary is the live
// content, made from them when first used (after loading, or at the first
// access of lists set field by field, as an authoring tool sets them).
// Until then the lists are the content, so writing keeps them.
template<class K, class V>
struct SerializedDictionary : System::Object
{
    Ref<List<K>> m_hKeys;
    Ref<List<V>> m_hValues;
    Ref<Dictionary<K, V>> m_hDictionary;

    void Ctor()
    {
        m_hKeys = rt::New<List<K>>();
        m_hValues = rt::New<List<V>>();
    }
    void Add(K key, V value) { Live()->Add(key, value); }
    bool ContainsKey(K key) { return Live()->ContainsKey(key); }
    bool Remove(K key) { return Live()->Remove(key); }
    bool TryGetValue(K key, V* value) { return Live()->TryGetValue(key, value); }
    V get_Item(K key) { return Live()->get_Item(key); }
    void set_Item(K key, V value) { Live()->set_Item(key, value); }
    int32_t get_Count() { return Live()->get_Count(); }
    bool get_IsReadOnly() { return false; }
    void Clear() { m_hDictionary = rt::New<Dictionary<K, V>>(); }
    template<class F>
    void ForEach(F&& f)
    {
        Live()->ForEach(f);
    }

    void OnBeforeSerialize()
    {
        if (m_hDictionary == nullptr)
            return;
        m_hKeys->Clear();
        m_hValues->Clear();
        m_hDictionary->ForEach([this](const K& k, const V& v) {
            m_hKeys->Add(k);
            m_hValues->Add(v);
        });
    }
    void OnAfterDeserialize()
    {
        m_hDictionary = nullptr;
        Live();
    }

    typedef rt::TypeList<K, V> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(SerializedDictionary, System::Object, "Game.dll", "Game", "SerializedDictionary`2", 2)
    {
        b.Field("m_hKeys", &SerializedDictionary::m_hKeys, rt::kFieldPrivate)
            .template Attribute<ZeruzEngine::SerializeField>()
            .Field("m_hValues", &SerializedDictionary::m_hValues, rt::kFieldPrivate)
            .template Attribute<ZeruzEngine::SerializeField>()
            .Field("m_hDictionary", &SerializedDictionary::m_hDictionary, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .template Method<&SerializedDictionary::OnBeforeSerialize>("OnBeforeSerialize")
            .template Method<&SerializedDictionary::OnAfterDeserialize>("OnAfterDeserialize");
    }

private:
    // The live content, made from the lists when there is none; lists of
    // different lengths cannot be paired and raise.
    Dictionary<K, V>* Live()
    {
        if (m_hDictionary != nullptr)
            return m_hDictionary.Get();
        if (m_hKeys == nullptr)
            m_hKeys = rt::New<List<K>>();
        if (m_hValues == nullptr)
            m_hValues = rt::New<List<V>>();
        // Whatever fails below leaves the live content empty, not remade
        // at every access.
        m_hDictionary = rt::New<Dictionary<K, V>>();
        const int32_t keys = m_hKeys->get_Count(), values = m_hValues->get_Count();
        if (keys != values)
        {
            const std::string message = "SerializedDictionary: " + std::to_string(keys) + " keys but " + std::to_string(values) +
                                        " values after deserialization";
            SerializationException* e = rt::New<SerializationException>();
            e->_message = ZeruzEngine::Api::Str(message);
            rt::RaiseObject(e);
        }
        for (int32_t i = 0; i < keys; ++i)
            m_hDictionary->Add(m_hKeys->get_Item(i), m_hValues->get_Item(i));
        return m_hDictionary.Get();
    }
};

// A serializable holder of one value; the game serializes one concrete
// subclass per held type.
template<class T>
struct ValueHolder : System::Object
{
    T m_hValue;

    void Ctor()
    {
        if constexpr (rt::IsRef<T>::value)
            m_hValue = rt::New<typename rt::IsRef<T>::Pointee>();
        else
            m_hValue = T();
    }
    void Ctor(T value) { m_hValue = value; }

    typedef rt::TypeList<T> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(ValueHolder, System::Object, "Game.dll", "Game", "ValueHolder`1", 1)
    {
        b.Field("m_hValue", &ValueHolder::m_hValue);
    }
};

struct ListUtil : System::Object
{
    template<class T>
    static bool AddIfMissing(List<T>* list, T item)
    {
        if (PoolDetail::IndexOf(list, item) >= 0)
            return false;
        list->Add(item);
        return true;
    }
    template<class T>
    static bool RemoveSwapBack(List<T>* list, T item)
    {
        return RemoveAtSwapBack(list, PoolDetail::IndexOf(list, item));
    }
    // Constant time, order not kept: the last item fills the gap.
    template<class T>
    static bool RemoveAtSwapBack(List<T>* list, int32_t index)
    {
        if (index == -1)
            return false;
        const int32_t last = list->get_Count() - 1;
        if (index != last)
            list->set_Item(index, list->get_Item(last));
        list->RemoveAt(last);
        return true;
    }
    ZERUZ_CLASS(ListUtil, System::Object, "Game.dll", "Game", "ListUtil") {}
};
}  // namespace Game
