// The project's core library, the image "mscorlib.dll": only what the host
// and the scripting API use.
#pragma once
#include <cstdint>
#include <string>

#include "platform/managed/ManagedObject.h"

namespace System
{
struct Enum : ValueType
{
    ZERUZ_CLASS(Enum, ValueType, "mscorlib.dll", "System", "Enum") {}
};

struct Type : Object
{
    rt::RuntimeClass* _impl;  // the class the type object stands for
    ZERUZ_CLASS(Type, Object, "mscorlib.dll", "System", "Type") {}
};

struct IntPtr
{
    void* m_value;
    ZERUZ_STRUCT(IntPtr, "mscorlib.dll", "System", "IntPtr", false) {}
};

struct DateTime
{
    uint64_t dateData;
    ZERUZ_STRUCT(DateTime, "mscorlib.dll", "System", "DateTime", false) {}
};

// The members add up to 4 + 2 + 2 + 8 = 16 bytes, and their order leaves no padding between them.
// Reordering or widening one would break that layout.
struct Guid
{
    int32_t _a;
    int16_t _b;
    int16_t _c;
    uint8_t _d, _e, _f, _g, _h, _i, _j, _k;
    ZERUZ_STRUCT(Guid, "mscorlib.dll", "System", "Guid", false) {}
};

struct Attribute : Object
{
    ZERUZ_CLASS(Attribute, Object, "mscorlib.dll", "System", "Attribute") {}
};

struct AttributeUsageAttribute : Attribute
{
    int32_t m_attributeTarget;
    bool m_allowMultiple;
    bool m_inherited;
    ZERUZ_CLASS(AttributeUsageAttribute, Attribute, "mscorlib.dll", "System", "AttributeUsageAttribute") {}
};

struct SerializableAttribute : Attribute
{
    ZERUZ_CLASS(SerializableAttribute, Attribute, "mscorlib.dll", "System", "SerializableAttribute") {}
};

struct ObsoleteAttribute : Attribute
{
    ZERUZ_CLASS(ObsoleteAttribute, Attribute, "mscorlib.dll", "System", "ObsoleteAttribute") {}
};

struct NonSerializedAttribute : Attribute
{
    ZERUZ_CLASS(NonSerializedAttribute, Attribute, "mscorlib.dll", "System", "NonSerializedAttribute") {}
};

namespace Runtime::CompilerServices
{
struct FixedBufferAttribute : Attribute
{
    Ref<Type> elementType;
    int32_t length;
    ZERUZ_CLASS(FixedBufferAttribute, Attribute, "mscorlib.dll", "System.Runtime.CompilerServices", "FixedBufferAttribute") {}
};
}  // namespace Runtime::CompilerServices

struct Delegate : Object
{
    void* method_ptr;
    Ref<Object> m_target;
    rt::RuntimeMethod* method;
    ZERUZ_CLASS(Delegate, Object, "mscorlib.dll", "System", "Delegate") {}
};

struct MulticastDelegate : Delegate
{
    Ref<rt::Array<Ref<Delegate>>> delegates;
    ZERUZ_CLASS(MulticastDelegate, Delegate, "mscorlib.dll", "System", "MulticastDelegate") {}
};

struct Exception : Object
{
    Ref<String> _message;
    Ref<Exception> _innerException;
    Ref<String> _stackTraceString;
    int32_t _HResult;

    // Leaves the fields as the allocation set them up, so the message is unset.
    void Ctor() {}
    // Sets the message and nothing else; the inner exception, stack trace and _HResult are left
    // alone.
    void Ctor(Ref<String> message) { _message = message; }
    // Returns the field as it is: an exception made without a message gives null, not a default
    // text.
    Ref<String> get_Message() { return _message; }
    ZERUZ_CLASS(Exception, Object, "mscorlib.dll", "System", "Exception")
    {
        // Ctor is overloaded, so the cast below selects the parameterless one. The overload taking
        // a message is not part of the description.
        b.Field("_message", &Exception::_message, rt::kFieldPrivate)
            .Field("_innerException", &Exception::_innerException, rt::kFieldPrivate)
            .Field("_stackTraceString", &Exception::_stackTraceString, rt::kFieldPrivate)
            .Field("_HResult", &Exception::_HResult, rt::kFieldPrivate)
            .Ctor<static_cast<void (Exception::*)()>(&Exception::Ctor)>()
            .Method<&Exception::get_Message>("get_Message");
    }
};

// Declares an exception that adds no fields to its base. #Name makes the managed name match the
// C++ one, and callers of RaiseNamed name exceptions by these same strings. The base has to be
// complete at the point of use, so the invocations below run from base to derived. The closing
// semicolon comes from the invocation.
#define ZERUZ_CORLIB_EXCEPTION(Name, Base, Ns)                   \
    struct Name : Base                                           \
    {                                                            \
        ZERUZ_CLASS(Name, Base, "mscorlib.dll", Ns, #Name) {} \
    }

ZERUZ_CORLIB_EXCEPTION(SystemException, Exception, "System");

// Written out because it adds a field, which the macro cannot do; the two argument exceptions
// below inherit it.
struct ArgumentException : SystemException
{
    Ref<String> m_paramName;
    ZERUZ_CLASS(ArgumentException, SystemException, "mscorlib.dll", "System", "ArgumentException") {}
};
ZERUZ_CORLIB_EXCEPTION(ArgumentNullException, ArgumentException, "System");
ZERUZ_CORLIB_EXCEPTION(ArgumentOutOfRangeException, ArgumentException, "System");
ZERUZ_CORLIB_EXCEPTION(InvalidOperationException, SystemException, "System");
// Sits under InvalidOperationException, so a handler for that class also receives this one.
ZERUZ_CORLIB_EXCEPTION(ObjectDisposedException, InvalidOperationException, "System");
ZERUZ_CORLIB_EXCEPTION(IndexOutOfRangeException, SystemException, "System");
ZERUZ_CORLIB_EXCEPTION(NullReferenceException, SystemException, "System");
ZERUZ_CORLIB_EXCEPTION(InvalidCastException, SystemException, "System");
ZERUZ_CORLIB_EXCEPTION(NotSupportedException, SystemException, "System");
ZERUZ_CORLIB_EXCEPTION(NotImplementedException, SystemException, "System");
ZERUZ_CORLIB_EXCEPTION(FormatException, SystemException, "System");
ZERUZ_CORLIB_EXCEPTION(OverflowException, SystemException, "System");
ZERUZ_CORLIB_EXCEPTION(OutOfMemoryException, SystemException, "System");
ZERUZ_CORLIB_EXCEPTION(MemberAccessException, SystemException, "System");
// The missing-member family forms a chain: a handler for MemberAccessException also takes the
// method and field variants below.
ZERUZ_CORLIB_EXCEPTION(MissingMemberException, MemberAccessException, "System");
ZERUZ_CORLIB_EXCEPTION(MissingMethodException, MissingMemberException, "System");
ZERUZ_CORLIB_EXCEPTION(MissingFieldException, MissingMemberException, "System");
namespace IO
{
ZERUZ_CORLIB_EXCEPTION(IOException, SystemException, "System.IO");
// Raised by BinaryReader on a short read; a handler for IOException catches it as well.
ZERUZ_CORLIB_EXCEPTION(EndOfStreamException, IOException, "System.IO");
}  // namespace IO
namespace Collections::Generic
{
ZERUZ_CORLIB_EXCEPTION(KeyNotFoundException, SystemException, "System.Collections.Generic");
}

// Interfaces here do not derive from Object. Classes inherit them virtually beside their Object
// base, so converting between an interface pointer and its object can change the address and must
// not be done by reinterpreting the pointer.
struct IDisposable
{
    virtual ~IDisposable() {}
    virtual void Dispose() = 0;
    ZERUZ_INTERFACE(IDisposable, "mscorlib.dll", "System", "IDisposable")
    {
        b.Method<&IDisposable::Dispose>("Dispose");
    }
};

namespace Collections
{
// The protocol is MoveNext first, then get_Current while MoveNext returned true: a new enumerator
// stands before the first element.
struct IEnumerator
{
    virtual ~IEnumerator() {}
    virtual bool MoveNext() = 0;
    virtual Ref<Object> get_Current() = 0;
    // Has an empty body, so an enumerator that cannot restart need not override it. It is also
    // absent from the description below, unlike the other two.
    virtual void Reset() {}
    ZERUZ_INTERFACE(IEnumerator, "mscorlib.dll", "System.Collections", "IEnumerator")
    {
        b.Method<&IEnumerator::MoveNext>("MoveNext").Method<&IEnumerator::get_Current>("get_Current");
    }
};

struct IEnumerable
{
    virtual ~IEnumerable() {}
    virtual Ref<IEnumerator> GetEnumerator() = 0;
    ZERUZ_INTERFACE(IEnumerable, "mscorlib.dll", "System.Collections", "IEnumerable") {}
};

struct ICollection
{
    virtual ~ICollection() {}
    virtual int32_t get_Count() = 0;
    ZERUZ_INTERFACE(ICollection, "mscorlib.dll", "System.Collections", "ICollection") {}
};

// Does not derive from ICollection but declares its own get_Count, as IDictionary does. A class
// implementing IList is therefore not convertible to ICollection.
struct IList
{
    virtual ~IList() {}
    virtual int32_t get_Count() = 0;
    virtual Ref<Object> get_Item(int32_t index) = 0;
    ZERUZ_INTERFACE(IList, "mscorlib.dll", "System.Collections", "IList") {}
};

struct IDictionary
{
    virtual ~IDictionary() {}
    virtual int32_t get_Count() = 0;
    ZERUZ_INTERFACE(IDictionary, "mscorlib.dll", "System.Collections", "IDictionary") {}
};
}  // namespace Collections
}  // namespace System

namespace rt
{
// Hashing and equality of dictionary keys: values by value, strings by
// text, other objects through their virtual GetHashCode / Equals.
template<class K>
inline int32_t KeyHash(const K& k)
{
    // The branches are chosen at compile time, so code that does not suit a key type is not
    // instantiated for it. The hash may be negative; Dictionary masks off the sign.
    if constexpr (IsRef<K>::value)
    {
        System::Object* o = k.GetObject();
        // A null reference hashes to 0, so Dictionary itself can hold a null key.
        return o ? o->GetHashCode() : 0;
    }
    else if constexpr (std::is_enum_v<K>)
        return static_cast<int32_t>(k);
    else if constexpr (sizeof(K) <= 4)
        return static_cast<int32_t>(k);
    else
    {
        // Folds both halves of a 64-bit key into 32 bits, so that keys differing just in their
        // upper half still get different hashes. For 0x0000000100000002 the result is 2 ^ 1 = 3.
        uint64_t v;
        std::memcpy(&v, &k, 8);
        return static_cast<int32_t>(v ^ (v >> 32));
    }
}
template<class K>
inline bool KeyEquals(const K& a, const K& b)
{
    // Must agree with KeyHash: keys that compare equal have to hash equally, or a lookup searches
    // the wrong bucket.
    if constexpr (IsRef<K>::value)
    {
        System::Object* x = a.GetObject();
        System::Object* y = b.GetObject();
        // Settles the same object and the case of two nulls without a virtual call. After it a
        // single null means unequal, so Equals runs with two real objects.
        if (x == y)
            return true;
        return x && y && x->Equals(y);
    }
    else
        return a == b;
}
// The noreturn promise lets callers place it in a bare if and go on below as though the check had
// passed; List::get_Item would otherwise read out of range.
[[noreturn]] void RaiseNamed(const char* ns, const char* name, const char* message);
}  // namespace rt

namespace System::Collections::Generic
{
// Layout the host relies on: the item array at 16, the size at 24.
template<class T>
struct List : Object, virtual IEnumerable
{
    // May be longer than the list; the elements in use are those below _size.
    Ref<rt::Array<T>> _items;
    int32_t _size;
    int32_t _version;

    // Allocates an array of length 0, so the first Add grows it to 4.
    void Ctor() { _items = rt::NewArray<T>(0); }
    void Ctor(int32_t capacity)
    {
        if (capacity < 0)
            rt::RaiseNamed("System", "ArgumentOutOfRangeException", "capacity");
        _items = rt::NewArray<T>(capacity);
    }
    // The backing array is a runtime array, which never compares equal to
    // null while it exists, so the members test its pointer alone instead of
    // asking the object on every element.
    int32_t get_Count() { return _size; }
    // Reports the array length, not the element count, and 0 when there is no array yet.
    int32_t get_Capacity()
    {
        rt::Array<T>* items = _items.Get();
        return items != nullptr ? items->get_Length() : 0;
    }
    // The item comes in by value, so adding an element of this same list is unaffected by the
    // array being replaced during growth.
    void Add(T item)
    {
        rt::Array<T>* items = _items.Get();
        const int32_t cap = items != nullptr ? items->get_Length() : 0;
        if (_size == cap)
        {
            // Capacity goes 4, 8, 16, so a long run of adds copies each element a small number of
            // times on average.
            int32_t newCap = cap == 0 ? 4 : cap * 2;
            Ref<rt::Array<T>> bigger = rt::NewArray<T>(newCap);
            T* to = bigger->data();
            for (int32_t i = 0; i < _size; ++i)
                to[i] = items->data()[i];
            _items = bigger;
            // The local pointer still refers to the old, full array, and the store below has to go
            // into the new one.
            items = bigger.Get();
        }
        items->data()[_size++] = item;
        ++_version;
    }
    // Returns a reference into the backing array, which set_Item uses to assign. Do not keep it
    // across an Add: after growth it refers to the replaced array, and writes through it no longer
    // reach the list.
    T& get_Item(int32_t index)
    {
        if (index < 0 || index >= _size)
            rt::RaiseNamed("System", "ArgumentOutOfRangeException", "index");
        return _items.Get()->data()[index];
    }
    void set_Item(int32_t index, T value) { get_Item(index) = value; ++_version; }
    void RemoveAt(int32_t index)
    {
        // Called for its range check alone; the result is dropped. A bad index raises before
        // anything has moved.
        get_Item(index);
        T* data = _items.Get()->data();
        // Shifts the tail down one place, keeping the order. Removing index 0 from a, b, c leaves
        // b, c, and for a moment a second c in the old last slot.
        for (int32_t i = index; i + 1 < _size; ++i)
            data[i] = data[i + 1];
        --_size;
        // Overwrites that leftover copy, so the array does not keep a removed object reachable for
        // the garbage collector.
        data[_size] = T();
        ++_version;
    }
    // Keeps the array and thus the capacity, but blanks the used slots so their objects can be
    // collected.
    void Clear()
    {
        // Also keeps a list that has no array yet from touching a null pointer.
        if (_size > 0)
        {
            T* data = _items.Get()->data();
            for (int32_t i = 0; i < _size; ++i)
                data[i] = T();
        }
        _size = 0;
        ++_version;
    }
    // The body follows ListEnumerator further down, since it needs that type complete.
    Ref<Collections::IEnumerator> GetEnumerator() override;

    typedef rt::TypeList<T> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(List, Object, "mscorlib.dll", "System.Collections.Generic", "List`1", 1)
    {
        // The builder's type depends on T, which is why the chained calls below need the template
        // keyword to parse. The cast picks one of the two Ctor overloads.
        b.Field("_items", &List::_items, rt::kFieldPrivate)
            .Field("_size", &List::_size, rt::kFieldPrivate)
            .Field("_version", &List::_version, rt::kFieldPrivate)
            .template Implements<Collections::IEnumerable>()
            .template Ctor<static_cast<void (List::*)()>(&List::Ctor)>()
            .template Method<&List::get_Count>("get_Count")
            .template Method<&List::Add>("Add")
            .template Method<&List::Clear>("Clear");
    }
};

// Entries live in parallel arrays with a free list, so enumeration order
// depends only on the sequence of adds and removes.
template<class K, class V>
struct Dictionary : Object, virtual IEnumerable
{
    // Holds the index of a chain's first entry plus one, so 0 means an empty bucket and a new
    // zero-filled array is an empty table.
    Ref<rt::Array<int32_t>> _buckets;
    Ref<rt::Array<int32_t>> _hashes;  // -1 marks a free entry
    // Has two uses: for a live entry the next one in its bucket chain, for a free entry the next
    // free one. These are plain indexes, without the plus one of _buckets, and -1 ends a chain.
    Ref<rt::Array<int32_t>> _next;
    Ref<rt::Array<K>> _keys;
    Ref<rt::Array<V>> _values;
    // The number of entry slots handed out so far, including those freed since. It does not go
    // down on Remove, so loops over entries run to _count and skip the free ones.
    int32_t _count;
    // The most recently freed entry. It is followed just while _freeCount is above 0.
    int32_t _freeList;
    int32_t _freeCount;
    int32_t _version;

    // Allocates no arrays. The first insert creates them, and lookups treat a missing _buckets as
    // an empty dictionary.
    void Ctor() { _freeList = -1; }
    // Room for `capacity` entries before the first growth.
    void Ctor(int32_t capacity)
    {
        if (capacity < 0)
            rt::RaiseNamed("System", "ArgumentOutOfRangeException", "capacity");
        _freeList = -1;
        if (capacity > 0)
            Resize(capacity);
    }
    int32_t get_Count() { return _count - _freeCount; }
    // Buckets and entries are sized together by Resize, so the bucket count is also the number of
    // entries that fit.
    int32_t GetRoom() { return _buckets ? _buckets->get_Length() : 0; }

    // Returns the entry index, or -1 when the key is absent. A key object must not change its hash
    // while stored, because the hash picks the chain and is compared with the saved one before
    // KeyEquals runs.
    int32_t FindEntry(const K& key)
    {
        if (!_buckets)
            return -1;
        // Clearing the sign bit keeps the remainder below from being negative and keeps -1 free as
        // the mark in _hashes.
        int32_t h = rt::KeyHash(key) & 0x7fffffff;
        for (int32_t i = _buckets->data()[h % _buckets->get_Length()] - 1; i >= 0; i = _next->data()[i])
            if (_hashes->data()[i] == h && rt::KeyEquals(_keys->data()[i], key))
                return i;
        return -1;
    }
    bool ContainsKey(K key) { return FindEntry(key) >= 0; }
    // Writes to *value on a miss too, replacing what the caller had there with a default V.
    bool TryGetValue(K key, V* value)
    {
        int32_t i = FindEntry(key);
        *value = i >= 0 ? _values->data()[i] : V();
        return i >= 0;
    }
    // Raises for a missing key; TryGetValue is the way to ask without an exception.
    V get_Item(K key)
    {
        int32_t i = FindEntry(key);
        if (i < 0)
            rt::RaiseNamed("System.Collections.Generic", "KeyNotFoundException", "The given key was not present in the dictionary.");
        return _values->data()[i];
    }
    void set_Item(K key, V value) { Insert(key, value, false); }
    void Add(K key, V value) { Insert(key, value, true); }
    bool Remove(K key)
    {
        if (!_buckets)
            return false;
        int32_t h = rt::KeyHash(key) & 0x7fffffff;
        int32_t b = h % _buckets->get_Length();
        // The entry before i in the chain, or -1 while i is the first, in which case the bucket
        // itself must be changed.
        int32_t last = -1;
        for (int32_t i = _buckets->data()[b] - 1; i >= 0; last = i, i = _next->data()[i])
        {
            if (_hashes->data()[i] != h || !rt::KeyEquals(_keys->data()[i], key))
                continue;
            // Unlinks the entry. The bucket stores index plus one while _next stores plain
            // indexes, hence the + 1 in just this branch: a next of -1 becomes 0, an empty bucket.
            if (last < 0)
                _buckets->data()[b] = _next->data()[i] + 1;
            else
                _next->data()[last] = _next->data()[i];
            // From here on the loops over entries pass this slot by.
            _hashes->data()[i] = -1;
            // Reuses the chain link for the free list, so it has to come after the unlinking
            // above, which still reads the old link.
            _next->data()[i] = _freeList;
            // Blanks key and value so that the objects they refer to can be collected.
            _keys->data()[i] = K();
            _values->data()[i] = V();
            _freeList = i;
            ++_freeCount;
            ++_version;
            return true;
        }
        return false;
    }
    // Visits live entries in entry order.
    template<class F>
    void ForEach(F&& f)
    {
        // The callback gets the stored elements themselves, not copies made here. Changing a key
        // through it would leave the entry in the wrong chain.
        for (int32_t i = 0; i < _count; ++i)
            if (_hashes->data()[i] >= 0)
                f(_keys->data()[i], _values->data()[i]);
    }
    Ref<Collections::IEnumerator> GetEnumerator() override;

    typedef rt::TypeList<K, V> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(Dictionary, Object, "mscorlib.dll", "System.Collections.Generic", "Dictionary`2", 2)
    {
        b.Field("_buckets", &Dictionary::_buckets, rt::kFieldPrivate)
            .Field("_hashes", &Dictionary::_hashes, rt::kFieldPrivate)
            .Field("_next", &Dictionary::_next, rt::kFieldPrivate)
            .Field("_keys", &Dictionary::_keys, rt::kFieldPrivate)
            .Field("_values", &Dictionary::_values, rt::kFieldPrivate)
            .Field("_count", &Dictionary::_count, rt::kFieldPrivate)
            .Field("_freeList", &Dictionary::_freeList, rt::kFieldPrivate)
            .Field("_freeCount", &Dictionary::_freeCount, rt::kFieldPrivate)
            .Field("_version", &Dictionary::_version, rt::kFieldPrivate)
            .template Implements<Collections::IEnumerable>()
            .template Ctor<static_cast<void (Dictionary::*)()>(&Dictionary::Ctor)>()
            .template Method<&Dictionary::get_Count>("get_Count")
            .template Method<&Dictionary::ContainsKey>("ContainsKey")
            .template Method<&Dictionary::Remove>("Remove");
    }

private:
    // Moves to arrays of the new size. Entries keep their indexes, so enumeration order survives
    // growth, and the saved hashes spare hashing the keys again. The size must be at least _count.
    void Resize(int32_t size)
    {
        Ref<rt::Array<int32_t>> buckets = rt::NewArray<int32_t>(size);
        Ref<rt::Array<int32_t>> hashes = rt::NewArray<int32_t>(size);
        Ref<rt::Array<int32_t>> next = rt::NewArray<int32_t>(size);
        Ref<rt::Array<K>> keys = rt::NewArray<K>(size);
        Ref<rt::Array<V>> values = rt::NewArray<V>(size);
        for (int32_t i = 0; i < _count; ++i)
        {
            hashes->data()[i] = _hashes->data()[i];
            keys->data()[i] = _keys->data()[i];
            values->data()[i] = _values->data()[i];
            // Matters for free entries, whose free-list links must survive; the links of live ones
            // are rebuilt below.
            next->data()[i] = _next->data()[i];
        }
        for (int32_t i = 0; i < _count; ++i)
        {
            // A free entry belongs to no bucket, and relinking it would destroy the free-list link
            // just copied.
            if (hashes->data()[i] < 0)
                continue;
            // The bucket depends on the table size, so the chains cannot be carried over: hash 8
            // lies in bucket 2 of 3 but in bucket 1 of 7.
            int32_t b = hashes->data()[i] % size;
            next->data()[i] = buckets->data()[b] - 1;
            buckets->data()[b] = i + 1;
        }
        // The fields change together at the end, because the copying above still reads the old
        // arrays.
        _buckets = buckets;
        _hashes = hashes;
        _next = next;
        _keys = keys;
        _values = values;
    }
    // Shared by Add and set_Item; the flag decides whether an existing key is an error or has its
    // value replaced.
    void Insert(const K& key, const V& value, bool add)
    {
        // Creates the table with room for three entries, which also lets the code below use
        // _buckets without a test.
        if (!_buckets)
            Resize(3);
        int32_t existing = FindEntry(key);
        if (existing >= 0)
        {
            if (add)
                rt::RaiseNamed("System", "ArgumentException", "An item with the same key has already been added.");
            _values->data()[existing] = value;
            ++_version;
            return;
        }
        int32_t index;
        // Freed slots are used first, the latest freed one before older ones, so a new key can
        // appear in the middle of the enumeration order.
        if (_freeCount > 0)
        {
            index = _freeList;
            _freeList = _next->data()[index];
            --_freeCount;
        }
        else
        {
            // Reached with no free slot left, so the table is full. Sizes go 3, 7, 15, 31.
            if (_count == _buckets->get_Length())
                Resize(_count * 2 + 1);
            index = _count++;
        }
        int32_t h = rt::KeyHash(key) & 0x7fffffff;
        // Must follow a possible Resize, since the remainder depends on the new bucket count.
        int32_t b = h % _buckets->get_Length();
        _hashes->data()[index] = h;
        // Puts the entry at the head of its chain. With three buckets, key 5 takes entry 0 in
        // bucket 2: next is 0 - 1 = -1 and the bucket becomes 1. Key 8 takes entry 1 in the same
        // bucket: next is 0 and the bucket becomes 2, so a lookup visits entry 1, then 0.
        _next->data()[index] = _buckets->data()[b] - 1;
        _keys->data()[index] = key;
        _values->data()[index] = value;
        _buckets->data()[b] = index + 1;
        ++_version;
    }
};
}  // namespace System::Collections::Generic

namespace System::Collections
{
struct ArrayList : Object, virtual IList
{
    Ref<rt::Array<Ref<Object>>> _items;
    int32_t _size;
    int32_t _version;

    void Ctor();
    int32_t get_Count() override { return _size; }
    Ref<Object> get_Item(int32_t index) override;
    int32_t Add(Ref<Object> value);
    ZERUZ_CLASS(ArrayList, Object, "mscorlib.dll", "System.Collections", "ArrayList") {}
};

// A thin layer over a Dictionary of object references, so strings used as keys match by text. Ctor
// creates the table, and the members need it to exist.
struct Hashtable : Object, virtual IDictionary
{
    Ref<Generic::Dictionary<Ref<Object>, Ref<Object>>> _table;

    void Ctor();
    int32_t get_Count() override { return _table->get_Count(); }
    Ref<Object> get_Item(Ref<Object> key);
    void set_Item(Ref<Object> key, Ref<Object> value);
    // A null key does not raise here; the answer is false because set_Item refuses to store one.
    bool ContainsKey(Ref<Object> key) { return _table->ContainsKey(key); }
    ZERUZ_CLASS(Hashtable, Object, "mscorlib.dll", "System.Collections", "Hashtable") {}
};
}  // namespace System::Collections

namespace System::Text
{
struct StringBuilder : Object
{
    // Capacity, not text: the units from _length on are spare room.
    Ref<rt::Array<char16_t>> _chars;
    int32_t _length;

    void Ctor();
    Ref<StringBuilder> Append(Ref<String> s);
    Ref<StringBuilder> AppendUtf8(const char* utf8);
    Ref<StringBuilder> AppendChar(char16_t c);
    Ref<String> ToString();
    int32_t get_Length() { return _length; }
    ZERUZ_CLASS(StringBuilder, Object, "mscorlib.dll", "System.Text", "StringBuilder") {}
};

struct Encoding : Object
{
    // UTF-8 only; invalid sequences decode to U+FFFD.
    static Ref<rt::Array<uint8_t>> GetBytes(Ref<String> s);
    static Ref<String> GetString(Ref<rt::Array<uint8_t>> bytes, int32_t index, int32_t count);
    ZERUZ_CLASS(Encoding, Object, "mscorlib.dll", "System.Text", "Encoding") {}
};
// Adds no behaviour of its own; the conversions are the static ones of Encoding.
struct UTF8Encoding : Encoding
{
    ZERUZ_CLASS(UTF8Encoding, Encoding, "mscorlib.dll", "System.Text", "UTF8Encoding") {}
};
}  // namespace System::Text

namespace System
{
struct Convert : Object
{
    // Standard alphabet with padding.
    static Ref<String> ToBase64String(Ref<rt::Array<uint8_t>> bytes);
    // Raises FormatException on a character outside the alphabet, a length
    // that is no multiple of 4 or misplaced padding; white space is skipped.
    static Ref<rt::Array<uint8_t>> FromBase64String(Ref<String> text);
    ZERUZ_CLASS(Convert, Object, "mscorlib.dll", "System", "Convert") {}
};

// The general category queries of System.Char over the Unicode character
// database; Char itself is a primitive type, so these are plain statics.
enum class UnicodeCategory : int32_t
{
    // The order matters: values run from 0 to 29, the range tests in Char depend on related
    // categories being adjacent, and CategoryTable stores the values as bytes.
    UppercaseLetter, LowercaseLetter, TitlecaseLetter, ModifierLetter, OtherLetter, NonSpacingMark, SpacingCombiningMark,
    EnclosingMark, DecimalDigitNumber, LetterNumber, OtherNumber, SpaceSeparator, LineSeparator, ParagraphSeparator, Control,
    Format, Surrogate, PrivateUse, ConnectorPunctuation, DashPunctuation, OpenPunctuation, ClosePunctuation,
    InitialQuotePunctuation, FinalQuotePunctuation, OtherPunctuation, MathSymbol, CurrencySymbol, ModifierSymbol, OtherSymbol,
    OtherNotAssigned
};

struct Char
{
    static UnicodeCategory GetUnicodeCategory(char16_t c);
    // Pc, Pd, Ps, Pe, Pi, Pf, Po.
    static bool IsPunctuation(char16_t c);
    // Nd, Nl, No.
    static bool IsNumber(char16_t c);
    // Tests one category, so a titlecase letter such as U+01C5 is neither lower nor upper.
    static bool IsLower(char16_t c) { return GetUnicodeCategory(c) == UnicodeCategory::LowercaseLetter; }
    static bool IsUpper(char16_t c) { return GetUnicodeCategory(c) == UnicodeCategory::UppercaseLetter; }
    // Sm, Sc, Sk, So.
    static bool IsSymbol(char16_t c);
    // A plain range check that does not need the category table; it is true for both the high and
    // the low halves of a pair.
    static bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
    static char16_t ToLower(char16_t c);
};
}  // namespace System

namespace System::IO
{
// Declares no Read or Write, so users hold the concrete stream type, as BinaryWriter and
// BinaryReader do with MemoryStream. Dispose does nothing unless a derived stream overrides it.
struct Stream : Object, virtual IDisposable
{
    void Dispose() override {}
    ZERUZ_CLASS(Stream, Object, "mscorlib.dll", "System.IO", "Stream") {}
};

struct MemoryStream : Stream
{
    Ref<rt::Array<uint8_t>> _buffer;
    // May lie beyond _length after set_Position. _length, in turn, does not exceed the length of
    // _buffer.
    int32_t _position;
    int32_t _length;

    void Ctor();
    void Ctor(Ref<rt::Array<uint8_t>> buffer);
    void Write(const uint8_t* bytes, int32_t count);
    // Reads up to count bytes; the number read.
    int32_t Read(uint8_t* bytes, int32_t count);
    int32_t get_Length() { return _length; }
    int32_t get_Position() { return _position; }
    void set_Position(int32_t p);
    Ref<rt::Array<uint8_t>> ToArray();
    ZERUZ_CLASS(MemoryStream, Stream, "mscorlib.dll", "System.IO", "MemoryStream") {}
};

// Little-endian, as the format is defined.
struct BinaryWriter : Object, virtual IDisposable
{
    Ref<MemoryStream> OutStream;

    void Ctor(Ref<MemoryStream> stream);
    void WriteInt32(int32_t v);
    void WriteInt64(int64_t v);
    void WriteSingle(float v);
    void WriteDouble(double v);
    void WriteByte(uint8_t v);
    void WriteBoolean(bool v);
    void WriteString(Ref<String> s);  // 7-bit encoded length, UTF-8 bytes
    // Nothing is buffered in the writer, as each call goes straight to the stream, so there is
    // nothing to flush. The stream itself is left as it is.
    void Dispose() override {}
    ZERUZ_CLASS(BinaryWriter, Object, "mscorlib.dll", "System.IO", "BinaryWriter") {}
};

struct BinaryReader : Object, virtual IDisposable
{
    Ref<MemoryStream> m_stream;

    void Ctor(Ref<MemoryStream> stream);
    int32_t ReadInt32();
    int64_t ReadInt64();
    float ReadSingle();
    double ReadDouble();
    uint8_t ReadByte();
    bool ReadBoolean();
    Ref<String> ReadString();
    void Dispose() override {}
    ZERUZ_CLASS(BinaryReader, Object, "mscorlib.dll", "System.IO", "BinaryReader") {}

private:
    // The numeric and byte reads and the body of a string go through here, so running out of data
    // raises the same exception for each of them.
    void ReadExactly(uint8_t* out, int32_t count);
};

// A stream over one file of the host.  Opened for reading (the file must
// exist) or for writing (created or truncated); Flush reaches the disk, so
// a write-then-rename leaves either the old file or the whole new one.
struct FileStream : Stream
{
    int32_t _fd;
    bool _writable;

    // mode: 3 = open an existing file to read, 2 = create or truncate to
    // write (the values of the class library's FileMode).
    void Ctor(Ref<String> path, int32_t mode);
    void Write(const uint8_t* bytes, int32_t count);
    // Reads up to count bytes; the number read, 0 at the end.
    int32_t Read(uint8_t* bytes, int32_t count);
    int64_t get_Length();
    void Flush();
    void Dispose() override;
    ZERUZ_CLASS(FileStream, Stream, "mscorlib.dll", "System.IO", "FileStream") {}
};

struct File : Object
{
    static bool Exists(Ref<String> path);
    static void Delete(Ref<String> path);
    // Replaces an existing destination in one step (the host's rename).
    static void Move(Ref<String> from, Ref<String> to);
    static Ref<rt::Array<uint8_t>> ReadAllBytes(Ref<String> path);
    ZERUZ_CLASS(File, Object, "mscorlib.dll", "System.IO", "File") {}
};
}  // namespace System::IO

namespace rt
{
// Links the core library's declarations into any program that starts the runtime.
void CorlibAnchor();
RuntimeClass* EnumClass();

// Enumerators of the generic collections (boxed current values).
template<class T>
struct ListEnumerator : System::Object, virtual System::Collections::IEnumerator
{
    // Refers to the live list and not to a snapshot, so changes made during the iteration are
    // visible.
    Ref<System::Collections::Generic::List<T>> list;
    // Stands at -1 before the first element; MoveNext advances it before testing.
    int32_t index;
    bool MoveNext() override { return ++index < list->_size; }
    // Reads at index without a check of its own, so it may be called just after MoveNext has
    // returned true.
    Ref<System::Object> get_Current() override { return ResultToObject(list->_items->data()[index]); }
    void Reset() override { index = -1; }
    typedef rt::TypeList<T> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(ListEnumerator, System::Object, "mscorlib.dll", "System.Collections.Generic", "ListEnumerator`1", 1)
    {
        b.template Implements<System::Collections::IEnumerator>();
    }
};
}  // namespace rt

template<class T>
rt::Ref<System::Collections::IEnumerator> System::Collections::Generic::List<T>::GetEnumerator()
{
    auto* e = rt::New<rt::ListEnumerator<T>>();
    e->list = this;
    // With 0 here the first MoveNext would step to 1 and skip the first element.
    e->index = -1;
    return e;
}

namespace rt
{
template<class K, class V>
struct DictionaryEnumerator : System::Object, virtual System::Collections::IEnumerator
{
    Ref<System::Collections::Generic::Dictionary<K, V>> dict;
    int32_t index;
    bool MoveNext() override
    {
        // Passes over freed entries: with three entries added and the second removed, it stops at
        // 0 and 2. The limit is _count and not get_Count(), which would be 2 here and would miss
        // the last entry.
        while (++index < dict->_count)
            if (dict->_hashes->data()[index] >= 0)
                return true;
        return false;
    }
    // The key of the current entry (boxed for values).
    Ref<System::Object> get_Current() override { return ResultToObject(dict->_keys->data()[index]); }
    typedef rt::TypeList<K, V> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(DictionaryEnumerator, System::Object, "mscorlib.dll", "System.Collections.Generic", "DictionaryEnumerator`2", 2)
    {
        b.template Implements<System::Collections::IEnumerator>();
    }
};
}  // namespace rt

template<class K, class V>
rt::Ref<System::Collections::IEnumerator> System::Collections::Generic::Dictionary<K, V>::GetEnumerator()
{
    // Placed after DictionaryEnumerator because creating one needs the complete type.
    auto* e = rt::New<rt::DictionaryEnumerator<K, V>>();
    e->dict = this;
    e->index = -1;
    return e;
}
