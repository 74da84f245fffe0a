// The shader name registry: exact and old names, hidden built-ins, the
// dependency lookups of shader construction and the stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"

namespace scriptmappertest
{
using namespace runtimetest;

class NameRegistry : public RuntimeTest
{
protected:
    // Builds a shader with one normal pass but leaves the call to AddShader to the test, which can
    // then choose the order of registration and set hide flags first.
    Shader* Named(const char* name) { return Keep(BuildShader(name, {SubShader({NormalPass("P")})})); }
};

// FindShader falls back to the table of old names, while FindShaderExact looks only for the name
// as given.
TEST_F(NameRegistry, OldNamesFindTheirCurrentShaderAndCaseMatters)
{
    Shader* diffuse = Named("Legacy Shaders/Diffuse");
    mapper->AddShader(diffuse, "Legacy Shaders/Diffuse");
    EXPECT_EQ(diffuse, mapper->FindShader("Diffuse"));
    // The old names with a leading space are separate spellings that have to be found too, so the
    // name must not be refused for it.
    EXPECT_EQ(diffuse, mapper->FindShader(" Diffuse"));
    EXPECT_EQ(nullptr, mapper->FindShader("diffuse"));
    EXPECT_EQ(nullptr, mapper->FindShaderExact("Diffuse"));
    // The alias table is independent of the registry: it answers with names of shaders that were
    // not registered here.
    EXPECT_STREQ("Legacy Shaders/Transparent/Cutout/Bumped Diffuse", GetLegacyShaderAlias("Transparent/Cutout/Bumped Diffuse"));
    EXPECT_STREQ("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass",
        GetLegacyShaderAlias("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"));
    EXPECT_STREQ("Legacy Shaders/Diffuse Fast", GetLegacyShaderAlias(" Diffuse (fast)"));
    // A current name has no alias. Null means that there is no other name to try.
    EXPECT_EQ(nullptr, GetLegacyShaderAlias("Legacy Shaders/Diffuse"));
}

// For equal names the last visible shader registered is found. One with hide flags 61 doesn't take
// over a name that is already held.
TEST_F(NameRegistry, TheLaterVisibleShaderWinsAndHiddenBuiltinsNeverDisplace)
{
    Shader* first = Named("Same");
    Shader* second = Named("Same");
    Shader* hidden = Named("Same");
    hidden->SetHideFlags(61);
    // Index order is registration order for one name.
    mapper->AddShader(first, "Same");
    mapper->AddShader(hidden, "Same");
    EXPECT_EQ(first, mapper->FindShaderExact("Same"));
    mapper->AddShader(second, "Same");
    EXPECT_EQ(second, mapper->FindShaderExact("Same"));

    // The hide flags matter only when names compete: a hidden shader that is alone under its name
    // is still found.
    Shader* lone = Named("Lone");
    lone->SetHideFlags(61);
    mapper->AddShader(lone, "Lone");
    EXPECT_EQ(lone, mapper->FindShaderExact("Lone"));
}

// With a last argument of 0 the registry is searched and the found id is added to the list. With 1
// the list itself is the only place searched.
TEST_F(NameRegistry, ShaderFormLookupsAppendOnceOrSearchOnlyTheList)
{
    Shader* base = Register(BuildShader("Base", {SubShader({NormalPass("P")})}));
    std::vector<int32_t> list;
    EXPECT_EQ(base, FindShaderForShaderForm("Base", list, 0));
    // The second lookup of the same shader must not add its id again, so the list holds one entry
    // after two calls.
    EXPECT_EQ(base, FindShaderForShaderForm("Base", list, 0));
    EXPECT_EQ(std::vector<int32_t>{base->GetInstanceID()}, list);

    Shader* unlisted = Register(BuildShader("Unlisted", {SubShader({NormalPass("P")})}));
    // The shader is registered but its id is not in the list, so the result is null. The list is
    // left unchanged, as the size check below shows.
    EXPECT_EQ(nullptr, FindShaderForShaderForm("Unlisted", list, 1));
    EXPECT_EQ(base, FindShaderForShaderForm("Base", list, 1));
    EXPECT_EQ(1u, list.size());
    (void)unlisted;

    // Listed shaders also answer to an old name.
    Shader* legacy = Keep(BuildShader("Legacy Shaders/VertexLit", {SubShader({NormalPass("P")})}));
    std::vector<int32_t> only{legacy->GetInstanceID()};
    EXPECT_EQ(legacy, FindShaderForShaderForm("VertexLit", only, 1));
}

// Both halves write a registry and read it into a fresh object. The name lookups work only if
// reading rebuilds the index from the stored pairs.
TEST_F(NameRegistry, StoredFormKeepsTheFirstPairOfAShaderAndRebuildsTheIndex)
{
    Shader* a = Named("A");
    Shader* b = Named("B");
    mapper->AddShader(a, "A");
    mapper->AddShader(b, "B");
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*mapper, bytes);

    ScriptMapper* read = static_cast<ScriptMapper*>(
        Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*read, bytes);
    EXPECT_EQ(a, read->FindShader("A"));
    EXPECT_EQ(b, read->FindShader("B"));
    EXPECT_FALSE(read->preloadShaders);

    // The same shader stored twice: the first name stays.  The pair's bytes
    // are what one pair adds to the stored form of an empty registry.
    ScriptMapper* twice = static_cast<ScriptMapper*>(
        Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<uint8_t> none, one;
    WriteObjectToVector(*twice, none);
    twice->AddShader(a, "First");
    WriteObjectToVector(*twice, one);
    // Finds the pair count without knowing the layout: the stored forms with no pair and with one
    // pair are equal up to the count's low byte, which is 0 in one and 1 in the other.
    size_t countAt = 0;
    while (countAt < none.size() && none[countAt] == one[countAt])
        ++countAt;
    ASSERT_EQ(0u, none[countAt]);
    // The bytes after the 4-byte count in the empty form also end the one-pair form, so what lies
    // between count and suffix there is exactly one pair.
    const size_t suffix = none.size() - countAt - 4;
    const std::vector<uint8_t> pair(one.begin() + static_cast<std::ptrdiff_t>(countAt + 4),
        one.end() - static_cast<std::ptrdiff_t>(suffix));
    std::vector<uint8_t> renamed = pair;
    const char kFirst[] = "First";
    // "Other" has the same length as "First", so the pair can be renamed in place while its stored
    // string length and any padding stay right.
    const auto name = std::search(renamed.begin(), renamed.end(), kFirst, kFirst + 5);
    ASSERT_NE(renamed.end(), name);
    std::copy_n("Other", 5, name);
    // Puts the record together again as prefix, a count of 2, the pair, the renamed pair and the
    // suffix. Both pairs refer to the same shader.
    std::vector<uint8_t> dup(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(countAt));
    const uint32_t two = 2;
    dup.insert(dup.end(), reinterpret_cast<const uint8_t*>(&two), reinterpret_cast<const uint8_t*>(&two) + 4);
    dup.insert(dup.end(), pair.begin(), pair.end());
    dup.insert(dup.end(), renamed.begin(), renamed.end());
    dup.insert(dup.end(), one.end() - static_cast<std::ptrdiff_t>(suffix), one.end());
    ScriptMapper* back = static_cast<ScriptMapper*>(
        Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*back, dup);
    ASSERT_EQ(1u, back->GetObjectToName().size());
    EXPECT_EQ("First", back->GetObjectToName().begin()->second);
    EXPECT_EQ(a, back->FindShaderExact("First"));
    // The second name must not reach the index either. Otherwise a lookup by "Other" would find a
    // shader that the object-to-name map lists as "First".
    EXPECT_EQ(nullptr, back->FindShaderExact("Other"));
    DestroySingleObject(read);
    DestroySingleObject(twice);
    DestroySingleObject(back);
}
}  // namespace scriptmappertest
