/*
 * Answers which attributes a class or field carries by building the attribute objects when asked;
 * no result is cached here. Class attributes come from enrolled makers and from the class's list
 * of marker classes, which CollectOwn joins for GetClassAttributes and IsAttributeDefined. Field
 * attributes pair the field's class list with arguments that AddFieldAttribute filed in a locked
 * table, so filing has to come before the query. The AttributeHelperEngine queries for script
 * classes are built on these functions, and three of them walk the bases up to MonoBehaviour, each
 * with its own rule for which class decides.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"

namespace ZeruzEngine
{
namespace
{
// Accepts a null class, which matches nothing. The callers count on a class matching itself, since
// a query for RequireComponent must find exactly that class.
bool IsA(rt::RuntimeClass* klass, rt::RuntimeClass* base)
{
    return klass != nullptr && RuntimeClassIsSubclassOf(klass, base, false);
}

// An attribute declared without arguments, made with its plain constructor.
System::Object* NewMarker(rt::RuntimeClass* a)
{
    System::Object* marker = RuntimeObjectNew(a);
    // The constructor's exception comes back through this pointer and is raised again below, so a
    // half-built marker never reaches a caller.
    RuntimeException* thrown = nullptr;
    RuntimeObjectInit(marker, &thrown);
    if (thrown != nullptr)
        rt::RaiseObject(thrown);
    return marker;
}

// The class's own attribute objects of the attribute class: those built
// with arguments, then a plain instance of each marker class.
// The objects go into a managed list: made here, they have no other holder
// the collector could see until the query's array takes them.
typedef System::Collections::Generic::List<Ref<System::Object>> MadeAttributes;
void CollectOwn(rt::RuntimeClass* klass, rt::RuntimeClass* attributeClass, MadeAttributes* out)
{
    // Enrolment prepends, so the list runs backwards: restore declaration order.
    std::vector<System::Object* (*)()> makers;
    // For a class that declares A and then B the list reads B, A; inserting each at the front
    // restores A, B. The list spans all classes, hence the filter.
    for (const ClassAttributeGenerator* g = ClassAttributeGenerator::First(); g != nullptr; g = g->next)
        if (g->klass() == klass)
            makers.insert(makers.begin(), g->make);
    // A maker may return null, which is skipped. The class can only be tested once the object
    // exists, so makers of other attributes run too.
    for (System::Object* (*make)() : makers)
        if (System::Object* a = make())
            if (IsA(a->rt_class, attributeClass))
                out->Add(a);
    for (rt::RuntimeClass* a : klass->attributes)
        if (IsA(a, attributeClass))
            out->Add(NewMarker(a));
}

rt::Array<Ref<System::Attribute>>* ToAttributeArray(MadeAttributes* made)
{
    auto* array = rt::NewArray<Ref<System::Attribute>>(made->get_Count());
    // The cast is unchecked. It holds because CollectOwn and GetFieldAttributes let in only
    // objects of the requested class, which must therefore derive from System::Attribute.
    for (int32_t i = 0; i < made->get_Count(); ++i)
        (*array)[i] = static_cast<System::Attribute*>(made->get_Item(i).Get());
    return array;
}

// The walk of the component queries: the class, then its bases, ending
// before MonoBehaviour (never examined) or at the top.
template<class Visit>
void WalkBelowMonoBehaviour(rt::RuntimeClass* klass, Visit&& visit)
{
    // A visitor returns false to end the walk early. A null class visits nothing, and one that
    // does not derive from MonoBehaviour is followed to its topmost base.
    rt::RuntimeClass* stop = rt::ClassOf<MonoBehaviour>();
    for (rt::RuntimeClass* k = klass; k != nullptr && k != stop; k = k->parent)
        if (!visit(k))
            return;
}

// A null type becomes a null class, which the walk treats as empty, so queries on null give their
// default answer.
rt::RuntimeClass* ClassOfType(const Ref<System::Type>& type)
{
    return type.Get() != nullptr ? RuntimeClassFromTypeObject(type.Get()) : nullptr;
}

// The arguments of field attributes, by field.
struct TextEntry
{
    // Says which item of the field's attribute list the arguments belong to; GetFieldAttributes
    // matches on it.
    rt::RuntimeClass* klass;
    System::Object* (*make)(const FieldAttributeArguments&);
    FieldAttributeArguments arguments;
};

// Filled while classes are described (start-up), read by reflection.
std::mutex& TextsLock()
{
    static std::mutex lock;
    return lock;
}
std::unordered_map<const rt::RuntimeField*, std::vector<TextEntry>>& Texts()
{
    // Built on first use, so a class described during static initialization finds the table ready
    // whatever the order of the source files.
    static std::unordered_map<const rt::RuntimeField*, std::vector<TextEntry>> texts;
    return texts;
}

// Returns a copy so that the lock is released before any maker runs. The mutex is not recursive,
// and a maker that came back to this table under the lock would deadlock.
std::vector<TextEntry> EntriesOf(const rt::RuntimeField* field)
{
    std::lock_guard<std::mutex> guard(TextsLock());
    auto it = Texts().find(field);
    return it != Texts().end() ? it->second : std::vector<TextEntry>{};
}
}  // namespace

// Lists the class's own attributes first, then those of each base in turn. Without inherit the
// step yields null and the loop ends after one class.
rt::Array<Ref<System::Attribute>>* GetClassAttributes(rt::RuntimeClass* klass, rt::RuntimeClass* attributeClass, bool inherit)
{
    Ref<MadeAttributes> found = rt::New<MadeAttributes>();
    for (rt::RuntimeClass* k = klass; k != nullptr; k = inherit ? k->parent : nullptr)
        CollectOwn(k, attributeClass, found.Get());
    return ToAttributeArray(found.Get());
}

bool IsAttributeDefined(rt::RuntimeClass* klass, rt::RuntimeClass* attributeClass, bool inherit)
{
    for (rt::RuntimeClass* k = klass; k != nullptr; k = inherit ? k->parent : nullptr)
    {
        // The cheap test comes first. Objects are built only when it fails, because the class of
        // an attribute made with arguments may show only on the made object.
        if (RuntimeClassHasAttribute(k, attributeClass))
            return true;
        Ref<MadeAttributes> made = rt::New<MadeAttributes>();
        CollectOwn(k, attributeClass, made.Get());
        if (made->get_Count() != 0)
            return true;
    }
    return false;
}

Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type)
{
    rt::RuntimeClass* result = nullptr;
    // Later, more basic classes overwrite earlier ones.
    WalkBelowMonoBehaviour(ClassOfType(type), [&](rt::RuntimeClass* k) {
        // Asked with inherit, so a class also counts when a base carries the attribute. For C : B
        // : MonoBehaviour with the attribute on B, C matches first and B then replaces it; with it
        // on C alone, B does not match and C stays.
        if (IsAttributeDefined(k, rt::ClassOf<DisallowMultipleComponent>(), true))
            result = k;
        return true;
    });
    return result != nullptr ? TypeObjectOf(result) : nullptr;
}

// Null means that no attribute was found, while an empty array means that there were some with
// only null slots. Otherwise the types are joined from the class upward: if C requires X and its
// base B requires Y, the result is X, Y. Duplicates are kept.
Ref<rt::Array<Ref<System::Type>>> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type> klass)
{
    rt::RuntimeClass* start = ClassOfType(klass);
    if (start == nullptr)
        return nullptr;
    rt::RuntimeClass* monoBehaviour = rt::ClassOf<MonoBehaviour>();
    bool haveList = false;
    std::vector<System::Type*> list;
    Ref<rt::Array<Ref<System::Type>>> shortPath;
    WalkBelowMonoBehaviour(start, [&](rt::RuntimeClass* k) {
        rt::Array<Ref<System::Attribute>>* attrs = GetClassAttributes(k, rt::ClassOf<RequireComponent>(), false);
        for (int32_t i = 0; i < attrs->get_Length(); ++i)
        {
            RequireComponent* a = CastResult<RequireComponent>((*attrs)[i].GetObject()).Get();
            // Taken only while nothing has been collected from a more derived class; otherwise
            // that class's types would be lost. The array then has length 3, so callers must
            // expect null elements.
            if (!haveList && attrs->get_Length() == 1 && k->parent == monoBehaviour)
            {
                // A script right below MonoBehaviour with one attribute: its
                // three slots as they stand, nulls included.
                shortPath = rt::NewArray<Ref<System::Type>>(3);
                (*shortPath.Get())[0] = a->m_Type0;
                (*shortPath.Get())[1] = a->m_Type1;
                (*shortPath.Get())[2] = a->m_Type2;
                return false;
            }
            // Set even when all three slots are null, which is what separates the empty array from
            // null.
            haveList = true;
            for (System::Type* t : {a->m_Type0.Get(), a->m_Type1.Get(), a->m_Type2.Get()})
                if (t != nullptr)
                    list.push_back(t);
        }
        return true;
    });
    if (shortPath.Get() != nullptr)
        return shortPath;
    if (!haveList)
        return nullptr;
    Ref<rt::Array<Ref<System::Type>>> result = rt::NewArray<Ref<System::Type>>(static_cast<int64_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        (*result.Get())[static_cast<int32_t>(i)] = list[i];
    return result;
}

// Gives 2 for ExecuteAlways, 1 for ExecuteInEditMode and 0 for neither. The most derived class
// carrying one of them decides, so ExecuteInEditMode on a script outweighs ExecuteAlways on its
// base; on the same class ExecuteAlways wins.
int32_t AttributeHelperEngine::CheckIsEditorScript(Ref<System::Type> klass)
{
    int32_t mode = 0;
    WalkBelowMonoBehaviour(ClassOfType(klass), [&](rt::RuntimeClass* k) {
        if (GetClassAttributes(k, rt::ClassOf<ExecuteAlways>(), false)->get_Length() > 0)
            mode = 2;
        else if (GetClassAttributes(k, rt::ClassOf<ExecuteInEditMode>(), false)->get_Length() > 0)
            mode = 1;
        return mode == 0;
    });
    return mode;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(Ref<System::Type> klass)
{
    Ref<DefaultExecutionOrder> order = GetCustomAttributeOfType<DefaultExecutionOrder>(klass);
    // A class without the attribute gets 0, the same as one that declares 0.
    return order.Get() != nullptr ? order->get_order() : 0;
}

namespace Internal
{
bool DefaultValueAttribute::Equals(const System::Object* obj) const
{
    // The cast yields null for a null object as well as for another class, so both compare
    // unequal.
    const DefaultValueAttribute* other = dynamic_cast<const DefaultValueAttribute*>(obj);
    if (other == nullptr)
        return false;
    if (DefaultValue.Get() == nullptr)
        return other->DefaultValue.Get() == nullptr;
    // Reached only with a value on this side; the other may still be null and is passed on to the
    // value's own Equals.
    return DefaultValue.Get()->Equals(other->DefaultValue.Get());
}

int32_t DefaultValueAttribute::GetHashCode() const
{
    return DefaultValue.Get() == nullptr ? System::Attribute::GetHashCode() : DefaultValue.Get()->GetHashCode();
}
}  // namespace Internal
void AddFieldAttribute(rt::RuntimeField* field, rt::RuntimeClass* klass, System::Object* (*make)(const FieldAttributeArguments&),
                       const FieldAttributeArguments& arguments)
{
    // Returns before either list is touched, so the field's classes and the filed arguments stay
    // in step.
    if (field == nullptr || klass == nullptr || make == nullptr)
        return;
    field->attributes.push_back(klass);
    std::lock_guard<std::mutex> guard(TextsLock());
    Texts()[field].push_back({klass, make, arguments});
}

// Walks the field's classes with a cursor into the filed arguments. With classes Tooltip,
// SerializeField, Range and entries Tooltip, Range, the first and third take their entries and the
// second becomes a plain marker.
rt::Array<Ref<System::Attribute>>* GetFieldAttributes(rt::RuntimeField* field, rt::RuntimeClass* attributeClass)
{
    Ref<MadeAttributes> made = rt::New<MadeAttributes>();
    if (field != nullptr)
    {
        const std::vector<TextEntry> entries = EntriesOf(field);
        size_t next = 0;
        for (rt::RuntimeClass* a : field->attributes)
        {
            // The texts were filed in the order of their classes in the list.
            const bool withText = next < entries.size() && entries[next].klass == a;
            // The cursor moves on before the class filter. If a filtered-out class left its entry
            // behind, the later classes would no longer match theirs.
            const TextEntry* entry = withText ? &entries[next++] : nullptr;
            if (!IsA(a, attributeClass))
                continue;
            if (entry != nullptr)
            {
                made->Add(entry->make(entry->arguments));
                continue;
            }
            made->Add(NewMarker(a));
        }
    }
    return ToAttributeArray(made.Get());
}

// Finds the first matching entry that has a text, in filing order, without building an attribute
// object. The pointer leads to the characters and not into the copied entries, so it outlives the
// loop as long as the filed text itself does.
const char* GetFieldAttributeText(rt::RuntimeField* field, rt::RuntimeClass* attributeClass)
{
    for (const TextEntry& e : EntriesOf(field))
        if (IsA(e.klass, attributeClass) && e.arguments.text != nullptr)
            return e.arguments.text;
    return nullptr;
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::DisallowMultipleComponent)
ZERUZ_REGISTER(ZeruzEngine::RequireComponent)
ZERUZ_REGISTER(ZeruzEngine::DefaultExecutionOrder)
ZERUZ_REGISTER(ZeruzEngine::ExecuteAlways)
ZERUZ_REGISTER(ZeruzEngine::ExecuteInEditMode)
ZERUZ_REGISTER(ZeruzEngine::AddComponentMenu)
ZERUZ_REGISTER(ZeruzEngine::SelectionRootAttribute)
ZERUZ_REGISTER(ZeruzEngine::FormerNamespaceAttribute)
ZERUZ_REGISTER(ZeruzEngine::IntArgumentAttribute)
ZERUZ_REGISTER(ZeruzEngine::MonoPInvokeCallback)
ZERUZ_REGISTER(ZeruzEngine::PropertyAttribute)
ZERUZ_REGISTER(ZeruzEngine::LineCountAttribute)
ZERUZ_REGISTER(ZeruzEngine::HeaderAttribute)
ZERUZ_REGISTER(ZeruzEngine::TooltipAttribute)
ZERUZ_REGISTER(ZeruzEngine::SpaceAttribute)
ZERUZ_REGISTER(ZeruzEngine::RangeAttribute)
ZERUZ_REGISTER(ZeruzEngine::MultilineFieldAttribute)
ZERUZ_REGISTER(ZeruzEngine::HideInInspector)
ZERUZ_REGISTER(ZeruzEngine::SerializeField)
ZERUZ_REGISTER(ZeruzEngine::PreferBinarySerialization)
ZERUZ_REGISTER(ZeruzEngine::ImageEffectOpaque)
ZERUZ_REGISTER(ZeruzEngine::ContextMenu)
ZERUZ_REGISTER(ZeruzEngine::Serialization::FormerlySerializedAsAttribute)
ZERUZ_REGISTER(ZeruzEngine::ISerializationCallbackReceiver)
ZERUZ_REGISTER(ZeruzEngine::Internal::DefaultValueAttribute)
ZERUZ_REGISTER(ZeruzEngine::Internal::ExcludeFromDocsAttribute)
ZERUZ_REGISTER(ZeruzEngine::AttributeHelperEngine)
