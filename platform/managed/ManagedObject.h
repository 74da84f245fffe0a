// The managed object model: System::Object and its layout, Ref<T>, strings,
// arrays, boxing, two-phase creation and the class declaration macros.
//
// Layout: vptr at 0, the runtime class at 8, the first field at 16.  Arrays
// keep bounds at 16, length at 24, elements from 32; strings an int32 length
// at 16 and UTF-16 text from 20.  Interfaces are virtual bases, so they sit
// after the fields and never move the first field.
//
// Managed objects come only from RuntimeObjectNew / rt::New; their memory is
// the collector's and zeroed, their C++ destructors run only as finalizers.
// Classes therefore use no default member initialisers: Ctor() sets values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/managed/Metadata.h"

namespace System
{
// Maps C++ types onto runtime metadata and gives managed objects their fixed memory layout.
// ClassOf looks up a type's record and, on first use, has MakeClass build it: the type's
// rt_Describe receives a ClassBuilder, which records fields by measured offset and methods through
// Invoker thunks. TypeOf expresses C++ signatures as metadata types along the way. New obtains a
// raw object for that record and then runs its Ctor, and code holds the result through Ref. The
// registration macros at the end supply the names, bases and descriptions that MakeClass reads.
struct Object;
struct String;
struct Array;
struct Exception;
}  // namespace System

namespace rt
{
template<class T>
class Ref;
template<class T>
struct Array;
template<class T>
struct ClassBuilder;

// Allocation behind every managed object: zeroed collector memory; atomic
// memory is never scanned for references.
void* AllocateManaged(size_t size, bool hasReferences);
void RegisterFinalizer(System::Object* object);
// Drops the object's finalizer (the class library's GC.SuppressFinalize).
void SuppressFinalize(System::Object* object);

// Raising forms used by the inline helpers (defined by the runtime).
[[noreturn]] void RaiseNullReference();
[[noreturn]] void RaiseIndexOutOfRange();
[[noreturn]] void RaiseObject(System::Object* exception);

// Lets templates tell a Ref from other types. Pointee exists only in the specialisation below, so
// test value before using it.
template<class T>
struct IsRef : std::false_type
{
};
template<class T>
struct IsRef<Ref<T>> : std::true_type
{
    typedef T Pointee;
};

// Detects the marker that the declaration macros put into a class body. The marker is an inherited
// static member, so a C++ subclass without a declaration of its own qualifies too.
template<class T>
inline constexpr bool kIsManagedClass = std::is_class_v<T> && requires { T::rt_IsManagedClass; };
template<class T>
inline constexpr bool kIsManagedStruct = std::is_class_v<T> && requires { T::rt_IsManagedStruct; };

// One slot per C++ type. ClassOf reads klass without a lock; MakeClass fills building before it
// resolves bases or fields, so that a type which mentions itself passes the unfinished record on
// to PublishClass.
template<class T>
struct ClassSlot
{
    static inline std::atomic<RuntimeClass*> klass{nullptr};
    static inline RuntimeClass* building = nullptr;  // under the metadata lock only
};

template<class... T>
struct TypeList
{
};

// The class of a managed class, struct, enum or primitive type.
template<class T>
RuntimeClass* ClassOf();

// Object pointer <-> typed pointer, through dynamic_cast for interfaces.
template<class T>
inline T* FromObject(System::Object* o);
// The inverse of FromObject. An interface pointer points at a base subobject somewhere after the
// fields, so it must come through here before it is treated as the start of an object.
template<class T>
inline System::Object* ToObject(T* p);
}  // namespace rt

namespace System
{
struct Object
{
    // Deliberately sets nothing, rt_class included, because construction runs over memory whose
    // contents must be left alone.
    Object() {}
    virtual ~Object() {}
    // Engine wrappers answer true once their native object is gone, so a
    // reference to them compares equal to null.
    virtual bool ScriptingEqualsNull() const { return false; }
    // Derived from the address, in step with the identity test in Equals: an object at 0x1000
    // hashes to 0x200. A class that compares by content has to override both together.
    virtual int32_t GetHashCode() const { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) >> 3); }
    virtual bool Equals(const Object* other) const { return other == this; }
    void Ctor() {}

    // Sits at byte 8, right after the vptr. The array view rt::Array repeats this position by
    // hand.
    rt::RuntimeClass* rt_class;

    static constexpr bool rt_IsManagedClass = true;
    static void rt_Describe(rt::ClassBuilder<Object>& b);
    static constexpr const char* rt_Assembly = "mscorlib.dll";
    static constexpr const char* rt_Namespace = "System";
    static constexpr const char* rt_Name = "Object";
    static constexpr int rt_GenericArity = 0;
    // A void base ends the chain: MakeClass then links the class without a parent.
    typedef void rt_Base;
    typedef void rt_Declaring;
};
// Boxed values and the first field of every class rely on starting at byte 16, so a new member or
// a second vptr here must stop the build.
static_assert(sizeof(Object) == 16, "managed header is 16 bytes");
}  // namespace System

namespace rt
{
// Declared ahead of its definition because the two conversions below need it, while rt::Array is
// only defined further down.
template<class T>
struct ArrayTraits;

// Arrays are reinterpreted, since rt::Array is not a C++ subclass of Object. Classes use
// static_cast, which does not check the object's real type, so the caller must know it. Interfaces
// need dynamic_cast to find their subobject, and give null if the object does not implement them.
template<class T>
inline T* FromObject(System::Object* o)
{
    if constexpr (ArrayTraits<T>::value)
        return reinterpret_cast<T*>(o);
    else if constexpr (std::is_base_of_v<System::Object, T>)
        return static_cast<T*>(o);
    else
        return o ? dynamic_cast<T*>(o) : nullptr;
}
template<class T>
inline System::Object* ToObject(T* p)
{
    if constexpr (ArrayTraits<T>::value)
        return reinterpret_cast<System::Object*>(p);
    else if constexpr (std::is_base_of_v<System::Object, T>)
        return static_cast<System::Object*>(p);
    else
        return p ? dynamic_cast<System::Object*>(p) : nullptr;
}

// A reference held by script code.  `->` on null, or on an engine wrapper
// whose native object is gone, raises NullReferenceException.
template<class T>
class Ref
{
public:
    Ref() : m_Ptr(nullptr) {}
    Ref(std::nullptr_t) : m_Ptr(nullptr) {}
    Ref(T* p) : m_Ptr(p) {}
    // Accepts only conversions that C++ itself allows between the pointers, such as derived to
    // base. Anything narrower has to go through Cast.
    template<class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : m_Ptr(other.Get())
    {
    }

    // Returns the raw pointer with no check, so it may be null or point at a wrapper whose native
    // object is gone.
    T* Get() const { return m_Ptr; }
    System::Object* GetObject() const { return ToObject<T>(m_Ptr); }
    // Wider than a pointer test: a non-null pointer also counts as null when the object reports
    // ScriptingEqualsNull. GetObject tells the two cases apart, as it still returns the wrapper.
    bool IsNull() const
    {
        if (m_Ptr == nullptr)
            return true;
        System::Object* o = ToObject<T>(m_Ptr);
        return o == nullptr || o->ScriptingEqualsNull();
    }
    explicit operator bool() const { return !IsNull(); }
    T* operator->() const
    {
        if (IsNull())
            RaiseNullReference();
        return m_Ptr;
    }
    T& operator*() const { return *operator->(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.IsNull(); }
    // Two references that both count as null are equal even if one holds a dead wrapper and the
    // other nullptr. Otherwise the object addresses decide, so an interface reference equals a
    // class reference to the same object although their stored pointers differ.
    template<class U>
    bool operator==(const Ref<U>& other) const
    {
        if (IsNull() && other.IsNull())
            return true;
        return GetObject() == other.GetObject();
    }

private:
    // A plain pointer with no reference count; for an interface type it points at the interface
    // subobject, not at the object's header.
    T* m_Ptr;
};

// Yields null instead of raising when the object is not a T, so test the result before using it.
template<class T, class U>
inline Ref<T> Cast(const Ref<U>& r)
{
    System::Object* o = r.GetObject();
    return Ref<T>(o ? dynamic_cast<T*>(o) : nullptr);
}
}  // namespace rt

namespace System
{
template<class T>
using Ref = rt::Ref<T>;

// The text runs on past the end of the struct, so sizeof(String) covers just the first character
// and says nothing about the size of a real string. The length counts UTF-16 units; a character
// outside the basic plane takes two.
struct String : Object
{
    int32_t m_stringLength;
    char16_t m_firstChar;

    int32_t get_Length() const { return m_stringLength; }
    const char16_t* Chars() const { return &m_firstChar; }
    char16_t* Chars() { return &m_firstChar; }
    int32_t GetHashCode() const override;
    bool Equals(const Object* other) const override;

    static constexpr bool rt_IsManagedClass = true;
    static void rt_Describe(rt::ClassBuilder<String>& b);
    static constexpr const char* rt_Assembly = "mscorlib.dll";
    static constexpr const char* rt_Namespace = "System";
    static constexpr const char* rt_Name = "String";
    static constexpr int rt_GenericArity = 0;
    typedef Object rt_Base;
    typedef void rt_Declaring;
};

struct Array : Object
{
    void* bounds;
    // Held in pointer width, while get_Length narrows it to the int32_t that managed code expects.
    uintptr_t max_length;

    int32_t get_Length() const { return static_cast<int32_t>(max_length); }
    // The constant equals the size of the header fields above: 16 bytes of Object, 8 of bounds and
    // 8 of max_length.
    void* Elements() { return reinterpret_cast<char*>(this) + 32; }

    static constexpr bool rt_IsManagedClass = true;
    static void rt_Describe(rt::ClassBuilder<Array>& b);
    static constexpr const char* rt_Assembly = "mscorlib.dll";
    static constexpr const char* rt_Namespace = "System";
    static constexpr const char* rt_Name = "Array";
    static constexpr int rt_GenericArity = 0;
    typedef Object rt_Base;
    typedef void rt_Declaring;
};

// Adds no fields, which is what keeps the value inside a Boxed at byte 16.
struct ValueType : Object
{
    static constexpr bool rt_IsManagedClass = true;
    static void rt_Describe(rt::ClassBuilder<ValueType>& b);
    static constexpr const char* rt_Assembly = "mscorlib.dll";
    static constexpr const char* rt_Namespace = "System";
    static constexpr const char* rt_Name = "ValueType";
    static constexpr int rt_GenericArity = 0;
    typedef Object rt_Base;
    typedef void rt_Declaring;
};
}  // namespace System

namespace rt
{
// Typed one-dimensional array; elements from byte 32.  A view of the same
// memory as System::Array, deliberately not a C++ subclass: arrays are made
// for an element class at run time, so no C++ object of this type exists.
template<class T>
struct Array
{
    // These four members must match System::Array in order and size, because pointers are
    // reinterpreted between the two types.
    void* rt_vptr;
    RuntimeClass* rt_class;
    void* bounds;
    uintptr_t max_length;

    int32_t get_Length() const { return static_cast<int32_t>(max_length); }
    T* data() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + 32); }
    T& operator[](int32_t index)
    {
        // Checks against the full-width length rather than the narrowed get_Length. For length 3,
        // indexes 0 to 2 pass, while -1 and 3 raise.
        if (index < 0 || static_cast<uintptr_t>(index) >= max_length)
            RaiseIndexOutOfRange();
        return data()[index];
    }
};

// A boxed value: the value at byte 16.
template<class V>
struct Boxed : System::ValueType
{
    // Unbox reads from this position by a fixed offset, without going through this type.
    V m_value;
};

// --- types of C++ declarations ------------------------------------------

template<class T>
struct ManagedEnum;  // specialised by ZERUZ_ENUM

// True only where the ZERUZ_ENUM specialisation is visible, which is why that macro belongs in the
// header beside the enum.
template<class T>
inline constexpr bool kIsManagedEnum = std::is_enum_v<T> && requires { ManagedEnum<T>::kName; };

template<class T>
struct ArrayTraits : std::false_type
{
};
template<class E>
struct ArrayTraits<rt::Array<E>> : std::true_type
{
    typedef E Element;
};

// Returns 0 for anything that is not a primitive, and callers use that as their test. The
// comparison is exact: char16_t is a character while uint16_t is a number, and long long is named
// separately because int64_t may be a different type of the same size.
template<class T>
constexpr int PrimitiveKindOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return kTypeBoolean;
    else if constexpr (std::is_same_v<T, char16_t>)
        return kTypeChar;
    else if constexpr (std::is_same_v<T, int8_t>)
        return kTypeI1;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return kTypeU1;
    else if constexpr (std::is_same_v<T, int16_t>)
        return kTypeI2;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return kTypeU2;
    else if constexpr (std::is_same_v<T, int32_t>)
        return kTypeI4;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return kTypeU4;
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, long long>)
        return kTypeI8;
    else if constexpr (std::is_same_v<T, uint64_t> || std::is_same_v<T, unsigned long long>)
        return kTypeU8;
    else if constexpr (std::is_same_v<T, float>)
        return kTypeR4;
    else if constexpr (std::is_same_v<T, double>)
        return kTypeR8;
    else if constexpr (std::is_same_v<T, void*> || std::is_same_v<T, const void*>)
        return kTypeI;  // untyped native pointers pass as IntPtr; typed ones by reference
    else
        return 0;
}

// An array type leads to the one-dimensional array class of its element, so
// Ref<rt::Array<uint8_t>> resolves through ClassOf<uint8_t>.
template<class T>
RuntimeClass* ClassOfReference()
{
    if constexpr (ArrayTraits<T>::value)
        return ArrayClassOf(ClassOf<typename ArrayTraits<T>::Element>(), 1);
    else
        return ClassOf<T>();
}

// The metadata type of a C++ field, parameter or return type.
template<class T>
const RuntimeType* TypeOf()
{
    // The order of the cases matters. A pointer to a managed class is an object reference and must
    // be caught before the general pointer case, which means by reference. So Ref<String> and
    // String* both give String's byval type, int32_t* gives the byref type of int32_t, and void*
    // counts as a primitive.
    typedef std::remove_cv_t<T> U;
    if constexpr (std::is_void_v<U>)
        return MakeType(kTypeVoid, nullptr, false, 0);
    else if constexpr (IsRef<U>::value)
        return TypeOf<typename IsRef<U>::Pointee*>();
    else if constexpr (std::is_pointer_v<U> && IsRef<std::remove_cv_t<std::remove_pointer_t<U>>>::value)
    {
        // Address of an object slot: an out parameter.
        const RuntimeType* t = TypeOf<std::remove_cv_t<std::remove_pointer_t<U>>>();
        // Keeps the kind and class of the referenced type, and adds the by-reference mark and the
        // out flag.
        return MakeType(t->kind, t->klass, true, kParamOut);
    }
    else if constexpr (std::is_pointer_v<U> && (kIsManagedClass<std::remove_cv_t<std::remove_pointer_t<U>>> ||
                                                 ArrayTraits<std::remove_cv_t<std::remove_pointer_t<U>>>::value ||
                                                 std::is_polymorphic_v<std::remove_pointer_t<U>>))
    {
        typedef std::remove_cv_t<std::remove_pointer_t<U>> P;
        RuntimeClass* k = ClassOfReference<P>();
        return &k->byval;
    }
    else if constexpr (std::is_pointer_v<U> && PrimitiveKindOf<U>() == 0)
    {
        // Pointer to a value: passed by reference.
        const RuntimeType* t = TypeOf<std::remove_cv_t<std::remove_pointer_t<U>>>();
        return &t->klass->byref;
    }
    else if constexpr (PrimitiveKindOf<U>() != 0)
        return &PrimitiveClass(PrimitiveKindOf<U>())->byval;
    else
        return &ClassOf<U>()->byval;
}

// --- argument and result conversion for invoker thunks ------------------------

template<class P>
inline P ArgFrom(void* a)
{
    // Defines what each args entry holds: for an object, the object pointer itself; for a
    // by-reference parameter, the address to pass on; for a plain value, void* included, the
    // address of the value to read. A caller that passes an int directly instead of its address
    // would make the last case dereference it.
    typedef std::remove_cv_t<std::remove_reference_t<P>> U;
    if constexpr (IsRef<U>::value)
        return U(FromObject<typename IsRef<U>::Pointee>(static_cast<System::Object*>(a)));
    else if constexpr (std::is_pointer_v<U> && (kIsManagedClass<std::remove_cv_t<std::remove_pointer_t<U>>> ||
                                                 ArrayTraits<std::remove_cv_t<std::remove_pointer_t<U>>>::value))
        return static_cast<U>(FromObject<std::remove_cv_t<std::remove_pointer_t<U>>>(static_cast<System::Object*>(a)));
    else if constexpr (std::is_pointer_v<U> && PrimitiveKindOf<U>() == 0)
        return static_cast<U>(a);
    else
        return *static_cast<U*>(a);
}

System::Object* BoxValue(RuntimeClass* klass, const void* value);

template<class R>
inline System::Object* ResultToObject(R&& r)
{
    // A Ref is turned back into its object pointer, which matters for interface results. Values go
    // through a local because BoxValue needs an address to read from; that address is valid only
    // during the call.
    typedef std::remove_cv_t<std::remove_reference_t<R>> U;
    if constexpr (IsRef<U>::value)
        return r.GetObject();
    else if constexpr (std::is_pointer_v<U> && (kIsManagedClass<std::remove_cv_t<std::remove_pointer_t<U>>> ||
                                                 ArrayTraits<std::remove_cv_t<std::remove_pointer_t<U>>>::value))
        return ToObject(r);
    else
    {
        U v = r;
        return BoxValue(TypeOf<U>()->klass, &v);
    }
}

template<class F>
struct FnTraits;
// Splits a member function pointer into class, result and parameters. References are stripped from
// the parameters, so const int32_t& is described like int32_t.
template<class C, class R, class... A>
struct FnTraits<R (C::*)(A...)>
{
    typedef C Class;
    typedef R Result;
    static constexpr bool kInstance = true;
    static std::vector<const RuntimeType*> Params() { return {TypeOf<std::remove_reference_t<A>>()...}; }
};
template<class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)>
{
};
// Matches free functions and static member functions, which share the same pointer type. Class is
// void because there is no receiver.
template<class R, class... A>
struct FnTraits<R (*)(A...)>
{
    typedef void Class;
    typedef R Result;
    static constexpr bool kInstance = false;
    static std::vector<const RuntimeType*> Params() { return {TypeOf<std::remove_reference_t<A>>()...}; }
};

// Gives every described function one common signature: an object pointer and an array of arguments
// in, an object pointer out. F is a template argument, so each function gets its own Invoke and no
// function pointer has to be stored for the call.
template<auto F, class Sig = decltype(F)>
struct Invoker;

template<auto F, class C, class R, class... A>
struct Invoker<F, R (C::*)(A...)>
{
    // The index sequence pairs args[I] with the I-th parameter type. No count is passed, so the
    // caller must supply as many entries as FnTraits lists in Params.
    template<size_t... I>
    static System::Object* Call(void* self, void** args, std::index_sequence<I...>)
    {
        C* c = FromObject<C>(static_cast<System::Object*>(self));
        if (c == nullptr)
            RaiseNullReference();
        if constexpr (std::is_void_v<R>)
        {
            (c->*F)(ArgFrom<A>(args[I])...);
            // A void method and a method that returns a null reference look alike here; the
            // recorded return type tells them apart.
            return nullptr;
        }
        else
            return ResultToObject((c->*F)(ArgFrom<A>(args[I])...));
    }
    static System::Object* Invoke(void* self, void** args) { return Call(self, args, std::index_sequence_for<A...>{}); }
};
// Const member functions have a distinct pointer type and would not match the specialisation
// above.
template<auto F, class C, class R, class... A>
struct Invoker<F, R (C::*)(A...) const>
{
    template<size_t... I>
    static System::Object* Call(void* self, void** args, std::index_sequence<I...>)
    {
        const C* c = FromObject<C>(static_cast<System::Object*>(self));
        if (c == nullptr)
            RaiseNullReference();
        if constexpr (std::is_void_v<R>)
        {
            (c->*F)(ArgFrom<A>(args[I])...);
            return nullptr;
        }
        else
            return ResultToObject((c->*F)(ArgFrom<A>(args[I])...));
    }
    static System::Object* Invoke(void* self, void** args) { return Call(self, args, std::index_sequence_for<A...>{}); }
};
template<auto F, class R, class... A>
struct Invoker<F, R (*)(A...)>
{
    template<size_t... I>
    static System::Object* Call(void** args, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
        {
            F(ArgFrom<A>(args[I])...);
            return nullptr;
        }
        else
            return ResultToObject(F(ArgFrom<A>(args[I])...));
    }
    // The receiver is ignored, so static functions can be invoked with null.
    static System::Object* Invoke(void*, void** args) { return Call(args, std::index_sequence_for<A...>{}); }
};

// --- class builder -------------------------------------------------------------

struct ClassBuilderBase
{
    RuntimeClass* klass;
    // Used to measure field addresses. It is null for interfaces, abstract classes and enums,
    // which have no sample instance.
    const void* sample;  // a raw object (classes) or a value (structs)
    // A struct field at offset 4 is recorded at 20, because in a boxed value it follows the
    // 16-byte header.
    uint32_t fieldBase;  // 16 for struct fields (boxed offsets), else 0
    // These two let a chained call refine the entry added just before it, so the order of calls in
    // rt_Describe is significant.
    RuntimeField* lastField = nullptr;
    RuntimeMethod* lastMethod = nullptr;

    void AddField(const char* name, uint32_t offset, const RuntimeType* type, uint32_t flags);
    void AddStaticField(const char* name, void* address, const RuntimeType* type, uint32_t flags);
    void AddMethod(const char* name, InvokerFn fn, bool instance, const RuntimeType* ret,
                   std::vector<const RuntimeType*> params, uint32_t flags);
    void AddAttribute(RuntimeClass* attribute);
    void AddInterface(RuntimeClass* iface);
};

template<class Self>
struct ClassBuilder : ClassBuilderBase
{
    template<class C, class T>
    ClassBuilder& Field(const char* name, T C::*member, uint32_t flags = kFieldPublic)
    {
        const Self* s = static_cast<const Self*>(sample);
        // The member may belong to a base C of Self. Converting the pointer first and then
        // measuring from s includes the position of that base.
        const C* c = s;
        uint32_t off = static_cast<uint32_t>(reinterpret_cast<const char*>(&(c->*member)) - reinterpret_cast<const char*>(s));
        AddField(name, off + fieldBase, TypeOf<T>(), flags);
        return *this;
    }
    template<class T>
    ClassBuilder& StaticField(const char* name, T* address, uint32_t flags = kFieldPublic)
    {
        AddStaticField(name, address, TypeOf<T>(), flags | kFieldStatic);
        return *this;
    }
    template<auto F>
    ClassBuilder& Method(const char* name, uint32_t flags = kMethodPublic)
    {
        typedef FnTraits<decltype(F)> Tr;
        AddMethod(name, &Invoker<F>::Invoke, Tr::kInstance, TypeOf<typename Tr::Result>(), Tr::Params(),
                  flags | (Tr::kInstance ? 0u : kMethodStatic));
        // Only plain functions have an address that can be kept as a void pointer; a member
        // function pointer cannot be converted that way. AddMethod must have set lastMethod by
        // now.
        if constexpr (!Tr::kInstance)
            lastMethod->native = reinterpret_cast<const void*>(F);
        return *this;
    }
    template<auto F>
    ClassBuilder& Ctor()
    {
        return Method<F>(".ctor");
    }
    // A method the caller describes by hand (generic definitions, by-name
    // fixtures): the invoker receives the object and the argument pointers.
    ClassBuilder& RawMethod(const char* name, InvokerFn fn, bool instance, const RuntimeType* ret,
                            std::vector<const RuntimeType*> params, uint32_t flags = kMethodPublic)
    {
        AddMethod(name, fn, instance, ret, std::move(params), flags | (instance ? 0u : kMethodStatic));
        return *this;
    }
    // Marks the method added last and does nothing if there is none yet, so call it right after
    // Method or RawMethod.
    ClassBuilder& GenericMethod()
    {
        if (lastMethod)
            lastMethod->generic = true;
        return *this;
    }
    template<class A>
    ClassBuilder& Attribute()
    {
        AddAttribute(ClassOf<A>());
        return *this;
    }
    // A former key of the last field (its FormerlySerializedAs name).
    ClassBuilder& FormerName(const char* oldName)
    {
        // Without an earlier field the name is silently dropped. Repeated calls add further names
        // to the same field.
        if (lastField)
            lastField->formerNames.push_back(oldName);
        return *this;
    }
    // Attaches to the class record itself, so unlike FormerName or GenericMethod it may stand
    // anywhere in the chain.
    template<class A>
    ClassBuilder& ClassAttribute()
    {
        klass->attributes.push_back(ClassOf<A>());
        return *this;
    }
    template<class I>
    ClassBuilder& Implements()
    {
        AddInterface(ClassOf<I>());
        return *this;
    }
    ClassBuilder& Flags(uint32_t f)
    {
        // Flags are only added here; those set by MakeClass stay in place.
        klass->flags |= f;
        return *this;
    }
    ClassBuilder& Finalizer()
    {
        // The destructor is virtual, so the most derived one runs even when Self is a base of the
        // object's class. It ends the object but does not free its memory.
        klass->finalize = [](System::Object* o) { static_cast<Self*>(o)->~Self(); };
        return *this;
    }
};

// Builds the record of a managed class, struct or interface.  Declared here,
// instantiated wherever ClassOf<T> is first used.
template<class T>
RuntimeClass* MakeClass();

template<class T>
RuntimeClass* ClassOf()
{
    // Qualifiers are removed so that const T and T share one slot. Ref<T>, T* and T itself all
    // lead to the same record.
    typedef std::remove_cv_t<T> U;
    if constexpr (PrimitiveKindOf<U>() != 0)
        return PrimitiveClass(PrimitiveKindOf<U>());
    else if constexpr (IsRef<U>::value)
        return ClassOfReference<typename IsRef<U>::Pointee>();
    else if constexpr (std::is_pointer_v<U>)
        return ClassOfReference<std::remove_cv_t<std::remove_pointer_t<U>>>();
    else if constexpr (ArrayTraits<U>::value)
        return ClassOfReference<U>();
    else
    {
        // Once the class is published, this load is the whole cost. The acquire order keeps a
        // thread that sees the pointer from reading the record as it was before publication.
        RuntimeClass* k = ClassSlot<U>::klass.load(std::memory_order_acquire);
        if (k != nullptr)
            return k;
        return PublishClass(ClassSlot<U>::klass, ClassSlot<U>::building, &MakeClass<U>);
    }
}

RuntimeClass* NewClassRecord(const char* assembly, const char* ns, const char* name);
// The pointer argument exists only so that the compiler can deduce A; its value is never read. The
// classes are appended in declaration order.
template<class... A>
void CollectGenericArgs(RuntimeClass* k, TypeList<A...>*)
{
    (k->genericArgs.push_back(TypeOf<A>()->klass), ...);
}
void LinkClass(RuntimeClass* klass, RuntimeClass* parent, RuntimeClass* declaring);

template<class T>
RuntimeClass* MakeClass()
{
    if constexpr (kIsManagedEnum<T>)
    {
        typedef ManagedEnum<T> E;
        RuntimeClass* k = NewClassRecord(E::kAssembly, E::kNamespace, E::kName);
        // Set before any other class is looked up, because those lookups can lead back to this
        // type.
        ClassSlot<T>::building = k;
        typedef std::underlying_type_t<T> B;
        LinkClass(k, ClassOf<System::ValueType>(), nullptr);  // System.Enum set by the runtime
        k->valueType = true;
        k->isEnum = true;
        k->typeKind = kTypeValueType;
        k->enumBase = PrimitiveClass(PrimitiveKindOf<B>());
        k->valueSize = sizeof(T);
        // Added up by hand because sizeof(Boxed<T>) would include tail padding: a one-byte enum
        // takes 17 bytes here.
        k->instanceSize = 16 + sizeof(T);
        k->hasReferences = false;
        k->flags |= kClassSealed;
        k->construct = [](void* m) { new (m) Boxed<T>; };
        // Needs no sample, since the single field is given its final offset of 16 directly and
        // AddField is called without the offset arithmetic of Field.
        ClassBuilderBase b{k, nullptr, 16};
        b.AddField("value__", 16, &k->enumBase->byval, kFieldPublic);
        // A record that cannot be finished is reported as null to PublishClass.
        return FinishClass(k) ? k : nullptr;
    }
    else if constexpr (kIsManagedStruct<T>)
    {
        RuntimeClass* k = NewClassRecord(T::rt_Assembly, T::rt_Namespace, T::rt_Name);
        ClassSlot<T>::building = k;
        LinkClass(k, ClassOf<System::ValueType>(), nullptr);
        k->valueType = true;
        k->typeKind = kTypeValueType;
        k->valueSize = sizeof(T);
        k->instanceSize = 16 + sizeof(T);
        k->hasReferences = T::rt_HasReferences;
        k->flags |= kClassSealed;
        k->construct = [](void* m) { new (m) Boxed<T>; };
        // Exists only to have its field addresses measured; its values are not read here.
        T sample{};
        ClassBuilder<T> b{{k, &sample, 16}};
        T::rt_Describe(b);
        return FinishClass(k) ? k : nullptr;
    }
    else
    {
        RuntimeClass* k = NewClassRecord(T::rt_Assembly, T::rt_Namespace, T::rt_Name);
        ClassSlot<T>::building = k;
        // The base and the enclosing class are looked up through ClassOf before LinkClass, so
        // describing a derived class first builds the chain above it.
        RuntimeClass* parent = nullptr;
        if constexpr (!std::is_void_v<typename T::rt_Base>)
            parent = ClassOf<typename T::rt_Base>();
        RuntimeClass* declaring = nullptr;
        if constexpr (!std::is_void_v<typename T::rt_Declaring>)
            declaring = ClassOf<typename T::rt_Declaring>();
        LinkClass(k, parent, declaring);
        k->generic = T::rt_GenericArity > 0;
        if constexpr (T::rt_GenericArity > 0)
        {
            k->inflated = true;
            // A generic class must declare rt_GenericArgs itself as a TypeList; the macro supplies
            // only the arity.
            CollectGenericArgs(k, static_cast<typename T::rt_GenericArgs*>(nullptr));
        }
        // Interfaces are recognised by not deriving from Object. They have no instances of their
        // own, hence size 0 and no construct function.
        if constexpr (!std::is_base_of_v<System::Object, T>)
        {
            k->isInterface = true;
            k->flags |= kClassInterface | kClassAbstract;
            k->instanceSize = 0;
            ClassBuilder<T> b{{k, nullptr, 0}};
            T::rt_Describe(b);
        }
        else
        {
            k->instanceSize = sizeof(T);
            // An abstract class cannot be instantiated in C++, so neither a construct function nor
            // a sample can be made for it.
            if constexpr (std::is_abstract_v<T>)
            {
                k->flags |= kClassAbstract;
                ClassBuilder<T> b{{k, nullptr, 0}};
                T::rt_Describe(b);
            }
            else
            {
                // Written without parentheses on purpose: T() could zero the whole block when T
                // has an implicit constructor, wiping what the header already holds. This form
                // runs the constructors, which set the vptrs.
                k->construct = [](void* m) { new (m) T; };
                // Throws with the static type T*, so a C++ handler for T* or for a pointer to one
                // of its bases matches. Throwing the Object* itself would match only handlers for
                // Object*.
                k->raise = [](System::Object* o) { throw static_cast<T*>(o); };
                // Offsets are read from a real raw object in scratch memory.
                alignas(T) unsigned char scratch[sizeof(T)];
                std::memset(scratch, 0, sizeof(T));
                // Only the C++ constructors run, not Ctor. The sample is never destroyed, because
                // a managed class's destructor is its finalizer and must not run for something
                // that was never a real object.
                T* sample = new (scratch) T;
                ClassBuilder<T> b{{k, sample, 0}};
                T::rt_Describe(b);
            }
        }
        return FinishClass(k) ? k : nullptr;
    }
}

// --- creation -----------------------------------------------------------------

System::Object* NewObject(RuntimeClass* klass);  // zeroed, vptrs only

// Both phases: the raw object, then its managed constructor.
template<class T, class... A>
inline T* New(A&&... args)
{
    // The arguments choose among T's Ctor overloads, so New<FileStream>(path, 3) ends in
    // FileStream::Ctor(path, 3). If T declares no Ctor, the one it inherits runs, and Object's
    // does nothing. A raise from Ctor leaves this function without returning the object.
    T* o = static_cast<T*>(NewObject(ClassOf<T>()));
    o->Ctor(std::forward<A>(args)...);
    return o;
}

template<class V>
inline System::Object* Box(const V& value)
{
    return BoxValue(ClassOf<V>(), &value);
}
// Checks neither for null nor for the type: o must be a box holding exactly a V, and V must be a
// type that can be copied byte by byte.
template<class V>
inline V Unbox(System::Object* o)
{
    V v;
    std::memcpy(&v, reinterpret_cast<char*>(o) + 16, sizeof(V));
    return v;
}

System::Array* NewArrayOf(RuntimeClass* element, int64_t length);
template<class T>
inline rt::Array<T>* NewArray(int64_t length)
{
    // The cast relies on both array types having the same header, with the elements at byte 32.
    return reinterpret_cast<rt::Array<T>*>(NewArrayOf(ClassOf<T>(), length));
}

// The length counts UTF-8 bytes, not characters, so text containing zero bytes can be passed as
// well.
System::String* NewString(const char* utf8, size_t byteLength);
System::String* NewString(const char* utf8);
System::String* NewStringUtf16(const char16_t* chars, int32_t length);
std::string ToUtf8(const System::String* s);

// Declaration in the linker section: every class that names an assembly is
// filed in its image at start-up.
#define ZERUZ_MANAGED_SECTION __attribute__((used, section("zeruz_managed_classes"), aligned(sizeof(void*))))
// Two steps are needed: operands of ## are not expanded, so pasting directly would produce the
// word __COUNTER__ instead of its number, and all registrations in a file would share one name.
#define ZERUZ_CAT_(a, b) a##b
#define ZERUZ_CAT(a, b) ZERUZ_CAT_(a, b)
}  // namespace rt

// Inside a class body: its identity, base and (following block) description.
#define ZERUZ_CLASS_COMMON(Self, Base, Declaring, Asm, Ns, Name, Arity) \
public:                                                              \
    static constexpr bool rt_IsManagedClass = true;                  \
    static constexpr const char* rt_Assembly = Asm;                  \
    static constexpr const char* rt_Namespace = Ns;                  \
    static constexpr const char* rt_Name = Name;                     \
    static constexpr int rt_GenericArity = Arity;                    \
    typedef Base rt_Base;                                            \
    typedef Declaring rt_Declaring;                                  \
    static void rt_Describe([[maybe_unused]] ::rt::ClassBuilder<Self>& b)

#define ZERUZ_CLASS(Self, Base, Asm, Ns, Name) ZERUZ_CLASS_COMMON(Self, Base, void, Asm, Ns, Name, 0)
// The namespace is left empty because the nested class is tied to Outer through rt_Declaring,
// which MakeClass resolves and links.
#define ZERUZ_NESTED_CLASS(Self, Base, Outer, Asm, Name) ZERUZ_CLASS_COMMON(Self, Base, Outer, Asm, "", Name, 0)
#define ZERUZ_GENERIC_CLASS(Self, Base, Asm, Ns, Name, Arity) ZERUZ_CLASS_COMMON(Self, Base, void, Asm, Ns, Name, Arity)
// The base is void, so the interface is linked without a parent.
#define ZERUZ_INTERFACE(Self, Asm, Ns, Name)             \
    static constexpr bool rt_IsInterface = true;         \
    ZERUZ_CLASS_COMMON(Self, void, void, Asm, Ns, Name, 0)

// Inside a struct body (a plain value type); HasRefs says whether any
// field holds a managed reference.
#define ZERUZ_STRUCT(Self, Asm, Ns, Name, HasRefs)      \
    static constexpr bool rt_IsManagedStruct = true;    \
    static constexpr bool rt_HasReferences = HasRefs;   \
    static constexpr const char* rt_Assembly = Asm;     \
    static constexpr const char* rt_Namespace = Ns;     \
    static constexpr const char* rt_Name = Name;        \
    static void rt_Describe([[maybe_unused]] ::rt::ClassBuilder<Self>& b)

// At global scope, in the header beside the enum: a C++ enum as a managed
// enum of its underlying type (ZERUZ_REGISTER it once in a source file).
#define ZERUZ_ENUM(Type, Asm, Ns, Name)                 \
    template<>                                          \
    struct rt::ManagedEnum<Type>                        \
    {                                                   \
        static constexpr const char* kAssembly = Asm;   \
        static constexpr const char* kNamespace = Ns;   \
        static constexpr const char* kName = Name;      \
    };

// At namespace scope, once per class: files the class in its image.
#define ZERUZ_REGISTER(...)                                                                         \
    namespace                                                                                        \
    {                                                                                                \
    ZERUZ_MANAGED_SECTION const ::rt::ClassDecl ZERUZ_CAT(zeruz_class_decl_, __COUNTER__) = {         \
        [] { return ::rt::ClassOf<__VA_ARGS__>(); }};                                                \
    }
