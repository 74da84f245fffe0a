// Text assets and script assets through the transfer kinds: written, read
// back and written again; read by name against their own trees and against
// a tree of another field order; the stored bytes checked against a layout
// encoded here by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace
{
std::vector<uint8_t> Write(Object& o)
{
    std::vector<uint8_t> bytes;
    WriteObjectToVector(o, bytes);
    return bytes;
}

// Reads by name against a tree; false when the reader ran out of bounds.
bool SafeRead(Object& o, const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(flags);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    o.VirtualRedirectTransfer(reader);
    return !reader.GetCachedReader().IsOutOfBounds();
}

// The stored layout, encoded apart from the engine's writers.
struct Encoder
{
    std::vector<uint8_t> out;
    bool bigEndian = false;
    void Int(int32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        if (bigEndian)
            std::swap(b[0], b[3]), std::swap(b[1], b[2]);
        out.insert(out.end(), b, b + 4);
    }
    void Bytes(const void* p, size_t n) { out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
    void String(const std::string& s)
    {
        Int(static_cast<int32_t>(s.size()));
        Bytes(s.data(), s.size());
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
};

std::string Str(const core::string& s) { return std::string(s.data(), s.size()); }

struct TextCase
{
    const char* label;
    std::string name;
    std::string text;
};

TEST(TextAssets, RoundTripThroughEveryReader)
{
    const TextCase cases[] = {
        {"empty", "", ""},
        {"needs padding", "notes", "abc"},
        {"zero bytes inside", "blob", std::string("a\0b\0\0c", 6)},
        {"aligned length", "four", "wxyz"},
        {"only zero bytes", "", std::string(5, '\0')},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        TextAsset* asset = Make<TextAsset>();
        asset->SetName(c.name.c_str());
        asset->SetScript(c.text.data(), c.text.size());

        const std::vector<uint8_t> bytes = Write(*asset);
        Encoder expected;
        expected.String(c.name);
        expected.String(c.text);
        EXPECT_EQ(bytes, expected.out);

        TextAsset* streamed = Make<TextAsset>();
        ReadObjectFromVector(*streamed, bytes);
        EXPECT_EQ(Str(streamed->GetScript()), c.text);
        EXPECT_STREQ(streamed->GetName(), c.name.c_str());
        EXPECT_EQ(Write(*streamed), bytes);

        TypeTree tree;
        GenerateTypeTree(*asset, tree, 0);
        TextAsset* safe = Make<TextAsset>();
        EXPECT_TRUE(SafeRead(*safe, tree, bytes));
        EXPECT_EQ(Str(safe->GetScript()), c.text);
        EXPECT_EQ(Write(*safe), bytes);

        for (TextAsset* a : {asset, streamed, safe})
            DestroySingleObject(a);
    }
}

TEST(TextAssets, EmptyTextIsACountWithoutPaddingAndTheTreeNamesTheString)
{
    TextAsset* asset = Make<TextAsset>();
    asset->SetName("abcd");
    const std::vector<uint8_t> bytes = Write(*asset);
    // Name: count and four bytes; text: a count of zero and nothing else.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), std::vector<uint8_t>(4, 0));

    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "TextAsset");
    TypeTreeIterator script = root.FindChildByPath("m_Script");
    ASSERT_TRUE(script);
    EXPECT_STREQ(script.TypeName(), "string");
    EXPECT_EQ(script.GetNode()->m_MetaFlag & 0x4000001u, 0x4000001u);
    TypeTreeIterator array = script.FirstChild();
    ASSERT_TRUE(array);
    EXPECT_STREQ(array.Name(), "Array");
    EXPECT_STREQ(array.FirstChild().NextSibling().Name(), "data");
    EXPECT_STREQ(array.FirstChild().NextSibling().TypeName(), "char");
    DestroySingleObject(asset);
}

TEST(TextAssets, BytesForScriptsKeepZeroBytesAndEmptyTextGivesAnEmptyArray)
{
    TextAsset* asset = Make<TextAsset>();
    const std::string text("x\0y\0", 4);
    asset->SetScript(text.data(), text.size());
    ScriptingArrayPtr bytes = TextAssetGetBytes(asset);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(ScriptingArrayLength(bytes), 4u);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementPtr(bytes, 0, 1), text.data(), 4), 0);

    asset->SetScript(core::string());
    ScriptingArrayPtr empty = TextAssetGetBytes(asset);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ScriptingArrayLength(empty), 0u);
    EXPECT_EQ(TextAssetGetBytes(nullptr), nullptr);
    DestroySingleObject(asset);
}

struct ScriptCase
{
    const char* label;
    std::string name;
    int32_t order;
    uint8_t hashSeed;
    std::string className;
    std::string ns;
    std::string assembly;
};

void Fill(MonoScript& s, const ScriptCase& c)
{
    s.SetName(c.name.c_str());
    s.Init(core::string("text that is never stored"), c.className.c_str(), c.ns.c_str(), c.assembly.c_str());
    s.SetExecutionOrder(c.order);
    for (int i = 0; i < 16; ++i)
        s.m_PropertiesHash.bytes[i] = c.hashSeed == 0 ? 0 : static_cast<uint8_t>(c.hashSeed + i * 7);
}

void ExpectFields(const MonoScript& s, const ScriptCase& c)
{
    EXPECT_STREQ(s.GetName(), c.name.c_str());
    EXPECT_EQ(s.GetExecutionOrder(), c.order);
    EXPECT_EQ(Str(s.GetScriptClassName()), c.className);
    EXPECT_EQ(Str(s.GetNamespace()), c.ns);
    EXPECT_EQ(Str(s.GetAssemblyName()), c.assembly);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s.m_PropertiesHash.bytes[i], c.hashSeed == 0 ? 0 : static_cast<uint8_t>(c.hashSeed + i * 7)) << i;
    EXPECT_TRUE(s.GetScript().empty()) << "the text is not part of the stored form";
}

TEST(ScriptAssetStorage, RoundTripThroughEveryReader)
{
    const ScriptCase cases[] = {
        {"all empty", "", 0, 0, "", "", ""},
        {"bound class", "Player", 100, 1, "Player", "Game", "Game.dll"},
        {"negative order, odd lengths", "Boss", -32000, 0xF0, "Boss", "A.B.C", "Assembly-CSharp.dll"},
        {"nested class, no namespace", "Inner", 7, 0x80, "Outer/Inner", "", "x.dll"},
        {"missing class", "Gone", 1, 3, "Gone", "Game", "Game.dll"},
    };
    for (const ScriptCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        MonoScript* script = Make<MonoScript>();
        Fill(*script, c);
        const std::vector<uint8_t> bytes = Write(*script);

        Encoder expected;
        expected.String(c.name);
        expected.Int(c.order);
        expected.Bytes(script->m_PropertiesHash.bytes, 16);
        expected.String(c.className);
        expected.String(c.ns);
        expected.String(c.assembly);
        EXPECT_EQ(bytes, expected.out);

        MonoScript* streamed = Make<MonoScript>();
        ReadObjectFromVector(*streamed, bytes);
        ExpectFields(*streamed, c);
        EXPECT_EQ(Write(*streamed), bytes);

        TypeTree tree;
        GenerateTypeTree(*script, tree, 0);
        MonoScript* safe = Make<MonoScript>();
        EXPECT_TRUE(SafeRead(*safe, tree, bytes));
        ExpectFields(*safe, c);
        EXPECT_EQ(Write(*safe), bytes);

        for (MonoScript* s : {script, streamed, safe})
            DestroySingleObject(s);
    }
}

TEST(ScriptAssetStorage, TreeHasVersionFiveAndNoText)
{
    MonoScript* script = Make<MonoScript>();
    TypeTree tree;
    GenerateTypeTree(*script, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "MonoScript");
    EXPECT_EQ(root.GetNode()->m_Version, 5);
    std::vector<std::string> names;
    for (TypeTreeIterator c = root.FirstChild(); c; c = c.NextSibling())
        names.push_back(std::string(c.Name()) + ":" + c.TypeName());
    const std::vector<std::string> expected = {"m_Name:string", "m_ExecutionOrder:int", "m_PropertiesHash:Hash128", "m_ClassName:string",
        "m_Namespace:string", "m_AssemblyName:string"};
    EXPECT_EQ(names, expected);
    TypeTreeIterator hash = root.FindChildByPath("m_PropertiesHash");
    int bytes = 0;
    for (TypeTreeIterator b = hash.FirstChild(); b; b = b.NextSibling(), ++bytes)
    {
        EXPECT_EQ(std::string(b.Name()), "bytes[" + std::to_string(bytes) + "]");
        EXPECT_STREQ(b.TypeName(), "UInt8");
    }
    EXPECT_EQ(bytes, 16);
    for (const char* f : {"m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace"})
        EXPECT_EQ(root.FindChildByPath(f).GetNode()->m_MetaFlag & 0x10u, 0x10u) << f;
    EXPECT_TRUE(script->IgnoredByReferenceCollection());
    TextAsset* text = Make<TextAsset>();
    EXPECT_FALSE(text->IgnoredByReferenceCollection());
    DestroySingleObject(text);
    DestroySingleObject(script);
}

// A stored script asset of another field order and without the assembly
// name, as an older writer left it.
struct ReorderedScript
{
    int32_t order = 0;
    core::string ns;
    core::string className;
    core::string name;
    Hash128 hash;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ns, "m_Namespace");
        transfer.Transfer(hash, "m_PropertiesHash");
        transfer.Transfer(className, "m_ClassName");
        transfer.Transfer(order, "m_ExecutionOrder");
        transfer.Transfer(name, "m_Name");
    }
};

TEST(ScriptAssetStorage, SafeReaderMatchesFieldsByNameAndKeepsAbsentOnes)
{
    ReorderedScript stored;
    stored.order = -5;
    stored.ns = "Game.Enemies";
    stored.className = "Boss";
    stored.name = "Boss";
    for (int i = 0; i < 16; ++i)
        stored.hash.bytes[i] = static_cast<uint8_t>(0xA0 + i);

    std::vector<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().InitWrite(cache);
        stored.Transfer(writer);
        writer.GetCachedWriter().CompleteWriting();
    }
    TypeTree tree;
    {
        TypeTreeGenerator generator(tree, 0, &stored, sizeof stored);
        generator.BeginTransfer("Base", "MonoScript", &stored, 0);
        stored.Transfer(generator);
        generator.EndTransfer();
    }

    MonoScript* script = Make<MonoScript>();
    script->Init(core::string(), "Old", "Old", "Kept.dll");
    ASSERT_TRUE(SafeRead(*script, tree, bytes));
    const ScriptCase c = {"", "Boss", -5, 0, "Boss", "Game.Enemies", "Kept.dll"};
    EXPECT_STREQ(script->GetName(), "Boss");
    EXPECT_EQ(script->GetExecutionOrder(), c.order);
    EXPECT_EQ(Str(script->GetScriptClassName()), c.className);
    EXPECT_EQ(Str(script->GetNamespace()), c.ns);
    EXPECT_EQ(Str(script->GetAssemblyName()), "Kept.dll") << "absent fields keep their values";
    EXPECT_TRUE(script->m_PropertiesHash == stored.hash);
    DestroySingleObject(script);
}

TEST(ScriptAssetStorage, BigEndianSourceIsSwappedBySafeReader)
{
    MonoScript* script = Make<MonoScript>();
    TypeTree tree;
    GenerateTypeTree(*script, tree, 0);
    Encoder e;
    e.bigEndian = true;
    e.String("Boss");
    e.Int(-300);
    uint8_t hash[16];
    for (int i = 0; i < 16; ++i)
        hash[i] = static_cast<uint8_t>(i * 3);
    e.Bytes(hash, 16);
    e.String("Boss");
    e.String("Game");
    e.String("Game.dll");
    ASSERT_TRUE(SafeRead(*script, tree, e.out, kSwapEndianess));
    EXPECT_STREQ(script->GetName(), "Boss");
    EXPECT_EQ(script->GetExecutionOrder(), -300);
    EXPECT_EQ(std::memcmp(script->m_PropertiesHash.bytes, hash, 16), 0) << "bytes keep their order";
    EXPECT_EQ(script->GetScriptFullClassName(), core::string("Game.Boss"));
    EXPECT_EQ(Str(script->GetAssemblyName()), "Game.dll");
    DestroySingleObject(script);
}

TEST(ScriptAssetStorage, LoadedScriptBindsOnAwakeAndAMissingClassStillLoads)
{
    const ScriptCase present = {"", "Player", 3, 9, "Player", "Game", "Game.dll"};
    const ScriptCase gone = {"", "Vanished", 3, 9, "Vanished", "Game", "Game.dll"};
    for (const ScriptCase* c : {&present, &gone})
    {
        MonoScript* source = Make<MonoScript>();
        Fill(*source, *c);
        const std::vector<uint8_t> bytes = Write(*source);
        DestroySingleObject(source);

        MonoScript* loaded = Make<MonoScript>();
        ReadObjectFromVector(*loaded, bytes);
        loaded->AwakeFromLoad(0);
        ExpectFields(*loaded, *c);
        if (c == &present)
        {
            EXPECT_EQ(loaded->GetClass(), rt::ClassOf<fixture::Player>());
            EXPECT_EQ(loaded->GetScriptType(), kScriptTypeMonoBehaviour);
        }
        else
        {
            EXPECT_EQ(loaded->GetClass(), nullptr);
            EXPECT_EQ(loaded->GetScriptType(), kScriptTypeMissingClass);
        }
        DestroySingleObject(loaded);
    }
}

TEST(ScriptAssetStorage, NameWithSeveralDotsSplitsAtTheLastOne)
{
    MonoScript* deep = Make<MonoScript>();
    deep->Init(core::string(), "Player", "A.B", "Game.dll");
    MonoScript* flat = Make<MonoScript>();
    flat->Init(core::string(), "Player", "A", "Game.dll");
    std::vector<int32_t> ids = {flat->GetInstanceID(), deep->GetInstanceID()};
    EXPECT_EQ(FindMonoScriptByName(ids.data(), ids.size(), "A.B.Player"), deep);
    EXPECT_EQ(FindMonoScriptByName(ids.data(), ids.size(), "A.Player"), flat);
    EXPECT_EQ(FindMonoScriptByName(ids.data(), ids.size(), "B.Player"), nullptr);
    EXPECT_EQ(FindMonoScriptByName(ids.data(), ids.size(), "Player"), flat) << "no dot: class names only, first wins";
    EXPECT_EQ(FindMonoScriptByName(ids.data(), ids.size(), "A.B"), nullptr);
    DestroySingleObject(deep);
    DestroySingleObject(flat);
}
}  // namespace

namespace
{
MonoScript* BoundScript(const char* className)
{
    MonoScript* s = Make<MonoScript>();
    s->Init(core::string(), className, "Game", "Game.dll");
    s->AwakeFromLoad(0);
    return s;
}

TEST(BehaviourScriptRules, WhichScriptsABehaviourMayTake)
{
    MonoScript* behaviour = BoundScript("Player");
    MonoScript* scriptable = BoundScript("Settings");
    MonoScript* missing = BoundScript("Vanished");
    ASSERT_EQ(behaviour->GetScriptType(), kScriptTypeMonoBehaviour);
    ASSERT_EQ(scriptable->GetScriptType(), kScriptTypeScriptableObject);
    ASSERT_EQ(missing->GetScriptType(), kScriptTypeMissingClass);
    const int32_t b = behaviour->GetInstanceID(), so = scriptable->GetInstanceID(), m = missing->GetInstanceID();
    const int32_t unknown = 0x7FFFFF00;
    const struct
    {
        bool onGameObject;
        int32_t current;
        int32_t next;
        bool allowed;
    } cases[] = {
        {true, 0, b, true},
        {true, 0, so, false},
        {true, b, m, true},
        {true, 0, unknown, true},
        {false, 0, b, true},
        {false, 0, so, true},
        {false, so, b, false},
        {false, so, so, true},
        {false, so, m, true},
        {false, b, so, false},
        {false, m, so, false},
        {false, b, b, true},
        {false, so, unknown, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BehaviourCanAssignScript(c.onGameObject, c.current, c.next), c.allowed)
            << c.onGameObject << " " << c.current << " -> " << c.next;
    for (MonoScript* s : {behaviour, scriptable, missing})
        DestroySingleObject(s);
}

TEST(BehaviourScriptRules, InvalidScriptTextsAndValidTypes)
{
    EXPECT_STREQ(BehaviourInvalidScriptMessage(kScriptTypeMissingClass, core::string("Game.Boss")).c_str(),
        "The referenced script (Game.Boss) on this Behaviour is missing!");
    EXPECT_STREQ(BehaviourInvalidScriptMessage(kScriptTypeClassIsGeneric, core::string()).c_str(),
        "The class named 'Unknown' is generic. Generic MonoBehaviours are not supported!");
    EXPECT_STREQ(BehaviourInvalidScriptMessage(kScriptTypeClassNotDerived, core::string("100%s")).c_str(),
        "The class named '100%s' is not derived from MonoBehaviour or ScriptableObject!");
    EXPECT_TRUE(BehaviourInvalidScriptMessage(kScriptTypeScriptableObject, core::string("X")).empty());
    for (int32_t type = -8; type <= 3; ++type)
        EXPECT_EQ(IsValidBehaviourScriptType(type), type >= 0 && type <= 2) << type;
}
}  // namespace
