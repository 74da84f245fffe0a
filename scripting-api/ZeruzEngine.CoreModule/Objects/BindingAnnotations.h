// Annotations of the engine API's own members that record how each maps to
// native code.  They have no behaviour beyond construction; the names,
// headers and native names they carry must be neither null
// (ArgumentNullException) nor empty (ArgumentException).
#pragma once
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace ZeruzEngine::Bindings
{
using rt::Ref;

// Refuses a null or empty text, naming the parameter.
void CheckBindingText(const Ref<System::String>& value, const char* parameterName);

// Base of the free function and property annotations, which reuse its name check and flags through
// qualified Ctor calls.
struct BindingMethodAttribute : System::Attribute
{
    Ref<System::String> m_Name;
    bool m_IsThreadSafe;
    bool m_IsFreeFunction;
    bool m_ThrowsException;
    bool m_HasExplicitThis;
    // Leaves the name unset and runs no check; the name is checked only when one is supplied.
    void Ctor() {}
    void Ctor(Ref<System::String> name) { set_Name(name); }
    void Ctor(Ref<System::String> name, bool isFreeFunction)
    {
        // The name goes first: if it is refused, the exception leaves before the flag is written.
        set_Name(name);
        m_IsFreeFunction = isFreeFunction;
    }
    void Ctor(Ref<System::String> name, bool isFreeFunction, bool isThreadSafe)
    {
        // Chains to the two-argument form, so the name check stays in set_Name alone.
        Ctor(name, isFreeFunction);
        m_IsThreadSafe = isThreadSafe;
    }
    void set_Name(Ref<System::String> value)
    {
        CheckBindingText(value, "name");
        m_Name = value;
    }
    void set_IsThreadSafe(bool v) { m_IsThreadSafe = v; }
    void set_IsFreeFunction(bool v) { m_IsFreeFunction = v; }
    void set_ThrowsException(bool v) { m_ThrowsException = v; }
    void set_HasExplicitThis(bool v) { m_HasExplicitThis = v; }
    // The empty body registers no fields in the class's metadata, unlike the attributes with
    // fields in Attributes.h. The values are reached through the C++ members.
    ZERUZ_CLASS(BindingMethodAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingMethodAttribute") {}
};

struct BindingFreeFunctionAttribute : BindingMethodAttribute
{
    void Ctor() { m_IsFreeFunction = true; }
    // The qualification matters. A plain Ctor(name, true) would pick this class's own two-argument
    // form, where the bool means thread-safe, and would mark the function so by mistake.
    void Ctor(Ref<System::String> name) { BindingMethodAttribute::Ctor(name, true); }
    // The second argument has another meaning than in the base class. With ("Foo", true) this
    // annotation is a free function and thread-safe, while BindingMethodAttribute with the same
    // arguments is a free function whose thread-safe flag is not touched.
    void Ctor(Ref<System::String> name, bool isThreadSafe) { BindingMethodAttribute::Ctor(name, true, isThreadSafe); }
    ZERUZ_CLASS(BindingFreeFunctionAttribute, BindingMethodAttribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingFreeFunctionAttribute") {}
};

struct BindingPropertyAttribute : BindingMethodAttribute
{
    // Written only by the three-argument constructor and the setter; the shorter constructors
    // leave it alone.
    int32_t m_TargetType;
    void Ctor() {}
    // Must name the base class: this class's Ctor overloads hide the base's, so an unqualified
    // Ctor(name) would call itself without end.
    void Ctor(Ref<System::String> name) { BindingMethodAttribute::Ctor(name); }
    void Ctor(Ref<System::String> name, bool isFreeFunction, int32_t targetType)
    {
        BindingMethodAttribute::Ctor(name, isFreeFunction);
        m_TargetType = targetType;
    }
    void set_TargetType(int32_t v) { m_TargetType = v; }
    ZERUZ_CLASS(BindingPropertyAttribute, BindingMethodAttribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingPropertyAttribute") {}
};

struct BindingHeaderAttribute : System::Attribute
{
    Ref<System::String> m_Header;
    void Ctor(Ref<System::String> header)
    {
        CheckBindingText(header, "header");
        m_Header = header;
    }
    ZERUZ_CLASS(BindingHeaderAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingHeaderAttribute") {}
};

struct BindingNameAttribute : System::Attribute
{
    Ref<System::String> m_Name;
    // Goes through the setter, so a name given at construction and one assigned later pass the
    // same check.
    void Ctor(Ref<System::String> name) { set_Name(name); }
    void set_Name(Ref<System::String> value)
    {
        CheckBindingText(value, "name");
        m_Name = value;
    }
    ZERUZ_CLASS(BindingNameAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingNameAttribute") {}
};

struct BindingTypeAttribute : System::Attribute
{
    Ref<System::String> m_Header;
    Ref<System::String> m_IntermediateStructureName;
    int32_t m_CodegenOptions;
    // Each constructor writes the options, with 0 when the caller gives none.
    void Ctor() { m_CodegenOptions = 0; }
    void Ctor(int32_t options) { m_CodegenOptions = options; }
    void Ctor(Ref<System::String> header)
    {
        // A null or empty header raises here, before the options are written.
        set_Header(header);
        m_CodegenOptions = 0;
    }
    void Ctor(int32_t options, Ref<System::String> intermediateStructureName)
    {
        m_CodegenOptions = options;
        // Only the header is checked in this class; this name is stored as given.
        m_IntermediateStructureName = intermediateStructureName;
    }
    void set_Header(Ref<System::String> value)
    {
        CheckBindingText(value, "header");
        m_Header = value;
    }
    void set_CodegenOptions(int32_t v) { m_CodegenOptions = v; }
    ZERUZ_CLASS(BindingTypeAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingTypeAttribute") {}
};

struct BindingStaticAccessorAttribute : System::Attribute
{
    Ref<System::String> m_Name;
    int32_t m_Type;
    // Supplies type 0 and leaves the name check to the longer form.
    void Ctor(Ref<System::String> name) { Ctor(name, 0); }
    void Ctor(Ref<System::String> name, int32_t type)
    {
        set_Name(name);
        m_Type = type;
    }
    void set_Name(Ref<System::String> value)
    {
        CheckBindingText(value, "name");
        m_Name = value;
    }
    void set_Type(int32_t v) { m_Type = v; }
    ZERUZ_CLASS(BindingStaticAccessorAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingStaticAccessorAttribute") {}
};

struct BindingClassAttribute : System::Attribute
{
    Ref<System::String> m_QualifiedNativeName;
    // Either given by the caller or, in the one-argument constructor, made by putting "class " in
    // front of the qualified name. Use the two-argument form when that prefix does not fit, as for
    // a struct.
    Ref<System::String> m_Declaration;
    void Ctor(Ref<System::String> qualifiedNativeName);
    void Ctor(Ref<System::String> qualifiedNativeName, Ref<System::String> declaration)
    {
        CheckBindingText(qualifiedNativeName, "qualifiedNativeName");
        // Both texts are checked before either is stored, so a refused declaration does not leave
        // the object with just a name.
        CheckBindingText(declaration, "declaration");
        m_QualifiedNativeName = qualifiedNativeName;
        m_Declaration = declaration;
    }
    ZERUZ_CLASS(BindingClassAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingClassAttribute") {}
};

struct BindingNativeCodeAttribute : System::Attribute
{
    Ref<System::String> m_Name;
    bool m_Flag1;
    bool m_Flag2;
    // Allows an annotation that carries flags without a name; set_Name can add one later and
    // checks it then.
    void Ctor() {}
    void Ctor(Ref<System::String> name) { set_Name(name); }
    void set_Name(Ref<System::String> value)
    {
        CheckBindingText(value, "name");
        m_Name = value;
    }
    void set_Flag1(bool v) { m_Flag1 = v; }
    void set_Flag2(bool v) { m_Flag2 = v; }
    ZERUZ_CLASS(BindingNativeCodeAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingNativeCodeAttribute") {}
};

struct BindingConditionalAttribute : System::Attribute
{
    Ref<System::String> m_Condition;
    bool m_Enabled;
    void Ctor(Ref<System::String> condition)
    {
        set_Condition(condition);
        // Set only after the condition is accepted. Replacing the condition later through
        // set_Condition does not touch this flag.
        m_Enabled = true;
    }
    void set_Condition(Ref<System::String> value)
    {
        CheckBindingText(value, "condition");
        m_Condition = value;
    }
    ZERUZ_CLASS(BindingConditionalAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingConditionalAttribute") {}
};

struct BindingAssetExtensionAttribute : System::Attribute
{
    Ref<System::String> m_Extension;
    Ref<rt::Array<Ref<System::String>>> m_OtherExtensions;
    // Stores both references as passed, without the text check and without looking at the array's
    // elements.
    void Ctor(Ref<System::String> extension, Ref<rt::Array<Ref<System::String>>> otherExtensions)
    {
        m_Extension = extension;
        m_OtherExtensions = otherExtensions;
    }
    ZERUZ_CLASS(BindingAssetExtensionAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Bindings", "BindingAssetExtensionAttribute") {}
};
}  // namespace ZeruzEngine::Bindings
