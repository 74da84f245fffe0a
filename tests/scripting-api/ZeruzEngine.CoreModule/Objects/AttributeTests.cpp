// The component attribute queries the engine makes of script classes, and
// the attribute classes' constructors and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/BindingAnnotations.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

namespace Z = ZeruzEngine;
using rt::Ref;

namespace attributetest
{
struct PartA : Z::Component
{
    ZERUZ_CLASS(PartA, Z::Component, "Game.dll", "AttrTest", "PartA") {}
};
struct PartB : Z::Component
{
    ZERUZ_CLASS(PartB, Z::Component, "Game.dll", "AttrTest", "PartB") {}
};
struct PartC : Z::Component
{
    ZERUZ_CLASS(PartC, Z::Component, "Game.dll", "AttrTest", "PartC") {}
};

Ref<Z::RequireComponent> NeedsA() { return rt::New<Z::RequireComponent>(Ref<System::Type>(Z::TypeOf<PartA>())); }
Ref<Z::RequireComponent> NeedsBC()
{
    return rt::New<Z::RequireComponent>(Ref<System::Type>(Z::TypeOf<PartB>()), Ref<System::Type>(Z::TypeOf<PartC>()));
}
Ref<Z::DefaultExecutionOrder> Order42() { return rt::New<Z::DefaultExecutionOrder>(42); }

// One RequireComponent, right below MonoBehaviour.
struct OneRequire : Z::MonoBehaviour
{
    ZERUZ_CLASS(OneRequire, Z::MonoBehaviour, "Game.dll", "AttrTest", "OneRequire") {}
};
// Two of them.
struct TwoRequires : Z::MonoBehaviour
{
    ZERUZ_CLASS(TwoRequires, Z::MonoBehaviour, "Game.dll", "AttrTest", "TwoRequires") {}
};
// Only the base requires; the base allows one instance and sets the order.
struct SingleBase : Z::MonoBehaviour
{
    ZERUZ_CLASS(SingleBase, Z::MonoBehaviour, "Game.dll", "AttrTest", "SingleBase")
    {
        b.ClassAttribute<Z::DisallowMultipleComponent>();
    }
};
struct Derived : SingleBase
{
    ZERUZ_CLASS(Derived, SingleBase, "Game.dll", "AttrTest", "Derived") { b.ClassAttribute<Z::ExecuteInEditMode>(); }
};
// A requirement two levels above the script, not right below MonoBehaviour.
struct Grand : Z::MonoBehaviour
{
    ZERUZ_CLASS(Grand, Z::MonoBehaviour, "Game.dll", "AttrTest", "Grand") {}
};
struct Middle : Grand
{
    ZERUZ_CLASS(Middle, Grand, "Game.dll", "AttrTest", "Middle") {}
};
struct Leaf : Middle
{
    ZERUZ_CLASS(Leaf, Middle, "Game.dll", "AttrTest", "Leaf") {}
};
struct BothModes : Z::MonoBehaviour
{
    ZERUZ_CLASS(BothModes, Z::MonoBehaviour, "Game.dll", "AttrTest", "BothModes")
    {
        b.ClassAttribute<Z::ExecuteInEditMode>().ClassAttribute<Z::ExecuteAlways>();
    }
};
// Fields with headings, tooltips and markers, in declaration order.
struct Labelled : Z::MonoBehaviour
{
    float m_fSpeed;
    int32_t m_iCount;
    float m_fBare;
    ZERUZ_CLASS(Labelled, Z::MonoBehaviour, "Game.dll", "AttrTest", "Labelled")
    {
        Z::WithTexts(b)
            .Field("m_fSpeed", &Labelled::m_fSpeed)
            .Attribute<Z::HeaderAttribute>("Movement")
            .Attribute<Z::HideInInspector>()
            .Attribute<Z::TooltipAttribute>("Units per second")
            .Field("m_iCount", &Labelled::m_iCount)
            .Attribute<Z::TooltipAttribute>("How many")
            .Field("m_fBare", &Labelled::m_fBare);
    }
};
struct Plain : Z::MonoBehaviour
{
    ZERUZ_CLASS(Plain, Z::MonoBehaviour, "Game.dll", "AttrTest", "Plain") {}
};
}  // namespace attributetest

ZERUZ_CLASS_ATTRIBUTE(attributetest::OneRequire, &attributetest::NeedsA)
ZERUZ_CLASS_ATTRIBUTE(attributetest::TwoRequires, &attributetest::NeedsA)
ZERUZ_CLASS_ATTRIBUTE(attributetest::TwoRequires, &attributetest::NeedsBC)
ZERUZ_CLASS_ATTRIBUTE(attributetest::SingleBase, &attributetest::NeedsA)
ZERUZ_CLASS_ATTRIBUTE(attributetest::SingleBase, &attributetest::Order42)
ZERUZ_CLASS_ATTRIBUTE(attributetest::Middle, &attributetest::NeedsA)
ZERUZ_REGISTER(attributetest::Grand)
ZERUZ_REGISTER(attributetest::Middle)
ZERUZ_REGISTER(attributetest::Leaf)
ZERUZ_REGISTER(attributetest::PartA)
ZERUZ_REGISTER(attributetest::PartB)
ZERUZ_REGISTER(attributetest::PartC)
ZERUZ_REGISTER(attributetest::OneRequire)
ZERUZ_REGISTER(attributetest::TwoRequires)
ZERUZ_REGISTER(attributetest::SingleBase)
ZERUZ_REGISTER(attributetest::Derived)
ZERUZ_REGISTER(attributetest::BothModes)
ZERUZ_REGISTER(attributetest::Plain)
ZERUZ_REGISTER(attributetest::Labelled)

namespace
{
using namespace attributetest;
typedef Z::AttributeHelperEngine Helper;

template<class T>
Ref<System::Type> T_()
{
    return Z::TypeOf<T>();
}

// The classes a type array names, "-" for a null element; "null" for no array.
std::string Names(const Ref<rt::Array<Ref<System::Type>>>& types)
{
    if (types.Get() == nullptr)
        return "null";
    std::string s;
    for (int32_t i = 0; i < types->get_Length(); ++i)
    {
        System::Type* t = (*types.Get())[i].Get();
        s += (s.empty() ? "" : ",") + (t ? RuntimeClassFromTypeObject(t)->name : std::string("-"));
    }
    return s;
}

TEST(ComponentAttributes, RequiredComponents)
{
    const struct
    {
        const char* what;
        Ref<System::Type> type;
        const char* expected;
    } cases[] = {
        {"one attribute right below MonoBehaviour keeps its three slots", T_<OneRequire>(), "PartA,-,-"},
        {"two attributes: compact, in attribute order", T_<TwoRequires>(), "PartA,PartB,PartC"},
        {"only the base requires", T_<Leaf>(), "PartA"},
        {"only the base requires, and it sits right below MonoBehaviour", T_<Derived>(), "PartA,-,-"},
        {"nothing required", T_<Plain>(), "null"},
        {"no class", nullptr, "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(Helper::GetRequiredComponents(c.type)), c.expected) << c.what;
}

TEST(ComponentAttributes, SingleInstanceEditorModeAndOrder)
{
    const struct
    {
        const char* what;
        Ref<System::Type> type;
        const char* disallowing;
        int32_t editorMode;
        int32_t order;
    } cases[] = {
        {"a script whose base allows one instance", T_<Derived>(), "SingleBase", 1, 42},
        {"the base itself", T_<SingleBase>(), "SingleBase", 0, 42},
        {"both execution attributes", T_<BothModes>(), "", 2, 0},
        {"none", T_<Plain>(), "", 0, 0},
        {"no class", nullptr, "", 0, 0},
    };
    for (const auto& c : cases)
    {
        Ref<System::Type> parent = Helper::GetParentTypeDisallowingMultipleInclusion(c.type);
        EXPECT_EQ(parent.Get() ? RuntimeClassFromTypeObject(parent.Get())->name : std::string(), c.disallowing) << c.what;
        EXPECT_EQ(Helper::CheckIsEditorScript(c.type), c.editorMode) << c.what;
        EXPECT_EQ(Helper::GetDefaultExecutionOrderFor(c.type), c.order) << c.what;
    }
    // Each query builds new attribute objects.
    EXPECT_NE(Z::GetClassAttributes(rt::ClassOf<OneRequire>(), rt::ClassOf<System::Attribute>(), false)->data()[0].Get(),
              Z::GetClassAttributes(rt::ClassOf<OneRequire>(), rt::ClassOf<System::Attribute>(), false)->data()[0].Get());
}

TEST(FieldAttributes, ConstructorDefaultsAndDefaultValueEquality)
{
    EXPECT_EQ(rt::New<Z::SpaceAttribute>()->height, 8.0f);
    EXPECT_EQ(rt::New<Z::SpaceAttribute>(3.5f)->height, 3.5f);
    Ref<Z::ContextMenu> byName = rt::New<Z::ContextMenu>(Ref<System::String>(rt::NewString("Reset")));
    EXPECT_FALSE(byName->validate);
    EXPECT_EQ(byName->priority, 1000000);
    EXPECT_EQ(rt::New<Z::ContextMenu>(Ref<System::String>(rt::NewString("R")), true)->priority, 1000000);
    EXPECT_EQ(rt::New<Z::ContextMenu>(Ref<System::String>(rt::NewString("R")), true, 5)->priority, 5);
    EXPECT_EQ(rt::New<Z::LineCountAttribute>()->m_LineCount, 3);
    EXPECT_EQ(rt::New<Z::IntArgumentAttribute>()->m_Value, 0);
    EXPECT_EQ(rt::New<Z::AddComponentMenu>(Ref<System::String>(rt::NewString("UI/Thing")))->m_Ordering, 0);
    EXPECT_FALSE(rt::New<Z::FormerNamespaceAttribute>(Ref<System::String>(rt::NewString("Old")))->m_InAnotherAssembly);
    Ref<Z::PropertyAttribute> p = rt::New<Z::HeaderAttribute>(Ref<System::String>(rt::NewString("H")));
    EXPECT_EQ(p->get_order(), 0);
    p->set_order(4);
    EXPECT_EQ(p->get_order(), 4);

    auto make = [](const char* v) {
        return rt::New<Z::Internal::DefaultValueAttribute>(Ref<System::String>(v ? rt::NewString(v) : nullptr));
    };
    const struct
    {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {{nullptr, nullptr, true}, {nullptr, "false", false}, {"false", nullptr, false}, {"Mathf.Infinity", "Mathf.Infinity", true}, {"a", "b", false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(make(c.a)->Equals(make(c.b)), c.equal) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
        if (c.equal && c.a != nullptr)
        {
            EXPECT_EQ(make(c.a)->GetHashCode(), make(c.b)->GetHashCode());
        }
    }
    EXPECT_FALSE(make(nullptr)->Equals(rt::New<Z::SpaceAttribute>())) << "only another default-value attribute can be equal";
}

TEST(BindingAnnotations, NamesMustBeNeitherNullNorEmpty)
{
    namespace B = Z::Bindings;
    typedef std::function<void(Ref<System::String>)> Make;
    const std::pair<const char*, Make> makers[] = {
        {"header", [](Ref<System::String> v) { rt::New<B::BindingHeaderAttribute>(v); }},
        {"name", [](Ref<System::String> v) { rt::New<B::BindingNameAttribute>(v); }},
        {"method name", [](Ref<System::String> v) { rt::New<B::BindingMethodAttribute>(v); }},
        {"free function", [](Ref<System::String> v) { rt::New<B::BindingFreeFunctionAttribute>(v); }},
        {"type header", [](Ref<System::String> v) { rt::New<B::BindingTypeAttribute>(v); }},
        {"accessor", [](Ref<System::String> v) { rt::New<B::BindingStaticAccessorAttribute>(v); }},
        {"native class", [](Ref<System::String> v) { rt::New<B::BindingClassAttribute>(v); }},
        {"condition", [](Ref<System::String> v) { rt::New<B::BindingConditionalAttribute>(v); }},
    };
    for (const auto& maker : makers)
    {
        const char* what = maker.first;
        const Make& make = maker.second;
        EXPECT_EQ(apitest::Thrown([&] { make(nullptr); }), "ArgumentNullException") << what;
        EXPECT_EQ(apitest::Thrown([&] { make(rt::NewString("")); }), "ArgumentException") << what;
        EXPECT_EQ(apitest::Thrown([&] { make(rt::NewString("Runtime/Math/MathScripting.h")); }), "") << what;
    }
    Ref<B::BindingFreeFunctionAttribute> free = rt::New<B::BindingFreeFunctionAttribute>(Ref<System::String>(rt::NewString("CloneObject")));
    EXPECT_TRUE(free->m_IsFreeFunction);
    Ref<B::BindingClassAttribute> klass = rt::New<B::BindingClassAttribute>(Ref<System::String>(rt::NewString("Vector3f")));
    EXPECT_EQ(rt::ToUtf8(klass->m_Declaration.Get()), "class Vector3f");
    EXPECT_TRUE(rt::New<B::BindingConditionalAttribute>(Ref<System::String>(rt::NewString("PLATFORM_IOS")))->m_Enabled);
}
}  // namespace

// A field's attributes with texts keep them: reflection makes each with its
// text, in declaration order among the field's other attributes, and each
// field keeps only its own.
TEST(FieldAttributes, TextsDeclaredAfterAFieldStayWithThatField)
{
    rt::RuntimeClass* k = rt::ClassOf<attributetest::Labelled>();
    rt::RuntimeField* speed = RuntimeClassGetFieldFromName(k, "m_fSpeed");
    rt::RuntimeField* count = RuntimeClassGetFieldFromName(k, "m_iCount");
    rt::RuntimeField* bare = RuntimeClassGetFieldFromName(k, "m_fBare");
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(count, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(RuntimeFieldHasAttribute(speed, rt::ClassOf<Z::HeaderAttribute>()));
    EXPECT_FALSE(RuntimeFieldHasAttribute(count, rt::ClassOf<Z::HeaderAttribute>()));
    EXPECT_STREQ(Z::GetFieldAttributeText(speed, rt::ClassOf<Z::HeaderAttribute>()), "Movement");
    EXPECT_STREQ(Z::GetFieldAttributeText(speed, rt::ClassOf<Z::TooltipAttribute>()), "Units per second");
    EXPECT_STREQ(Z::GetFieldAttributeText(count, rt::ClassOf<Z::TooltipAttribute>()), "How many");
    EXPECT_EQ(Z::GetFieldAttributeText(count, rt::ClassOf<Z::HeaderAttribute>()), nullptr);
    EXPECT_EQ(Z::GetFieldAttributeText(bare, rt::ClassOf<Z::TooltipAttribute>()), nullptr);

    auto* all = Z::GetFieldAttributes(speed, rt::ClassOf<System::Attribute>());
    ASSERT_EQ(all->get_Length(), 3);
    auto* header = static_cast<Z::HeaderAttribute*>((*all)[0].Get());
    ASSERT_EQ(header->rt_class, rt::ClassOf<Z::HeaderAttribute>());
    EXPECT_EQ(rt::ToUtf8(header->header.Get()), "Movement");
    EXPECT_EQ((*all)[1]->rt_class, rt::ClassOf<Z::HideInInspector>());
    auto* tip = static_cast<Z::TooltipAttribute*>((*all)[2].Get());
    ASSERT_EQ(tip->rt_class, rt::ClassOf<Z::TooltipAttribute>());
    EXPECT_EQ(rt::ToUtf8(tip->tooltip.Get()), "Units per second");
    // Only the class asked for, and a field without attributes has none.
    auto* tips = Z::GetFieldAttributes(count, rt::ClassOf<Z::PropertyAttribute>());
    ASSERT_EQ(tips->get_Length(), 1);
    EXPECT_EQ(rt::ToUtf8(static_cast<Z::TooltipAttribute*>((*tips)[0].Get())->tooltip.Get()), "How many");
    EXPECT_EQ(Z::GetFieldAttributes(bare, rt::ClassOf<System::Attribute>())->get_Length(), 0);
    EXPECT_EQ(Z::GetFieldAttributes(nullptr, rt::ClassOf<System::Attribute>())->get_Length(), 0);
}
