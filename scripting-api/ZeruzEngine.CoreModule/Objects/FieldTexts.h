// Field attributes that carry arguments: the heading shown above a field,
// the label shown beside it, its tooltip, the range of its slider.  A class's description declares them
// right after the field they belong to:
//   ZeruzEngine::WithTexts(b)
//       .Field("m_fFadeSpeed", &T::m_fFadeSpeed)
//       .Attribute<ZeruzEngine::HeaderAttribute>("General")
//       .Attribute<Game::InspectorLabelAttribute>("Global fade speed");
// The field's metadata lists the attribute classes (so the has-attribute
// test answers for them); the arguments are kept beside it, and reflection
// makes each attribute object with them.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"

namespace ZeruzEngine
{
// The arguments an attribute was declared with: a text, or two numbers.
struct FieldAttributeArguments
{
    const char* text;
    float first, second;
};

// Files attribute `klass` with its arguments under the field; `make`
// builds one attribute object from them.  Nothing without a field.
void AddFieldAttribute(rt::RuntimeField* field, rt::RuntimeClass* klass, System::Object* (*make)(const FieldAttributeArguments&),
                       const FieldAttributeArguments& arguments);

// The field's attributes of the attribute class (and subclasses) as new
// objects in declaration order: the ones declared with arguments made
// with them, the others with their plain constructor.
rt::Array<Ref<System::Attribute>>* GetFieldAttributes(rt::RuntimeField* field, rt::RuntimeClass* attributeClass);

// The text a field attribute was declared with; null when the field has
// no attribute of that class with a text.
const char* GetFieldAttributeText(rt::RuntimeField* field, rt::RuntimeClass* attributeClass);

template<class A>
System::Object* MakeFieldTextAttribute(const FieldAttributeArguments& a)
{
    return rt::New<A>(rt::NewString(a.text));
}
template<class A>
System::Object* MakeFieldPairAttribute(const FieldAttributeArguments& a)
{
    return rt::New<A>(a.first, a.second);
}

// A class builder's field calls with texts after them.
template<class Self>
struct FieldTextBuilder
{
    rt::ClassBuilder<Self>& b;

    template<class C, class T>
    FieldTextBuilder& Field(const char* name, T C::*member, uint32_t flags = rt::kFieldPublic)
    {
        b.Field(name, member, flags);
        return *this;
    }
    template<class A>
    FieldTextBuilder& Attribute()
    {
        b.template Attribute<A>();
        return *this;
    }
    // The text must outlive the program (a literal).
    template<class A>
    FieldTextBuilder& Attribute(const char* text)
    {
        AddFieldAttribute(b.lastField, rt::ClassOf<A>(), &MakeFieldTextAttribute<A>, {text, 0.0f, 0.0f});
        return *this;
    }
    template<class A>
    FieldTextBuilder& Attribute(float first, float second)
    {
        AddFieldAttribute(b.lastField, rt::ClassOf<A>(), &MakeFieldPairAttribute<A>, {nullptr, first, second});
        return *this;
    }
};

template<class Self>
FieldTextBuilder<Self> WithTexts(rt::ClassBuilder<Self>& b)
{
    return FieldTextBuilder<Self>{b};
}
}  // namespace ZeruzEngine
