/*
 * Checks which fields of a script class become serialization commands, and that the values survive
 * being written, read back in stream order, read by name against a type tree, and remapped. The
 * descriptions and registrations at the top give the test classes their run-time form; the small
 * helpers then drive one transfer object each over TransferScriptingObject, and the tests compare
 * bytes, values and object identity. Class objects, the core class table and the script manager
 * are shared by the whole process, so attributes are attached once, while the swapped table
 * entries and the added script ID are put back. Game objects made for reference fields live until
 * the end of their test, because the wrappers compared there belong to them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/SerializationCommands.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "tests/Runtime/Mono/FieldSerializationFixtures.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

int32_t sertest::AllFields::s_Static = 0;

// The order of these calls matters: the expected name list in InclusionRulesOverEveryFieldKind
// follows it, after the inherited baseValue. A field added or moved here has to be added or moved
// there as well, unless the rules leave it out.
void sertest::AllFields::rt_Describe(::rt::ClassBuilder<AllFields>& b)
{
    // Several entries exist to be refused: a private field without an attribute, one flagged not
    // serialized, an init-only one, a static one, and one whose registered name "a.b" contains a
    // dot although the member is called dotted. None of these reaches the expected list.
    b.Field("publicInt", &AllFields::publicInt)
        .Field("privateSerialized", &AllFields::privateSerialized, rt::kFieldPrivate)
        .Field("privatePlain", &AllFields::privatePlain, rt::kFieldPrivate)
        .Field("notSerialized", &AllFields::notSerialized, rt::kFieldPublic | rt::kFieldNotSerialized)
        .Field("readOnly", &AllFields::readOnly, rt::kFieldPublic | rt::kFieldInitOnly)
        .Field("a.b", &AllFields::dotted)
        .StaticField("s_Static", &AllFields::s_Static)
        .Field("callback", &AllFields::callback)
        .Field("table", &AllFields::table)
        .Field("flag", &AllFields::flag)
        .Field("byteValue", &AllFields::byteValue)
        .Field("sbyteValue", &AllFields::sbyteValue)
        .Field("shortValue", &AllFields::shortValue)
        .Field("ushortValue", &AllFields::ushortValue)
        .Field("charValue", &AllFields::charValue)
        .Field("intValue", &AllFields::intValue)
        .Field("uintValue", &AllFields::uintValue)
        .Field("longValue", &AllFields::longValue)
        .Field("ulongValue", &AllFields::ulongValue)
        .Field("floatValue", &AllFields::floatValue)
        .Field("doubleValue", &AllFields::doubleValue)
        .Field("text", &AllFields::text)
        .Field("ints", &AllFields::ints)
        .Field("floats", &AllFields::floats)
        .Field("texts", &AllFields::texts)
        .Field("jagged", &AllFields::jagged)
        .Field("inner", &AllFields::inner)
        .Field("point", &AllFields::point)
        .Field("plain", &AllFields::plain)
        .Field("self", &AllFields::self)
        .Field("sameScript", &AllFields::sameScript)
        .Field("inners", &AllFields::inners)
        .Field("points", &AllFields::points)
        .Field("target", &AllFields::target)
        .Field("targets", &AllFields::targets)
        .Field("mode", &AllFields::mode)
        .Field("longMode", &AllFields::longMode);
}

ZERUZ_REGISTER(sertest::ByteMode)
ZERUZ_REGISTER(sertest::LongMode)
ZERUZ_REGISTER(sertest::Point)
ZERUZ_REGISTER(sertest::Inner)
ZERUZ_REGISTER(sertest::Plain)
ZERUZ_REGISTER(sertest::SelfHolder)
ZERUZ_REGISTER(sertest::CycleA)
ZERUZ_REGISTER(sertest::CycleB)
ZERUZ_REGISTER(sertest::CycleHost)
ZERUZ_REGISTER(sertest::BaseScript)
ZERUZ_REGISTER(sertest::AllFields)
ZERUZ_REGISTER(sertest::Secretive)
ZERUZ_REGISTER(sertest::Compact)
ZERUZ_REGISTER(sertest::Receiver)
ZERUZ_REGISTER(sertest::Matrix4x4)
ZERUZ_REGISTER(sertest::Color32)
ZERUZ_REGISTER(sertest::PropertyName)
ZERUZ_REGISTER(sertest::Builtins)
ZERUZ_REGISTER(sertest::AnimationCurve)
ZERUZ_REGISTER(sertest::Gradient)
ZERUZ_REGISTER(sertest::RectOffset)
ZERUZ_REGISTER(sertest::Wrapped)
ZERUZ_REGISTER(sertest::Buffer4)
ZERUZ_REGISTER(sertest::WithBuffer)
ZERUZ_REGISTER(sertest::BufferScript)
ZERUZ_REGISTER(sertest::AbstractScript)
ZERUZ_REGISTER(sertest::Shuffled)

namespace
{
using namespace sertest;
using monotest::LogCapture;

// The attributes script code would declare; the core module's attribute
// classes exist only by name, so they are attached once here.
void AttachAttributes()
{
    // The attributes are appended to class objects that outlive a test, so a second run would add
    // duplicates. The guard lets each test that depends on them call this itself, whichever tests
    // run and in whichever order.
    static bool done = false;
    if (done)
        return;
    done = true;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    RuntimeClassGetFieldFromName(rt::ClassOf<AllFields>(), "privateSerialized")->attributes.push_back(core.SerializeField);
    rt::ClassOf<Secretive>()->attributes.push_back(core.SerializePrivateVariables);
    // Receiver needs the interface in its class data before its command list is built;
    // CallbacksRunPerKindAndOptionFlag expects that list to start and end with a callback command.
    rt::ClassOf<Receiver>()->interfaces.push_back(core.ISerializationCallbackReceiver);
}

// Names of the top-level commands (nested groups are skipped as a whole).
std::vector<std::string> TopLevelNames(const SerializationCommandList& list)
{
    // The list is flat: a group command is followed directly by the commands of its nested fields,
    // and nestedCount says how many to jump over.
    std::vector<std::string> names;
    for (size_t i = 0; i < list.commands.size(); ++i)
    {
        const SerializationCommandArgs& a = list.commands[i].args;
        // Callback commands carry no field name, so a marker stands in; building a std::string
        // from a null pointer would be undefined.
        names.push_back(a.fieldName != nullptr ? a.fieldName : "<callback>");
        // Works together with the loop's own increment. A group at index 5 with nestedCount 2
        // moves i to 7, and ++i then lands on 8, the first command behind the group.
        i += static_cast<size_t>(a.nestedCount);
    }
    return names;
}

// Searches nested commands as well as top-level ones and returns the first match, so a null result
// means that the name occurs at no depth. Where two classes share a field name, the earlier
// command wins. The pointer leads into the list and holds only while the list is alive and
// unchanged.
const SerializationCommandArgs* FindCommand(const SerializationCommandList& list, const char* name)
{
    for (const SerializationCommand& c : list.commands)
        if (c.args.fieldName != nullptr && std::strcmp(c.args.fieldName, name) == 0)
            return &c.args;
    return nullptr;
}

// Only allocates through ScriptingObjectNew and makes no separate constructor call; the make
// lambda in WrappedEngineValues adds that call for objects that need it. The cast relies on the
// test class having the layout of the managed object.
template<class T>
T* NewScript()
{
    return reinterpret_cast<T*>(ScriptingObjectNew(rt::ClassOf<T>()));
}

// Serializes one instance into a fresh buffer. Writing is not free of side effects on the source:
// a null element of a nested class array is replaced by a constructed instance, and a before
// callback may run. Passing a cache takes the command lists from there; the default null works
// without one and must give the same bytes.
std::vector<uint8_t> Write(ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache = nullptr)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(memory);
    TransferScriptingObject(writer, instance, klass, cache);
    // The writer works through a cached block, so writing has to be completed before the buffer is
    // complete and can be returned.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads in stream order with no description of the data, so the bytes must have been laid out for
// this same class. The result is the reader's end position; callers compare it with bytes.size()
// to prove that nothing was left over or read twice.
size_t Read(ScriptingObjectPtr instance, ScriptingClassPtr klass, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader memory(bytes);
    StreamedBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(memory, 0, bytes.size());
    TransferScriptingObject(reader, instance, klass, nullptr);
    return reader.GetCachedReader().End();
}

// Generates the tree that SafeRead later matches against. The fields hang under a "Base" node, so
// the paths looked up in the tests start at the field name. Most callers give no instance, since
// the tree can be made from the class alone.
void Tree(ScriptingClassPtr klass, TypeTree& tree, ScriptingObjectPtr instance = nullptr)
{
    TypeTreeGenerator generator(tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptingObject(generator, instance, klass, nullptr);
    generator.EndTransfer();
}

// Reads by name: the tree describes how the bytes are laid out, while klass describes the object
// to fill, and the two may differ.
void SafeRead(ScriptingObjectPtr instance, ScriptingClassPtr klass, const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader memory(bytes);
    SafeBinaryReader reader(flags);
    reader.Init(tree.Root(), memory, 0, bytes.size());
    // Name and type repeat what Tree passes for the outer node. The reader has to enter that node
    // first, as the field names are looked up among its children.
    reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
    TransferScriptingObject(reader, instance, klass, nullptr);
    reader.EndTransfer();
}

// Takes ints so that character literals and values such as 0xff can be mixed in one braced list
// without a narrowing error; each is cut to its low byte.
void Append(std::vector<uint8_t>& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
}
// Appends the value low byte first, independent of the host's byte order. The cast to unsigned
// makes the shift well defined for negative values: -2 becomes fe ff ff ff.
void AppendInt(std::vector<uint8_t>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Builds command lists for different keys from one class and compares the names that survive. The
// key pair selects the kind of list: {3, 0} and {1, 0} keep the same fields here, while {7, 1}
// keeps only those that hold object references.
TEST(FieldSerialization, InclusionRulesOverEveryFieldKind)
{
    AttachAttributes();
    LogCapture capture;
    SerializationCommandList list;
    BuildSerializationCommandList(rt::ClassOf<AllFields>(), {3, 0}, list);
    // The base class comes first, then the registration order of rt_Describe. Besides the refused
    // modifiers, callback, table, jagged, plain and longMode are missing because their types are
    // not accepted.
    const std::vector<std::string> expected = {
        "baseValue", "publicInt", "privateSerialized", "flag", "byteValue", "sbyteValue", "shortValue", "ushortValue",
        "charValue", "intValue", "uintValue", "longValue", "ulongValue", "floatValue", "doubleValue", "text",
        "ints", "floats", "texts", "inner", "point", "self", "sameScript", "inners", "points",
        "target", "targets", "mode"};
    EXPECT_EQ(TopLevelNames(list), expected);
    // The 64-bit enum is refused with its message; the byte enum is a Byte.
    ASSERT_EQ(capture.CountContaining("Unsupported enum type"), 1u);
    // longMode's refusal is expected to be an error; any other entry the build logs must have that
    // mode too.
    for (const auto& e : capture.Entries())
        EXPECT_EQ(e.mode, kError) << e.message;
    EXPECT_EQ(FindCommand(list, "flag")->metaFlags, 0x100u);
    EXPECT_EQ(FindCommand(list, "charValue")->metaFlags, 0x2000000u);
    // char and ushort are both 16 bits wide, so the flag on charValue is what tells the two apart;
    // the plain number must stay unmarked.
    EXPECT_EQ(FindCommand(list, "ushortValue")->metaFlags, 0u);
    // A nested class holding a field of its own class keeps only its value.
    const SerializationCommandArgs* self = FindCommand(list, "self");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->nestedCount, 1);
    // The search covers nested commands too, so this proves that the recursive field was dropped
    // inside the group and not merely at the top level.
    EXPECT_EQ(FindCommand(list, "next"), nullptr);
    // The two nested commands are the value and label of one element. The group describes a single
    // element, whatever length the array has at run time.
    EXPECT_EQ(FindCommand(list, "inners")->nestedCount, 2);

    SerializationCommandList references;
    BuildSerializationCommandList(rt::ClassOf<AllFields>(), {7, 1}, references);
    // sameScript is a reference to a script class and so counts as an object reference, like
    // target. The nested groups hold no references and disappear as a whole.
    EXPECT_EQ(TopLevelNames(references), (std::vector<std::string>{"sameScript", "target", "targets"}));

    SerializationCommandList secretive;
    BuildSerializationCommandList(rt::ClassOf<Secretive>(), {3, 0}, secretive);
    // Secretive carries SerializePrivateVariables on the class, which lets the field through
    // without an attribute of its own.
    EXPECT_EQ(TopLevelNames(secretive), (std::vector<std::string>{"hidden"}));
    SerializationCommandList plain;
    BuildSerializationCommandList(rt::ClassOf<AllFields>(), {1, 0}, plain);
    EXPECT_EQ(TopLevelNames(plain), expected);
}

// Every field kind through all three readers: what the streamed and the
// safe reader load writes back to the same bytes.
TEST(FieldSerialization, EveryFieldKindRoundTripsThroughBothReaders)
{
    AttachAttributes();
    RegisterStoredValueConversions();
    LogCapture capture;  // the 64-bit enum field is reported at each build
    GameObject* go = monotest::MakeGameObject("Referenced");
    // One wrapper is used for both target and the list, so the reads can be checked by identity:
    // resolving the stored ID has to lead back to this very object.
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(go);
    ScriptingClassPtr klass = rt::ClassOf<AllFields>();
    AllFields* a = NewScript<AllFields>();
    a->baseValue = -9;
    a->publicInt = 1;
    a->privateSerialized = 2;
    a->flag = true;
    // The numbers are chosen to fail if a width or a sign is mistaken: 200 does not fit a signed
    // byte, 60000 a signed short or 4000000000 a signed int, the long needs more than 32 bits, and
    // the ulong has only its top bit set.
    a->byteValue = 200;
    a->sbyteValue = -5;
    a->shortValue = -300;
    a->ushortValue = 60000;
    a->charValue = u'Z';
    a->intValue = -70000;
    a->uintValue = 4000000000u;
    a->longValue = -(1ll << 40);
    a->ulongValue = 1ull << 63;
    a->floatValue = 0.25f;
    a->doubleValue = -2.5;
    a->text = rt::NewString("text");
    a->ints = rt::NewArray<int32_t>(2);
    a->ints->data()[1] = 6;
    a->floats = rt::New<List<float>>();
    a->floats->Add(1.5f);
    // Only element 0 is filled. The null at index 1 is written like an empty string, which is why
    // the copy holds "" there instead of null.
    a->texts = rt::NewArray<Ref<String>>(2);
    a->texts->data()[0] = rt::NewString("one");
    a->inner = rt::New<Inner>();
    a->inner->label = rt::NewString("in");
    a->point = Point{3, 4.5f};
    a->self = reinterpret_cast<SelfHolder*>(rt::NewObject(rt::ClassOf<SelfHolder>()));
    a->self->v = 11;
    a->sameScript = a;  // not an engine object: written as reference 0
    a->inners = rt::NewArray<Ref<Inner>>(2);
    a->points = rt::New<List<Point>>();
    a->points->Add(Point{7, 8});
    a->target = reinterpret_cast<ZeruzEngine::GameObject*>(wrapper);
    a->targets = rt::New<List<Ref<ZeruzEngine::GameObject>>>();
    a->targets->Add(reinterpret_cast<ZeruzEngine::GameObject*>(wrapper));
    a->targets->Add(nullptr);
    a->mode = ByteMode::On;
    // This first result is the reference for both readers: each fills a new object, which is
    // written again and must reproduce it byte for byte.
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(a), klass);

    AllFields* streamed = NewScript<AllFields>();
    // Comparing the end position separately catches a reader that gets the values right but stops
    // short of the end or passes it.
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(streamed), klass, bytes), bytes.size());
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(streamed), klass), bytes);
    // Writing back alone would miss a mistake that reader and writer share, so some values are
    // also checked in the object itself.
    EXPECT_EQ(streamed->ulongValue, 1ull << 63);
    EXPECT_EQ(streamed->charValue, u'Z');
    EXPECT_EQ(streamed->mode, ByteMode::On);
    EXPECT_EQ(rt::ToUtf8(streamed->texts->data()[1].Get()), "");  // a null string element reads as empty
    EXPECT_EQ(streamed->points->get_Item(0).y, 8.0f);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(streamed->targets->get_Item(0).Get()), wrapper);
    EXPECT_FALSE(streamed->targets->get_Item(1));

    TypeTree tree;
    // Made from the class without an instance; the safe reader below needs nothing more to find
    // the fields in the same bytes.
    Tree(klass, tree);
    AllFields* safe = NewScript<AllFields>();
    SafeRead(reinterpret_cast<ScriptingObjectPtr>(safe), klass, tree, bytes);
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(safe), klass), bytes);
    EXPECT_EQ(safe->self->v, 11);
    // Destroyed last, since reading the references back above has to find the object by its ID.
    monotest::DestroyGameObject(go);
}

// CycleHost.root leads to CycleA, whose b is a CycleB, whose a is a CycleA again. Expansion would
// never end without the limit, so the test checks where it stops, what is logged and what is still
// kept.
TEST(FieldSerialization, DepthLimitLoggedOncePerClassWithTheHierarchy)
{
    // The script of the refused field's class is named in the message.
    MonoScript* script = CreateMonoScriptForClass(rt::ClassOf<CycleB>());
    ASSERT_NE(script, nullptr);
    auto& scripts = monotest::Manager().m_Scripts;
    // Registered with the shared manager only around the build, so that the message can be tied to
    // this script. It is taken out again before the first assertion that could leave the test
    // early.
    scripts.push_back(script->GetInstanceID());
    LogCapture capture;
    ClassSerializationCommands* commands = BuildClassSerializationCommands(rt::ClassOf<CycleHost>(), 0);
    scripts.pop_back();
    // Five lists are built for the class, as checked below, and each would meet the same cycle; a
    // count of one shows that the others stay quiet.
    ASSERT_EQ(capture.CountContaining("Serialization depth limit 7 exceeded at 'Game::CycleB.a'"), 1u);
    std::string message;
    for (const auto& e : capture.Entries())
        if (e.message.find("depth limit") != std::string::npos)
        {
            message = e.message;
            EXPECT_EQ(e.mode, kScriptingWarning);
            EXPECT_EQ(e.instanceID, script->GetInstanceID());
        }
    // The hierarchy runs from the refused field outwards. Odd depths are CycleA.b and even ones
    // from 2 up CycleB.a, down to the root at 0, so the first field past the limit of 7 is
    // CycleB.a at depth 8.
    EXPECT_NE(message.find("8: Game::CycleB.a\n7: Game::CycleA.b\n6: Game::CycleB.a\n"), std::string::npos) << message;
    EXPECT_NE(message.find("1: Game::CycleA.b\n0: Game::CycleHost.root\n"), std::string::npos) << message;
    EXPECT_EQ(commands->used, 5u);
    EXPECT_EQ(commands->slots[3].key.Value(), kRemapperCommandKey);
    // The integer at depth 8 is kept; the struct at depth 7 with its fields too.
    const SerializationCommandList& writer = commands->slots[1].list;
    int deepInts = 0;
    // Both CycleA.b and CycleB.b are called "b"; the first is a group and the second an integer,
    // so nestedCount 0 picks out the integers. A missing name is replaced by "" because strcmp
    // must not be given null.
    for (const SerializationCommand& c : writer.commands)
        if (std::strcmp(c.args.fieldName != nullptr ? c.args.fieldName : "", "b") == 0 && c.args.nestedCount == 0)
            ++deepInts;
    EXPECT_EQ(deepInts, 4);  // CycleB.b at depths 2, 4, 6 and 8
    EXPECT_TRUE(writer.depthErrorReported);
    // The lists were built directly, not through a MonoScriptCache, so the test owns them and has
    // to destroy them.
    DestroyClassSerializationCommands(commands);
}

// What MakeCompact hands out. The caller must destroy both game objects; the script object is
// managed and is not released by hand.
struct CompactValues
{
    GameObject* target = nullptr;
    GameObject* other = nullptr;
    Compact* script = nullptr;
};

// Fills a Compact whose exact bytes CompactStream spells out, so the two must be changed together.
// The field others is left null on purpose, and the second game object is not referenced by the
// script: it is there as a destination for remapping.
CompactValues MakeCompact()
{
    CompactValues v;
    v.target = monotest::MakeGameObject("Target");
    v.other = monotest::MakeGameObject("Other");
    Compact* c = NewScript<Compact>();
    c->flag = true;
    // Four different bytes, so a wrong byte order shows in the stream, where they appear as 4, 3,
    // 2, 1.
    c->count = 0x01020304;
    c->name = rt::NewString("hi");
    c->bytes = rt::NewArray<uint8_t>(3);
    for (int i = 0; i < 3; ++i)
        c->bytes->data()[i] = static_cast<uint8_t>(i + 1);
    c->numbers = rt::New<List<int32_t>>();
    c->numbers->Add(7);
    c->numbers->Add(8);
    c->inner = rt::New<Inner>();
    c->inner->value = 9;
    c->inner->label = rt::NewString("x");
    c->point = Point{-1, 1.5f};
    c->target = reinterpret_cast<ZeruzEngine::GameObject*>(GetOrCreateScriptingWrapper(v.target));
    c->inners = rt::NewArray<Ref<Inner>>(1);  // one null element
    v.script = c;
    return v;
}

// The expected stream of MakeCompact, written by hand so that the writer is not checked against
// itself. It is 72 bytes long, each field starting on a multiple of four. The two parameters are
// what cannot be fixed here: the instance ID given out at run time, and the value of the element
// that writing constructs.
std::vector<uint8_t> CompactStream(int32_t targetID, int32_t innerValue)
{
    std::vector<uint8_t> b;
    // The bool takes one byte and three bytes of padding, so that count starts aligned.
    Append(b, {1, 0, 0, 0});
    Append(b, {4, 3, 2, 1});
    // A string is its length, its characters without a terminator, then zeros up to the next
    // multiple of four. The byte array below follows the same pattern: count 3, three bytes, one
    // of padding.
    Append(b, {2, 0, 0, 0, 'h', 'i', 0, 0});
    Append(b, {3, 0, 0, 0, 1, 2, 3, 0});
    Append(b, {2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0});
    // A nested class adds no header of its own: value 9 is followed directly by the label, length
    // 1, 'x' and three bytes of padding.
    Append(b, {9, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0});
    // The struct's x is -1, all bits set, and y is 1.5f, whose bits 0x3fc00000 are stored low byte
    // first.
    Append(b, {0xff, 0xff, 0xff, 0xff, 0, 0, 0xc0, 0x3f});
    // A reference takes twelve bytes: the instance ID in the first four, then eight that are zero
    // here.
    AppendInt(b, targetID);
    Append(b, {0, 0, 0, 0, 0, 0, 0, 0});
    // The last sixteen bytes are the count of inners, its one element's value and empty label, and
    // the zero count of others. TruncatedAndCorruptStreamsStayInBounds relies on this size to find
    // the count.
    Append(b, {1, 0, 0, 0});
    AppendInt(b, innerValue);
    Append(b, {0, 0, 0, 0});
    Append(b, {0, 0, 0, 0});
    return b;
}

// Compares the writer with the hand-made bytes, reads them into an empty object, and then reads
// again to see which array objects are reused and which are replaced.
TEST(FieldSerialization, StreamedWriteIsByteExactAndReadsBack)
{
    CompactValues v = MakeCompact();
    ScriptingClassPtr klass = rt::ClassOf<Compact>();
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(v.script), klass);
    // The null element of the nested array became a constructed instance.
    ASSERT_TRUE(v.script->inners->data()[0]);
    // 5 is what a newly constructed Inner holds. The same number is therefore passed to
    // CompactStream, as the constructed element is also what gets written.
    EXPECT_EQ(v.script->inners->data()[0]->value, 5);
    EXPECT_EQ(bytes, CompactStream(v.target->GetInstanceID(), 5));
    // A null array is written as empty and stays null.
    EXPECT_FALSE(v.script->others);

    Compact* copy = NewScript<Compact>();
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(copy), klass, bytes), bytes.size());
    EXPECT_TRUE(copy->flag);
    EXPECT_EQ(copy->count, 0x01020304);
    EXPECT_EQ(rt::ToUtf8(copy->name.Get()), "hi");
    ASSERT_TRUE(copy->bytes);
    EXPECT_EQ(copy->bytes->get_Length(), 3);
    EXPECT_EQ(copy->bytes->data()[2], 3);
    ASSERT_TRUE(copy->numbers);  // a null list is created
    EXPECT_EQ(copy->numbers->get_Count(), 2);
    EXPECT_EQ(copy->numbers->get_Item(1), 8);
    EXPECT_EQ(copy->inner->value, 9);
    EXPECT_EQ(copy->point.x, -1);
    EXPECT_EQ(copy->point.y, 1.5f);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(copy->target.Get()), GetOrCreateScriptingWrapper(v.target));
    ASSERT_TRUE(copy->others);  // count 0 read into a null array stores an empty one
    EXPECT_EQ(copy->others->get_Length(), 0);
    // The copy has an empty array where the source has null in others; both are written as count
    // 0, so the bytes still agree.
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(copy), klass), bytes);

    // Same count: the array objects stay; another count: new ones.
    rt::Array<uint8_t>* sameBytes = copy->bytes.Get();
    rt::Array<int32_t>* listItems = copy->numbers->_items.Get();
    Read(reinterpret_cast<ScriptingObjectPtr>(copy), klass, bytes);
    EXPECT_EQ(copy->bytes.Get(), sameBytes);
    EXPECT_EQ(copy->numbers->_items.Get(), listItems);
    // Both counts are now wrong for the stream: three list items and five bytes against the two
    // and three that are stored.
    copy->numbers->Add(9);
    copy->bytes = rt::NewArray<uint8_t>(5);
    // Taken again because the field was just given another array; the check below is meant to show
    // that the read replaced this five-element one.
    sameBytes = copy->bytes.Get();
    Read(reinterpret_cast<ScriptingObjectPtr>(copy), klass, bytes);
    EXPECT_NE(copy->bytes.Get(), sameBytes);
    EXPECT_EQ(copy->bytes->get_Length(), 3);
    EXPECT_NE(copy->numbers->_items.Get(), listItems);
    // The new backing array is exactly as long as the stored count, with no spare room, so its
    // length equals the list's count.
    EXPECT_EQ(copy->numbers->_items->get_Length(), 2);
    EXPECT_EQ(copy->numbers->get_Count(), 2);

    monotest::DestroyGameObject(v.target);
    monotest::DestroyGameObject(v.other);
}

// Feeds damaged data to the streamed reader: first an absurd element count, then a stream cut off
// in the middle of a field.
TEST(FieldSerialization, TruncatedAndCorruptStreamsStayInBounds)
{
    CompactValues v = MakeCompact();
    ScriptingClassPtr klass = rt::ClassOf<Compact>();
    std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(v.script), klass);
    // A huge element count for the nested array: read as empty, nothing allocated.
    std::vector<uint8_t> corrupt = bytes;
    const size_t innersAt = bytes.size() - 16;
    // Overwrites the high byte of the little-endian count, turning 1 into 0x7f000001, a positive
    // number above two thousand million that the few bytes left could never hold.
    corrupt[innersAt + 3] = 0x7f;
    Compact* copy = NewScript<Compact>();
    Read(reinterpret_cast<ScriptingObjectPtr>(copy), klass, corrupt);
    ASSERT_TRUE(copy->inners);
    EXPECT_EQ(copy->inners->get_Length(), 0);
    // Ten bytes keep the padded flag, the whole count and only the first two bytes of the name's
    // length, so the value checked next is the last one that is stored completely.
    bytes.resize(10);
    Compact* partial = NewScript<Compact>();
    // Started after the first read, so only messages from the truncated one are counted. A single
    // message is expected although more fields follow behind the end.
    LogCapture capture;
    Read(reinterpret_cast<ScriptingObjectPtr>(partial), klass, bytes);
    EXPECT_EQ(partial->count, 0x01020304);
    EXPECT_EQ(rt::ToUtf8(partial->name.Get()), "");  // its bytes ran past the end: zero-filled
    EXPECT_EQ(capture.CountContaining("out of bounds"), 1u);
    monotest::DestroyGameObject(v.target);
    monotest::DestroyGameObject(v.other);
}

// Looks at the generated nodes themselves: type names, sizes and alignment flags. Stored data is
// matched against these, so a changed name here would keep existing data from being found.
TEST(FieldSerialization, TypeTreeDescribesTheFields)
{
    TypeTree tree;
    Tree(rt::ClassOf<Compact>(), tree);
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator flag = root.FindChildByPath("flag");
    ASSERT_TRUE(flag);
    EXPECT_STREQ(flag.TypeName(), "UInt8");
    EXPECT_EQ(flag.GetNode()->m_ByteSize, 1);
    // Comparing the masked value with the whole mask demands both bits. One of them, 0x100, is the
    // flag that the bool's command carries in InclusionRulesOverEveryFieldKind.
    EXPECT_EQ(flag.GetNode()->m_MetaFlag & 0x4100u, 0x4100u);
    EXPECT_STREQ(root.FindChildByPath("name").TypeName(), "string");
    EXPECT_STREQ(root.FindChildByPath("bytes").TypeName(), "vector");
    // Byte arrays: both the vector and its "Array" align after; int arrays
    // only the "Array".
    EXPECT_TRUE(root.FindChildByPath("bytes").GetNode()->m_MetaFlag & kAlignBytesFlag);
    EXPECT_TRUE(root.FindChildByPath("bytes.Array").GetNode()->m_MetaFlag & kAlignBytesFlag);
    EXPECT_FALSE(root.FindChildByPath("bytes.Array.data").GetNode()->m_MetaFlag & kAlignBytesFlag);
    EXPECT_FALSE(root.FindChildByPath("numbers").GetNode()->m_MetaFlag & kAlignBytesFlag);
    EXPECT_TRUE(root.FindChildByPath("numbers.Array").GetNode()->m_MetaFlag & kAlignBytesFlag);
    EXPECT_STREQ(root.FindChildByPath("numbers").TypeName(), "vector");
    EXPECT_STREQ(root.FindChildByPath("inner").TypeName(), "Inner");
    EXPECT_STREQ(root.FindChildByPath("inner.label").TypeName(), "string");
    EXPECT_STREQ(root.FindChildByPath("point").TypeName(), "Point");
    EXPECT_STREQ(root.FindChildByPath("target").TypeName(), "PPtr<$GameObject>");
    EXPECT_TRUE(root.FindChildByPath("target.m_FileID"));
    const TypeTreeIterator inners = root.FindChildByPath("inners");
    // An array of a serializable class is named after its element class, while arrays of simple
    // values and lists such as numbers are named "vector".
    EXPECT_STREQ(inners.TypeName(), "Inner");
    EXPECT_STREQ(root.FindChildByPath("inners.Array.data").TypeName(), "Inner");
    EXPECT_STREQ(root.FindChildByPath("inners.Array.data.value").TypeName(), "int");
    EXPECT_STREQ(root.FindChildByPath("others.Array.data").TypeName(), "PPtr<$GameObject>");
}

// Covers a tree equal to the class, then a tree from the differing class Shuffled, then the same
// tree over big-endian bytes.
TEST(FieldSerialization, SafeReadMatchesByNameAcrossLayouts)
{
    RegisterStoredValueConversions();
    CompactValues v = MakeCompact();
    ScriptingClassPtr klass = rt::ClassOf<Compact>();
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(v.script), klass);
    TypeTree tree;
    Tree(klass, tree);
    Compact* same = NewScript<Compact>();
    SafeRead(reinterpret_cast<ScriptingObjectPtr>(same), klass, tree, bytes);
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(same), klass), bytes);

    // Data of another class: reordered, one field of another type, the rest
    // missing (left as they were).
    Shuffled* source = NewScript<Shuffled>();
    source->name = rt::NewString("moved");
    source->extra = 77;
    source->count = -3;
    source->flag = true;
    const std::vector<uint8_t> shuffled = Write(reinterpret_cast<ScriptingObjectPtr>(source), rt::ClassOf<Shuffled>());
    TypeTree shuffledTree;
    Tree(rt::ClassOf<Shuffled>(), shuffledTree);
    // An already filled object is used, not a new one, because fields that the stored data lacks
    // must visibly keep their old contents.
    Compact* target = v.script;
    // Kept to compare identity: a field missing from the tree must not even have its array
    // replaced by an equal one.
    rt::Array<uint8_t>* keptBytes = target->bytes.Get();
    SafeRead(reinterpret_cast<ScriptingObjectPtr>(target), klass, shuffledTree, shuffled);
    EXPECT_EQ(rt::ToUtf8(target->name.Get()), "moved");
    // Shuffled stores count in two bytes and Compact holds four, so this value passes through a
    // conversion, and the sign has to survive it.
    EXPECT_EQ(target->count, -3);
    EXPECT_TRUE(target->flag);
    EXPECT_EQ(target->bytes.Get(), keptBytes);
    EXPECT_EQ(target->bytes->get_Length(), 3);
    EXPECT_EQ(target->inner->value, 9);
    EXPECT_EQ(target->point.x, -1);

    // Hand-made big-endian data of the same tree reads the same values.
    std::vector<uint8_t> big;
    Append(big, {0, 0, 0, 2, 'o', 'k', 0, 0});
    // Eight bytes for extra, high byte first, which read as 0x102.
    Append(big, {0, 0, 0, 0, 0, 0, 0x01, 0x02});
    // The two-byte count, 0xfffe or -2, and two bytes of padding. Swapping has to follow the
    // stored width; treated as four bytes, the value would come out wrong.
    Append(big, {0xff, 0xfe, 0, 0});
    Append(big, {1, 0, 0, 0});
    Shuffled* swapped = NewScript<Shuffled>();
    SafeRead(reinterpret_cast<ScriptingObjectPtr>(swapped), rt::ClassOf<Shuffled>(), shuffledTree, big, kSwapEndianess);
    EXPECT_EQ(rt::ToUtf8(swapped->name.Get()), "ok");
    EXPECT_EQ(swapped->extra, 0x102);
    EXPECT_EQ(swapped->count, -2);
    EXPECT_TRUE(swapped->flag);
    monotest::DestroyGameObject(v.target);
    monotest::DestroyGameObject(v.other);
}

// The counters in Receiver show when each callback runs: writing raises only before, reading only
// after, and a remapper that writes back raises both. Expected totals build up from step to step,
// so the order of the calls matters.
TEST(FieldSerialization, CallbacksRunPerKindAndOptionFlag)
{
    AttachAttributes();
    ScriptingClassPtr klass = rt::ClassOf<Receiver>();
    SerializationCommandList list;
    BuildSerializationCommandList(klass, {3, 0}, list);
    // The callbacks are ordinary entries of the list around the one field, told apart by isBefore
    // and isAfter instead of by a name.
    ASSERT_EQ(list.commands.size(), 3u);
    EXPECT_EQ(list.commands[0].args.isBefore, 1);
    EXPECT_STREQ(list.commands[1].args.fieldName, "value");
    EXPECT_EQ(list.commands[2].args.isAfter, 1);

    Receiver* r = NewScript<Receiver>();
    r->value = 4;
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(r), klass);
    // Only the integer appears: callback commands run code but add no bytes.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 0, 0, 0}));
    EXPECT_EQ(r->before, 1);
    EXPECT_EQ(r->after, 0);
    Read(reinterpret_cast<ScriptingObjectPtr>(r), klass, bytes);
    EXPECT_EQ(r->after, 1);
    // The same read with option 0x80 set; the counter staying at 1 shows that the flag suppresses
    // the callback.
    Read(reinterpret_cast<ScriptingObjectPtr>(r), klass, bytes, 0x80);
    EXPECT_EQ(r->after, 1);
    EXPECT_EQ(r->before, 1);

    // Returns each ID unchanged, so the remapper passes below can affect nothing but the callback
    // counters.
    class Same : public GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id; }
    } same;
    PPtrRemapper visit(same, 0x80, false);
    TransferScriptingObject(visit, reinterpret_cast<ScriptingObjectPtr>(r), klass, nullptr);
    EXPECT_EQ(r->before, 1);
    EXPECT_EQ(r->after, 1);
    // Without the option and with write-back, one pass both takes the values out and puts them
    // back, so each counter rises by one.
    PPtrRemapper write(same, 0, true);
    TransferScriptingObject(write, reinterpret_cast<ScriptingObjectPtr>(r), klass, nullptr);
    EXPECT_EQ(r->before, 2);
    EXPECT_EQ(r->after, 2);
}

// Checks types that have a stored form of their own, different from their plain fields: the
// matrix, the 32-bit colour and the property name, which is kept as an integer in memory but
// stored as text.
TEST(FieldSerialization, BuiltinStructForms)
{
    // The core module here names these types without their fields; the
    // test's declarations take their places in the class table.
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    // A full copy, not a reference, because the entries of the live table are overwritten next.
    const CoreScriptingClasses saved = core;
    core.Matrix4x4 = rt::ClassOf<Matrix4x4>();
    core.Color32 = rt::ClassOf<Color32>();
    core.PropertyName = rt::ClassOf<PropertyName>();
    // Has to follow the assignments, so that the tables are registered for the replaced classes;
    // the destructor below repeats it after putting the old ones back.
    RegisterBuiltinSerializationTables();
    struct Restore
    {
        CoreScriptingClasses& core;
        const CoreScriptingClasses& saved;
        // Runs on each way out, including an ASSERT that returns early, so later tests get the
        // original table. As restore is declared after saved, it is destroyed first and its
        // reference is still valid.
        ~Restore()
        {
            core.Matrix4x4 = saved.Matrix4x4;
            core.Color32 = saved.Color32;
            core.PropertyName = saved.PropertyName;
            RegisterBuiltinSerializationTables();
        }
    } restore{core, saved};
    ScriptingClassPtr klass = rt::ClassOf<Builtins>();
    Builtins* v = NewScript<Builtins>();
    v->matrix.m01 = 5;  // row 0, column 1
    v->matrix.m10 = 2;
    v->color = Color32{1, 2, 3, 4};
    v->property.id = 42;
    std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(v), klass);
    std::vector<uint8_t> expected(64, 0);
    // 5.0f is 0x40a00000, low byte first 00 00 a0 40, placed at offset 4. The matrix is stored row
    // by row, so e10 comes fifth, at offset 16; storing by columns would exchange the two values.
    expected[4 + 2] = 0xa0;  // e01 = 5.0f, the second value
    expected[4 + 3] = 0x40;
    expected[16 + 3] = 0x40;  // e10 = 2.0f, the fifth value
    Append(expected, {1, 2, 3, 4});
    // The ID 42 is stored as the text "42" with length and padding, like a string field.
    Append(expected, {2, 0, 0, 0, '4', '2', 0, 0});
    Append(expected, {0, 0, 0, 0});
    EXPECT_EQ(bytes, expected);

    TypeTree tree;
    Tree(klass, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.FindChildByPath("matrix").TypeName(), "Matrix4x4f");
    EXPECT_STREQ(root.FindChildByPath("matrix").FirstChild().NextSibling().Name(), "e01");
    EXPECT_STREQ(root.FindChildByPath("color").TypeName(), "ColorRGBA");
    EXPECT_EQ(root.FindChildByPath("color").GetNode()->m_Version, 2);
    EXPECT_STREQ(root.FindChildByPath("color.rgba").TypeName(), "unsigned int");
    // The property name keeps a level of its own: its node and its child id are both named string,
    // and the characters lie below id.
    EXPECT_STREQ(root.FindChildByPath("property").TypeName(), "string");
    EXPECT_STREQ(root.FindChildByPath("property.id").TypeName(), "string");
    EXPECT_EQ(root.FindChildByPath("property.id.Array").GetNode()->m_MetaFlag & 1u, 1u);
    EXPECT_STREQ(root.FindChildByPath("colors").TypeName(), "vector");

    // Property name text: white space, sign, digits to the first non-digit.
    struct Case
    {
        const char* text;
        int32_t id;
    };
    // Each case is a complete stream with a zero matrix and a fixed colour, where only the text
    // changes. Leading blanks and a tab are skipped, '-' and '+' are accepted, the x ends the
    // number, and text with no digits gives 0.
    for (const Case& c : {Case{"  \t-7x", -7}, Case{"+12", 12}, Case{"abc", 0}, Case{"", 0}})
    {
        std::vector<uint8_t> data(64, 0);
        Append(data, {1, 2, 3, 4});
        AppendInt(data, static_cast<int32_t>(std::strlen(c.text)));
        for (const char* p = c.text; *p; ++p)
            data.push_back(static_cast<uint8_t>(*p));
        // Padding by the total size works because all that precedes the text is a multiple of
        // four. The six characters of the first case bring the size from 72 to 78 and need two
        // zeros; the empty text needs none.
        while (data.size() % 4 != 0)
            data.push_back(0);
        Append(data, {0, 0, 0, 0});
        Builtins* r = NewScript<Builtins>();
        // The end position must also be right when parsing stops early: the unread x still belongs
        // to the string and has to be passed over.
        EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(r), klass, data), data.size()) << c.text;
        EXPECT_EQ(r->property.id, c.id) << c.text;
    }

    // Big-endian data keeps the colour's bytes in their stored order.
    Builtins* swapped = NewScript<Builtins>();
    std::vector<uint8_t> big(64, 0);
    Append(big, {9, 8, 7, 6});
    Append(big, {0, 0, 0, 1, '3', 0, 0, 0});
    Append(big, {0, 0, 0, 0});
    SafeRead(reinterpret_cast<ScriptingObjectPtr>(swapped), klass, tree, big, kSwapEndianess);
    // The tree calls the colour an unsigned int, but its bytes must not be turned round as those
    // of a number; an ordinary swap would give r 6 and a 9.
    EXPECT_EQ(swapped->color.r, 9);
    EXPECT_EQ(swapped->color.a, 6);
    EXPECT_EQ(swapped->property.id, 3);
}

// Copies the bits through memcpy, as reading a float through an integer pointer would break the
// aliasing rules, and leaves the byte order to AppendInt.
void AppendFloat(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    AppendInt(out, static_cast<int32_t>(bits));
}

// Covers managed objects that stand for an engine value, reached through Value(): curve, gradient
// and rect offset. The stored form is that of the engine value, so bytes, defaults, object reuse,
// tree and reading by name are checked for it.
TEST(FieldSerialization, WrappedEngineValues)
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    const CoreScriptingClasses saved = core;
    core.AnimationCurve = rt::ClassOf<sertest::AnimationCurve>();
    core.Gradient = rt::ClassOf<sertest::Gradient>();
    core.RectOffset = rt::ClassOf<sertest::RectOffset>();
    RegisterBuiltinSerializationTables();
    struct Restore
    {
        CoreScriptingClasses& core;
        const CoreScriptingClasses& saved;
        ~Restore()
        {
            core.AnimationCurve = saved.AnimationCurve;
            core.Gradient = saved.Gradient;
            core.RectOffset = saved.RectOffset;
            RegisterBuiltinSerializationTables();
        }
    } restore{core, saved};
    ScriptingClassPtr klass = rt::ClassOf<Wrapped>();

    // The argument is a null pointer used only for its type and is never followed. The constructor
    // is run explicitly after allocation, before the callers below touch Value().
    auto make = [](auto* type) {
        using W = std::remove_pointer_t<decltype(type)>;
        W* w = reinterpret_cast<W*>(ScriptingObjectNew(rt::ClassOf<W>()));
        RunDefaultConstructorLogged(reinterpret_cast<ScriptingObjectPtr>(w));
        return w;
    };
    Wrapped* v = NewScript<Wrapped>();
    v->curve = make(static_cast<sertest::AnimationCurve*>(nullptr));
    Keyframe key(1.0f, 2.0f);
    key.outSlope = 0.5f;
    v->curve->Value().m_Curve.push_back(key);
    v->curve->Value().m_PostInfinity = 8;
    v->gradient = make(static_cast<sertest::Gradient*>(nullptr));
    ::Gradient& g = v->gradient->Value();
    // All eight slots are filled although only three colour and two alpha keys are counted below,
    // since the stream carries every slot. The differing formulas, such as 200 against 201, show
    // up a mix-up of the two time arrays.
    for (int i = 0; i < 8; ++i)
    {
        g.m_Keys[i] = ColorRGBAf(static_cast<float>(i), 0.5f, 0.0f, 1.0f);
        g.m_ColorTimes[i] = static_cast<uint16_t>(i * 100);
        g.m_AlphaTimes[i] = static_cast<uint16_t>(i * 200 + 1);
    }
    g.m_NumColorKeys = 3;
    g.m_NumAlphaKeys = 2;
    g.m_Mode = 1;
    v->offset = make(static_cast<sertest::RectOffset*>(nullptr));
    v->offset->Value() = RectOffsetValue{1, 2, 3, 4};
    // Element 0 stays null, to test how a gap is written and what reading puts in its place.
    v->offsets = rt::NewArray<Ref<sertest::RectOffset>>(2);
    (*v->offsets)[1] = make(static_cast<sertest::RectOffset*>(nullptr));
    (*v->offsets)[1]->Value() = RectOffsetValue{5, 6, 7, 8};

    std::vector<uint8_t> expected;
    // The curve: one key, then the wrap modes and rotation order.
    AppendInt(expected, 1);
    // Time, value, incoming slope and outgoing slope of the key; the incoming one was not set and
    // is 0.
    for (float f : {1.0f, 2.0f, 0.0f, 0.5f})
        AppendFloat(expected, f);
    AppendInt(expected, 0);
    AppendFloat(expected, 1.0f / 3.0f);
    AppendFloat(expected, 1.0f / 3.0f);
    AppendInt(expected, 2);
    AppendInt(expected, 8);
    AppendInt(expected, 4);
    // The gradient: eight colours, eight colour and eight alpha times, the
    // mode, the two counts and two bytes of padding.
    for (int i = 0; i < 8; ++i)
        for (float f : {static_cast<float>(i), 0.5f, 0.0f, 1.0f})
            AppendFloat(expected, f);
    // The times are 16 bits wide, low byte first: 700 is stored as bc 02.
    for (int i = 0; i < 8; ++i)
        Append(expected, {(i * 100) & 0xff, (i * 100) >> 8});
    for (int i = 0; i < 8; ++i)
        Append(expected, {(i * 200 + 1) & 0xff, (i * 200 + 1) >> 8});
    AppendInt(expected, 1);
    // The counts 3 and 2 take one byte each, then two zeros bring the gradient to 168 bytes: 128
    // for colours, 32 for times, 4 for the mode and 4 here.
    Append(expected, {3, 2, 0, 0});
    for (int x : {1, 2, 3, 4})
        AppendInt(expected, x);
    // The array: a null element is written as a zero offset.
    for (int x : {2, 0, 0, 0, 0, 5, 6, 7, 8})
        AppendInt(expected, x);
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(v), klass);
    EXPECT_EQ(bytes, expected);

    // A null field is written as the default value and left null.
    Wrapped* empty = NewScript<Wrapped>();
    const std::vector<uint8_t> defaults = Write(reinterpret_cast<ScriptingObjectPtr>(empty), klass);
    // The parts are a curve without keys, the full gradient, one offset of four integers and the
    // zero count of the null array. The curve's 16 bytes are its key count, two wrap modes and the
    // rotation order.
    ASSERT_EQ(defaults.size(), 16u + 168u + 16u + 4u);
    EXPECT_EQ(std::vector<uint8_t>(defaults.begin(), defaults.begin() + 16), (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(empty->curve.Get(), nullptr);

    // Reading creates the missing objects, and reading again fills the same
    // objects and the same array.
    Wrapped* r = NewScript<Wrapped>();
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(r), klass, bytes), bytes.size());
    ASSERT_NE(r->curve.Get(), nullptr);
    ASSERT_EQ(r->curve->Value().GetKeyCount(), 1);
    EXPECT_EQ(r->curve->Value().GetKey(0).outSlope, 0.5f);
    EXPECT_EQ(r->curve->Value().m_PostInfinity, 8);
    ASSERT_NE(r->gradient.Get(), nullptr);
    // g still refers into the gradient owned by v, so this compares with the source value itself.
    EXPECT_TRUE(r->gradient->Value() == g);
    EXPECT_EQ(r->gradient->Value().m_AlphaTimes[7], 1401);
    ASSERT_NE(r->offset.Get(), nullptr);
    EXPECT_EQ(r->offset->Value().bottom, 4);
    ASSERT_NE(r->offsets.Get(), nullptr);
    ASSERT_EQ(r->offsets->get_Length(), 2);
    ASSERT_NE((*r->offsets)[0].Get(), nullptr) << "a null element gets a new object";
    EXPECT_EQ((*r->offsets)[0]->Value().left, 0);
    EXPECT_EQ((*r->offsets)[1]->Value().top, 7);
    // These pointers are remembered so that the second read can be shown to fill the existing
    // objects; script code holding on to one of them would otherwise be left with a stale value.
    sertest::AnimationCurve* curve = r->curve.Get();
    auto* offsets = r->offsets.Get();
    sertest::RectOffset* second = (*r->offsets)[1].Get();
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(r), klass, bytes), bytes.size());
    EXPECT_EQ(r->curve.Get(), curve);
    EXPECT_EQ(r->offsets.Get(), offsets);
    EXPECT_EQ((*r->offsets)[1].Get(), second);

    // The tree describes the defaults, with the forms' versions and flags.
    TypeTree tree;
    Tree(klass, tree, reinterpret_cast<ScriptingObjectPtr>(v));
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator curveNode = root.FindChildByPath("curve");
    EXPECT_STREQ(curveNode.TypeName(), "AnimationCurve");
    EXPECT_EQ(curveNode.GetNode()->m_Version, 2);
    EXPECT_STREQ(root.FindChildByPath("curve.m_Curve").TypeName(), "vector");
    EXPECT_NE(root.FindChildByPath("curve.m_Curve").GetNode()->m_MetaFlag & (1u | kAlignBytesFlag), 0u);
    EXPECT_EQ(root.FindChildByPath("curve.m_Curve.Array.data").GetNode()->m_Version, 3);
    EXPECT_STREQ(root.FindChildByPath("curve.m_Curve.Array.data").TypeName(), "Keyframe");
    EXPECT_STREQ(root.FindChildByPath("curve.m_RotationOrder").TypeName(), "int");
    EXPECT_STREQ(root.FindChildByPath("gradient").TypeName(), "Gradient");
    EXPECT_EQ(root.FindChildByPath("gradient").GetNode()->m_Version, 2);
    EXPECT_STREQ(root.FindChildByPath("gradient.key7").TypeName(), "ColorRGBA");
    EXPECT_STREQ(root.FindChildByPath("gradient.atime7").TypeName(), "UInt16");
    EXPECT_EQ(root.FindChildByPath("gradient.ctime0").GetNode()->m_MetaFlag & 1u, 1u);
    EXPECT_NE(root.FindChildByPath("gradient.m_NumAlphaKeys").GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
    // The node's size counts the fields alone; the two padding bytes belong to the alignment flag
    // of the last field.
    EXPECT_EQ(root.FindChildByPath("gradient").GetNode()->m_ByteSize, 168 - 2);
    EXPECT_STREQ(root.FindChildByPath("offset.m_Bottom").TypeName(), "int");
    EXPECT_STREQ(root.FindChildByPath("offsets.Array.data").TypeName(), "RectOffset");

    // By name, against that tree.
    Wrapped* s = NewScript<Wrapped>();
    SafeRead(reinterpret_cast<ScriptingObjectPtr>(s), klass, tree, bytes);
    ASSERT_NE(s->curve.Get(), nullptr);
    EXPECT_EQ(s->curve->Value().GetKey(0).value, 2.0f);
    ASSERT_NE(s->gradient.Get(), nullptr);
    EXPECT_TRUE(s->gradient->Value() == g);
    ASSERT_NE(s->offsets.Get(), nullptr);
    EXPECT_EQ((*s->offsets)[1]->Value().right, 6);
    // The engine values behind these wrappers are released by hand. It comes last because g, used
    // for the comparison above, lies inside v.
    for (Wrapped* w : {v, r, s})
        w->ReleaseValues();
}

// A fixed buffer always has room for four integers here. It is written like an array with a count,
// but reading can neither grow nor shrink it.
TEST(FieldSerialization, FixedBuffersKeepTheirCapacity)
{
    ScriptingClassPtr klass = rt::ClassOf<BufferScript>();
    SerializationCommandList references;
    BuildSerializationCommandList(klass, {7, 1}, references);
    // The buffer is part of this list although it holds integers and no references, unlike
    // ordinary integer fields, which the {7, 1} list leaves out.
    ASSERT_EQ(references.commands.size(), 2u);  // the nested group and its buffer
    EXPECT_EQ(references.commands[1].args.metaFlags & 0x8000000u, 0x8000000u);

    BufferScript* s = NewScript<BufferScript>();
    // The declared field is only the first element; the other three lie directly behind it, so its
    // address serves as the start of the buffer.
    int32_t* buffer = &s->data.values.FixedElementField;
    for (int i = 0; i < 4; ++i)
        buffer[i] = i + 1;
    std::vector<uint8_t> expected;
    for (int v : {4, 1, 2, 3, 4})
        AppendInt(expected, v);
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(s), klass), expected);

    struct Case
    {
        std::vector<int32_t> stored;
        std::vector<int32_t> after;
    };
    // Six stored values fill the four places and the last two are dropped; two stored values
    // replace the first two and leave 3 and 4 standing.
    for (const Case& c : {Case{{9, 8, 7, 6, 5, 4}, {9, 8, 7, 6}}, Case{{9, 8}, {9, 8, 3, 4}}})
    {
        std::vector<uint8_t> data;
        AppendInt(data, static_cast<int32_t>(c.stored.size()));
        for (int32_t v : c.stored)
            AppendInt(data, v);
        // Reset before each case, since the second one checks leftovers; otherwise it would find
        // the 7 and 6 of the first case.
        for (int i = 0; i < 4; ++i)
            buffer[i] = i + 1;
        // The surplus values must still be consumed, all 28 bytes in the first case, or a
        // following field would start at the wrong place.
        EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(s), klass, data), data.size());
        EXPECT_EQ(std::vector<int32_t>(buffer, buffer + 4), c.after);
    }
}

// Binds one script class that can be instantiated and one that cannot, to two separate host
// objects.
TEST(ManagedReference, ScriptsBindInstancesOrSayWhyNot)
{
    auto* host = monotest::Make<MonoBehaviour>();
    MonoScript* script = CreateMonoScriptForClass(rt::ClassOf<Compact>());
    monotest::TestScriptRef reference;
    reference.SetScript(host, script->GetInstanceID(), nullptr);
    ScriptingObjectPtr instance = reference.GetInstance(host);
    ASSERT_NE(instance, nullptr);
    // The instance has to lead back to its host, so that a script object can be resolved to the
    // component it belongs to.
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(instance), host->GetInstanceID());

    MonoScript* abstractScript = CreateMonoScriptForClass(rt::ClassOf<AbstractScript>());
    ASSERT_NE(abstractScript, nullptr);
    auto* other = monotest::Make<MonoBehaviour>();
    monotest::TestScriptRef abstractReference;
    // Started after the successful binding, so that the count covers only the abstract class.
    LogCapture capture;
    abstractReference.SetScript(other, abstractScript->GetInstanceID(), nullptr);
    EXPECT_EQ(abstractReference.GetInstance(other), nullptr);
    ASSERT_EQ(capture.CountContaining("The class named 'AbstractScript' is abstract."), 1u);
    for (const auto& e : capture.Entries())
    {
        if (e.message.find("abstract") != std::string::npos)
        {
            // The message must name the component that asked for the script, not the script asset,
            // so that it points at the object concerned.
            EXPECT_EQ(e.instanceID, other->GetInstanceID());
        }
    }

    // Without an instance the field transfers do nothing.
    std::vector<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(memory);
    abstractReference.Transfer(writer, other, false);
    writer.GetCachedWriter().CompleteWriting();
    EXPECT_TRUE(bytes.empty());
    // The references are released while their hosts still exist, as Release takes the host as an
    // argument.
    reference.Release(host);
    abstractReference.Release(other);
    DestroySingleObject(host);
    DestroySingleObject(other);
}

// Replaces one ID and passes all others through. It also records each ID it is asked about, before
// mapping, so a test can check which references were visited and not just the outcome.
class MapFunctor : public GenerateIDFunctor
{
public:
    int32_t from = 0;
    int32_t to = 0;
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id == from ? to : id;
    }
};

// Runs the same mapping twice over one object. The first pass only reports the references; the
// second also stores the mapped ones.
TEST(FieldSerialization, RemapWithAndWithoutWriteBack)
{
    CompactValues v = MakeCompact();
    ScriptingClassPtr klass = rt::ClassOf<Compact>();
    MapFunctor functor;
    functor.from = v.target->GetInstanceID();
    functor.to = v.other->GetInstanceID();
    {
        PPtrRemapper visit(functor, 0, false);
        TransferScriptingObject(visit, reinterpret_cast<ScriptingObjectPtr>(v.script), klass, nullptr);
    }
    // Exactly one entry: target is visited once, and the null array others contributes none. This
    // is checked before the second pass, which would add to the same vector.
    EXPECT_EQ(functor.seen, std::vector<int32_t>{v.target->GetInstanceID()});
    // The functor did answer with the other object's ID; without write-back that answer must not
    // reach the field.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(v.script->target.Get()), GetOrCreateScriptingWrapper(v.target));
    EXPECT_FALSE(v.script->others);
    {
        PPtrRemapper write(functor, 0, true);
        TransferScriptingObject(write, reinterpret_cast<ScriptingObjectPtr>(v.script), klass, nullptr);
    }
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(v.script->target.Get()), GetOrCreateScriptingWrapper(v.other));
    ASSERT_TRUE(v.script->others);  // written back as an empty array
    EXPECT_EQ(v.script->others->get_Length(), 0);
    monotest::DestroyGameObject(v.target);
    monotest::DestroyGameObject(v.other);
}

// Checks that a command list is built once per key and then shared, so callers may keep the
// pointer for as long as the cache lives.
TEST(FieldSerialization, CachedListsArePublishedOnceAndFreedWithTheCache)
{
    MonoScriptCache* cache = BuildScriptMethodCache(rt::ClassOf<Compact>(), 0, 0);
    ASSERT_NE(cache, nullptr);
    const SerializationCommandList* first = GetSerializationCommands(cache, {3, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetSerializationCommands(cache, {3, 0}), first);
    EXPECT_NE(GetSerializationCommands(cache, {7, 1}), first);
    // A key that has no list gives null, as does a null cache, so callers have to be ready for a
    // null result.
    EXPECT_EQ(GetSerializationCommands(cache, {2, 0}), nullptr);
    EXPECT_EQ(GetSerializationCommands(nullptr, {3, 0}), nullptr);
    CompactValues v = MakeCompact();
    // The only write here that goes through a cache; it must match the hand-made stream just as
    // the writes without one do.
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(v.script), rt::ClassOf<Compact>(), cache),
              CompactStream(v.target->GetInstanceID(), 5));
    // The pointer in first is no longer usable after this, because the lists go away together with
    // the cache.
    MonoScriptCache::Release(cache, false);
    monotest::DestroyGameObject(v.target);
    monotest::DestroyGameObject(v.other);
}
}  // namespace
