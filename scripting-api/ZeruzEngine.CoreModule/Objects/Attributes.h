// Attribute classes of the engine API: the component attributes the engine
// asks about through AttributeHelperEngine (one instance per game object,
// required components, running outside play mode, update order), the small
// class markers, the field attributes of scripts, and the binding
// annotations of the API's own members.  An attribute object exists only
// when a reflection query builds it; a class declares one with arguments
// through ZERUZ_CLASS_ATTRIBUTE.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace ZeruzEngine
{
using rt::Ref;

// Attributes with arguments, declared beside a class at namespace scope:
//   ZERUZ_CLASS_ATTRIBUTE(Game::Turret, &MakeRequireRigidbody)
// where the function returns a new attribute object each time reflection
// asks.  Marker attributes without arguments go through the class's
// metadata (ClassAttribute<A>()).
struct ClassAttributeGenerator
{
    // This is the address of a function, not a class pointer, so enrolling a generator during
    // static initialisation does not ask for the runtime class; that happens when a reader of the
    // list calls it.
    rt::RuntimeClass* (*klass)();
    System::Object* (*make)();
    // The generator enrolled just before this one, or null for the first. Following it walks the
    // list from the newest enrolment to the oldest.
    const ClassAttributeGenerator* next;

    // Pushes this object on the front of the list. next has to take the old head before the body
    // overwrites s_First; with the order swapped the node would point to itself. Enrolling A and
    // then B gives First() == B, B.next == A and A.next == null. The list stores the object's own
    // address, so a generator must have static storage and never be copied or moved, and there is
    // no lock around the push.
    ClassAttributeGenerator(rt::RuntimeClass* (*k)(), System::Object* (*m)()) : klass(k), make(m), next(s_First) { s_First = this; }
    static const ClassAttributeGenerator* First() { return s_First; }

private:
    // constinit sets the head to null at compile time. Generators in different translation units
    // are constructed in no fixed order, and each must find a valid head; a head initialised at
    // run time could be reset after some of them had enrolled.
    static inline constinit const ClassAttributeGenerator* s_First = nullptr;
};

// One specialisation exists per pair of class and function, so naming the same pair in several
// translation units shares one generator and enrols it once. The same class with two different
// functions gives two generators, and so two attributes.
template<class Class, auto Make>
struct ClassAttributeEnrolment
{
    // Adapts Make, whose typed reference differs for each attribute class, to the one plain
    // function pointer type that the generator can store.
    static System::Object* MakeObject() { return Make().GetObject(); }
    // A static member of a class template is defined only if something refers to it. Without a
    // reference such as the one in ZERUZ_CLASS_ATTRIBUTE, this constructor would not run and the
    // attribute would not be in the list.
    static inline const ClassAttributeGenerator generator{&rt::ClassOf<Class>, &MakeObject};
};

// Two levels are needed because ## pastes its operands before they are expanded. The outer macro
// lets __COUNTER__ turn into a number first; pasted directly, each use would declare the same
// variable name, and two uses in one file would collide.
#define ZERUZ_CLASS_ATTRIBUTE_CAT2(a, b) a##b
#define ZERUZ_CLASS_ATTRIBUTE_CAT(a, b) ZERUZ_CLASS_ATTRIBUTE_CAT2(a, b)
// The variable is there for its initialiser: taking the generator's address forces the template
// member into existence, and its constructor does the enrolling. A class name containing a comma,
// as in a template with two arguments, would be split by the preprocessor and needs an alias.
#define ZERUZ_CLASS_ATTRIBUTE(Class, Make)                                                                                  \
    [[maybe_unused]] static const void* const ZERUZ_CLASS_ATTRIBUTE_CAT(zeruz_class_attribute_, __COUNTER__) = \
        &::ZeruzEngine::ClassAttributeEnrolment<Class, Make>::generator;

// The class's attributes of the attribute class (and subclasses), its own
// or with those of its bases, as new attribute objects in declaration
// order, most derived class first.
rt::Array<Ref<System::Attribute>>* GetClassAttributes(rt::RuntimeClass* klass, rt::RuntimeClass* attributeClass, bool inherit);
bool IsAttributeDefined(rt::RuntimeClass* klass, rt::RuntimeClass* attributeClass, bool inherit);

// --- component attributes -----------------------------------------------------------

struct DisallowMultipleComponent : System::Attribute
{
    // A marker has no fields, hence the empty body: its presence on a class is all the information
    // it carries. The other attributes with an empty body here work the same way.
    ZERUZ_CLASS(DisallowMultipleComponent, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "DisallowMultipleComponent") {}
};

struct RequireComponent : System::Attribute
{
    // A constructor writes just the slots it has types for, from m_Type0 upwards, and leaves the
    // others at the new object's initial value. Code that reads them should test each slot.
    Ref<System::Type> m_Type0;
    Ref<System::Type> m_Type1;
    Ref<System::Type> m_Type2;
    void Ctor(Ref<System::Type> requiredComponent) { m_Type0 = requiredComponent; }
    void Ctor(Ref<System::Type> requiredComponent, Ref<System::Type> requiredComponent2)
    {
        m_Type0 = requiredComponent;
        m_Type1 = requiredComponent2;
    }
    ZERUZ_CLASS(RequireComponent, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "RequireComponent")
    {
        b.Field("m_Type0", &RequireComponent::m_Type0).Field("m_Type1", &RequireComponent::m_Type1).Field("m_Type2", &RequireComponent::m_Type2);
    }
};

struct DefaultExecutionOrder : System::Attribute
{
    // Any 32-bit value is kept as given, negative ones included.
    int32_t m_Order;
    void Ctor(int32_t order) { m_Order = order; }
    int32_t get_order() const { return m_Order; }
    ZERUZ_CLASS(DefaultExecutionOrder, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "DefaultExecutionOrder")
    {
        // The struct's members are public in C++; kFieldPrivate marks the field as private in the
        // class's metadata, which is what reflection goes by.
        b.Field("m_Order", &DefaultExecutionOrder::m_Order, rt::kFieldPrivate);
    }
};

struct ExecuteAlways : System::Attribute
{
    ZERUZ_CLASS(ExecuteAlways, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "ExecuteAlways") {}
};

// Not related to ExecuteAlways by inheritance, so a query for one does not find the other; code
// that accepts either has to ask for both.
struct ExecuteInEditMode : System::Attribute
{
    ZERUZ_CLASS(ExecuteInEditMode, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "ExecuteInEditMode") {}
};

struct AddComponentMenu : System::Attribute
{
    Ref<System::String> m_AddComponentMenu;
    int32_t m_Ordering;
    // Forwards to the longer form with ordering 0, so both fields are written whichever form is
    // used.
    void Ctor(Ref<System::String> menuName) { Ctor(menuName, 0); }
    void Ctor(Ref<System::String> menuName, int32_t order)
    {
        m_AddComponentMenu = menuName;
        m_Ordering = order;
    }
    ZERUZ_CLASS(AddComponentMenu, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "AddComponentMenu")
    {
        b.Field("m_AddComponentMenu", &AddComponentMenu::m_AddComponentMenu, rt::kFieldPrivate)
            .Field("m_Ordering", &AddComponentMenu::m_Ordering, rt::kFieldPrivate);
    }
};

struct SelectionRootAttribute : System::Attribute
{
    ZERUZ_CLASS(SelectionRootAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "SelectionRootAttribute") {}
};

struct FormerNamespaceAttribute : System::Attribute
{
    Ref<System::String> m_Namespace;
    bool m_InAnotherAssembly;
    // A lone namespace means the same assembly: the flag is written as false. Either value can
    // still be replaced afterwards through the setters.
    void Ctor(Ref<System::String> sourceNamespace) { Ctor(sourceNamespace, false); }
    void Ctor(Ref<System::String> sourceNamespace, bool inAnotherAssembly)
    {
        m_Namespace = sourceNamespace;
        m_InAnotherAssembly = inAnotherAssembly;
    }
    void set_sourceNamespace(Ref<System::String> value) { m_Namespace = value; }
    void set_inAnotherAssembly(bool value) { m_InAnotherAssembly = value; }
    ZERUZ_CLASS(FormerNamespaceAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "FormerNamespaceAttribute")
    {
        b.Field("m_Namespace", &FormerNamespaceAttribute::m_Namespace, rt::kFieldPrivate)
            .Field("m_InAnotherAssembly", &FormerNamespaceAttribute::m_InAnotherAssembly, rt::kFieldPrivate);
    }
};

struct IntArgumentAttribute : System::Attribute
{
    int32_t m_Value;
    void Ctor() { m_Value = 0; }
    void Ctor(int32_t value) { m_Value = value; }
    void set_value(int32_t value) { m_Value = value; }
    ZERUZ_CLASS(IntArgumentAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "IntArgumentAttribute")
    {
        b.Field("m_Value", &IntArgumentAttribute::m_Value, rt::kFieldPrivate);
    }
};

struct MonoPInvokeCallback : System::Attribute
{
    // The type argument is accepted and then dropped. There is no field for it, so it cannot be
    // read back from the attribute object.
    void Ctor(Ref<System::Type>) {}
    ZERUZ_CLASS(MonoPInvokeCallback, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "MonoPInvokeCallback") {}
};

// --- field attributes ---------------------------------------------------------------

struct PropertyAttribute : System::Attribute
{
    int32_t m_Order;
    // Keeps subclasses' fields out of this class's tail padding, where the
    // C++ layout would put a 4-byte field and the managed layout never does.
    int32_t m_TailPadding;
    // Subclasses declare their own Ctor, which hides this one, and they do not call it. That loses
    // nothing while it is empty; if work is added here, every subclass constructor must call it by
    // its qualified name. The order is set separately through set_order.
    void Ctor() {}
    int32_t get_order() const { return m_Order; }
    void set_order(int32_t value) { m_Order = value; }
    ZERUZ_CLASS(PropertyAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "PropertyAttribute")
    {
        // m_TailPadding is left out because it only shapes the C++ layout and has no managed field
        // behind it.
        b.Field("m_Order", &PropertyAttribute::m_Order, rt::kFieldPrivate);
    }
};

struct LineCountAttribute : PropertyAttribute
{
    // The first subclass field comes after the base's filler, 8 bytes past m_Order. Without the
    // filler the C++ layout could place it 4 bytes past, and the two layouts would disagree.
    int32_t m_LineCount;
    void Ctor() { m_LineCount = 3; }
    ZERUZ_CLASS(LineCountAttribute, PropertyAttribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "LineCountAttribute")
    {
        b.Field("m_LineCount", &LineCountAttribute::m_LineCount);
    }
};

struct HeaderAttribute : PropertyAttribute
{
    Ref<System::String> header;
    // The text is stored as given, with no check for null or empty.
    void Ctor(Ref<System::String> text) { header = text; }
    ZERUZ_CLASS(HeaderAttribute, PropertyAttribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "HeaderAttribute") { b.Field("header", &HeaderAttribute::header); }
};

struct TooltipAttribute : PropertyAttribute
{
    Ref<System::String> tooltip;
    void Ctor(Ref<System::String> text) { tooltip = text; }
    ZERUZ_CLASS(TooltipAttribute, PropertyAttribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "TooltipAttribute") { b.Field("tooltip", &TooltipAttribute::tooltip); }
};

struct SpaceAttribute : PropertyAttribute
{
    float height;
    // The form without an argument stands for a height of 8; the other form takes any float, zero
    // and negative values included.
    void Ctor() { height = 8.0f; }
    void Ctor(float h) { height = h; }
    ZERUZ_CLASS(SpaceAttribute, PropertyAttribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "SpaceAttribute") { b.Field("height", &SpaceAttribute::height); }
};

struct RangeAttribute : PropertyAttribute
{
    float min;
    float max;
    // The bounds are neither compared nor swapped: Ctor(5, 1) stores min 5 and max 1. Code that
    // uses the attribute cannot take min <= max for granted.
    void Ctor(float lo, float hi)
    {
        min = lo;
        max = hi;
    }
    ZERUZ_CLASS(RangeAttribute, PropertyAttribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "RangeAttribute")
    {
        b.Field("min", &RangeAttribute::min).Field("max", &RangeAttribute::max);
    }
};

struct MultilineFieldAttribute : PropertyAttribute
{
    int32_t minLines;
    int32_t maxLines;
    void Ctor(int32_t minimum, int32_t maximum)
    {
        minLines = minimum;
        maxLines = maximum;
    }
    ZERUZ_CLASS(MultilineFieldAttribute, PropertyAttribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "MultilineFieldAttribute")
    {
        b.Field("minLines", &MultilineFieldAttribute::minLines).Field("maxLines", &MultilineFieldAttribute::maxLines);
    }
};

// This and the field markers after it derive from System::Attribute directly, not from
// PropertyAttribute, so they have no order and a query for PropertyAttribute does not return them.
struct HideInInspector : System::Attribute
{
    ZERUZ_CLASS(HideInInspector, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "HideInInspector") {}
};

struct SerializeField : System::Attribute
{
    ZERUZ_CLASS(SerializeField, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "SerializeField") {}
};

struct PreferBinarySerialization : System::Attribute
{
    ZERUZ_CLASS(PreferBinarySerialization, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "PreferBinarySerialization") {}
};

struct ImageEffectOpaque : System::Attribute
{
    ZERUZ_CLASS(ImageEffectOpaque, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "ImageEffectOpaque") {}
};

struct ContextMenu : System::Attribute
{
    // Shared by the two shorter constructors, so that they cannot drift apart.
    static constexpr int32_t kDefaultPriority = 1000000;
    Ref<System::String> menuItem;
    bool validate;
    int32_t priority;
    // The three-argument form does all the writing. An item named "Reset" alone ends with validate
    // false and priority 1000000.
    void Ctor(Ref<System::String> itemName) { Ctor(itemName, false, kDefaultPriority); }
    void Ctor(Ref<System::String> itemName, bool isValidateFunction) { Ctor(itemName, isValidateFunction, kDefaultPriority); }
    void Ctor(Ref<System::String> itemName, bool isValidateFunction, int32_t itemPriority)
    {
        menuItem = itemName;
        validate = isValidateFunction;
        priority = itemPriority;
    }
    ZERUZ_CLASS(ContextMenu, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine", "ContextMenu")
    {
        b.Field("menuItem", &ContextMenu::menuItem).Field("validate", &ContextMenu::validate).Field("priority", &ContextMenu::priority);
    }
};

// A serialized class implementing this is told once after the serializer
// has filled its fields from stored data, and before it writes them, so it
// can repair values the stored data may hold out of range.
struct ISerializationCallbackReceiver
{
    virtual ~ISerializationCallbackReceiver() {}
    // Both callbacks are pure virtual, so an implementing class must define both, even if one of
    // them has nothing to do.
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
    ZERUZ_INTERFACE(ISerializationCallbackReceiver, ZERUZ_CORE_MODULE, "ZeruzEngine", "ISerializationCallbackReceiver")
    {
        b.Method<&ISerializationCallbackReceiver::OnBeforeSerialize>("OnBeforeSerialize")
            .Method<&ISerializationCallbackReceiver::OnAfterDeserialize>("OnAfterDeserialize");
    }
};

namespace Serialization
{
struct FormerlySerializedAsAttribute : System::Attribute
{
    Ref<System::String> m_oldName;
    // Holds a single old name; a second former name needs a second attribute object.
    void Ctor(Ref<System::String> oldName) { m_oldName = oldName; }
    ZERUZ_CLASS(FormerlySerializedAsAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Serialization", "FormerlySerializedAsAttribute")
    {
        b.Field("m_oldName", &FormerlySerializedAsAttribute::m_oldName, rt::kFieldPrivate);
    }
};
}  // namespace Serialization

namespace Internal
{
struct DefaultValueAttribute : System::Attribute
{
    // Typed as a plain object although the constructor takes a string, so a caller of get_Value
    // must cast before using the text.
    Ref<System::Object> DefaultValue;
    void Ctor(Ref<System::String> value) { DefaultValue = value.GetObject(); }
    Ref<System::Object> get_Value() const { return DefaultValue; }
    // Change this together with GetHashCode: two objects that compare equal must return the same
    // hash code, or hashed collections lose track of them.
    bool Equals(const System::Object* obj) const override;
    int32_t GetHashCode() const override;
    ZERUZ_CLASS(DefaultValueAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Internal", "DefaultValueAttribute")
    {
        b.Field("DefaultValue", &DefaultValueAttribute::DefaultValue, rt::kFieldPrivate);
    }
};

struct ExcludeFromDocsAttribute : System::Attribute
{
    ZERUZ_CLASS(ExcludeFromDocsAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Internal", "ExcludeFromDocsAttribute") {}
};
}  // namespace Internal

// --- the engine's queries ---------------------------------------------------------------

struct AttributeHelperEngine : System::Object
{
    static Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type);
    static Ref<rt::Array<Ref<System::Type>>> GetRequiredComponents(Ref<System::Type> klass);
    static int32_t CheckIsEditorScript(Ref<System::Type> klass);
    static int32_t GetDefaultExecutionOrderFor(Ref<System::Type> klass);
    template<class T>
    static Ref<T> GetCustomAttributeOfType(Ref<System::Type> klass)
    {
        // The query includes the base classes and lists the most derived class first, so element 0
        // is the nearest declaration. If a base declares order 10 and the class itself 20, the
        // array holds 20 then 10, and 20 wins; a class with none of its own gets its base's.
        rt::Array<Ref<System::Attribute>>* found = GetClassAttributes(RuntimeClassFromTypeObject(klass.Get()), rt::ClassOf<T>(), true);
        // A null array and an empty one both mean that the attribute is absent, and the caller
        // gets null.
        if (found == nullptr || found->get_Length() == 0)
            return nullptr;
        // The array is typed by the attribute base class, so the element needs a cast; the query
        // already limited it to T and its subclasses. The object was built for this call, so
        // changing it does not affect later queries.
        return CastResult<T>((*found)[0].GetObject());
    }
    ZERUZ_CLASS(AttributeHelperEngine, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "AttributeHelperEngine")
    {
        // The strings are the names under which the methods are registered, separate from the C++
        // identifiers. GetCustomAttributeOfType is not among them, since a template has no single
        // address to register.
        b.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>("GetParentTypeDisallowingMultipleInclusion")
            .Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents")
            .Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript")
            .Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor");
    }
};
}  // namespace ZeruzEngine
