// Every internal-call site the core module links, walked without calling
// any: each must resolve (full signature, then bare name) to a registered
// binding of the same calling shape, or name a binding still listed as not
// yet bound (those are listed, not failed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

namespace
{
// A set is enough here because Check only asks whether a name is present. Check looks up names cut
// off before '(', so an entry written with a parameter list would never match a site.
std::set<std::string> ReadPending()
{
    const char* root = std::getenv("ZERUZ_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/data/scripting/InternalCallsNotYetBound.txt");
    EXPECT_TRUE(in.good());
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            names.insert(line);
    return names;
}

// Only ShapeMismatch and Unbound fail the site walk; Pending sites are collected and printed.
enum class Verdict
{
    Bound,
    ShapeMismatch,
    Pending,
    Unbound,
};

// The calling shape is a string with one letter for the return type, then the argument letters in
// parentheses, as in "i(pbf)".
struct Binding
{
    std::string shape;
};

// How one call site stands against the bindings and the pending list.
Verdict Check(const std::string& signature, const std::string& shape, const std::map<std::string, Binding>& bindings,
              const std::set<std::string>& pending, std::string* boundShape)
{
    // The full signature is tried first so that an overload bound with its parameter list is
    // preferred to a binding under the bare name.
    auto it = bindings.find(signature);
    // A signature without '(' stays whole, because substr accepts the npos that find returns.
    const std::string bare = signature.substr(0, signature.find('('));
    // The bare name is a fallback for a missing entry, not for a wrong shape: a full-signature
    // binding of another shape ends as ShapeMismatch even if the bare one would fit.
    if (it == bindings.end())
        it = bindings.find(bare);
    if (it != bindings.end())
    {
        *boundShape = it->second.shape;
        return it->second.shape == shape ? Verdict::Bound : Verdict::ShapeMismatch;
    }
    // The pending list is consulted last, so a name that is both bound and pending counts as bound
    // here. In that case, as with a mismatch, boundShape has been filled; on this path it is left
    // untouched.
    return pending.count(bare) ? Verdict::Pending : Verdict::Unbound;
}

TEST(InternalCallSites, EverySiteResolvesToABindingOfTheSameShape)
{
    // Keyed by registered name, which may be a bare name or a full signature. If a name occurs
    // twice, the later shape replaces the earlier one.
    std::map<std::string, Binding> bindings;
    for (const InternalCallRegistration* r : AllInternalCallRegistrations())
        bindings[r->name] = Binding{r->shape};
    const std::set<std::string> pending = ReadPending();

    size_t sites = 0;
    // Guards against an empty or partial site list, with which the loop below would pass without
    // checking much.
    bool sawKnownSite = false;
    std::vector<std::string> waiting;
    for (const rt::InternalCallSiteRecord* s = rt::InternalCallSiteRecord::First(); s != nullptr; s = s->next)
    {
        ++sites;
        const std::string signature = s->signature;
        sawKnownSite |= signature == "ZeruzEngine.Object::GetName(ZeruzEngine.Object)";
        // The walk only reads the records. A site that had already been resolved earlier in the
        // same process would fail here.
        EXPECT_EQ(s->resolved(), nullptr) << "walking resolves nothing: " << signature;
        std::string boundShape;
        // Failures are added without leaving the loop, so a single run lists all the sites that
        // are wrong.
        switch (Check(signature, s->shape, bindings, pending, &boundShape))
        {
        case Verdict::Bound:
            break;
        case Verdict::ShapeMismatch:
            ADD_FAILURE() << signature << ": call site " << s->shape << ", binding " << boundShape;
            break;
        case Verdict::Pending:
            waiting.push_back(signature);
            break;
        case Verdict::Unbound:
            ADD_FAILURE() << signature << ": no binding, and not listed as not yet bound";
            break;
        }
    }
    EXPECT_TRUE(sawKnownSite) << "the object sites enrolled themselves";
    std::printf("internal-call sites: %zu walked, %zu waiting for their bindings\n", sites, waiting.size());
    for (const std::string& w : waiting)
        std::printf("skipped, not yet bound: %s\n", w.c_str());
}

TEST(InternalCallSites, ShapesAndVerdicts)
{
    enum class E8 : uint8_t
    {
    };
    enum class E32 : int32_t
    {
    };
    struct Pod
    {
        float a, b;
    };
    // The rows fix the letter for each kind of type. Signed and unsigned 32-bit integers share
    // "i", int16_t and char16_t share "h", enums take the letter of their underlying type, and a
    // struct passed by value is "s" while a pointer to it is "p". A function pointer type gives
    // the same kind of shape as a plain function type.
    const std::pair<const char*, const char*> shapes[] = {
        {rt::InternalCallShape<void()>::value, "v()"},
        {rt::InternalCallShape<int32_t(void*, bool, float)>::value, "i(pbf)"},
        {rt::InternalCallShape<bool(E32, E8, double, int64_t)>::value, "b(icdl)"},
        {rt::InternalCallShape<void (*)(const Pod*, Pod, int16_t)>::value, "v(psh)"},
        {rt::InternalCallShape<void*(uint32_t, char16_t)>::value, "p(ih)"},
    };
    for (const auto& [made, expected] : shapes)
        EXPECT_STREQ(made, expected);

    // "Full" is bound twice with different shapes, so the lookup order shows in the verdict: going
    // by the bare name would find "v(p)" and turn the "v(pi)" site into a mismatch.
    const std::map<std::string, Binding> bindings = {{"A.B::Bare", {"i(p)"}}, {"A.B::Full(System.Int32)", {"v(pi)"}}, {"A.B::Full", {"v(p)"}}};
    const std::set<std::string> pending = {"A.B::Later"};
    struct Case
    {
        const char* signature;
        const char* shape;
        Verdict verdict;
    };
    // "A.B::Bare()" is not a key itself; cut at '(' it becomes "A.B::Bare" and finds "i(p)". The
    // same site with "b(p)" then differs only in the return letter, which is enough for a
    // mismatch.
    const Case cases[] = {
        {"A.B::Bare()", "i(p)", Verdict::Bound},
        {"A.B::Bare()", "b(p)", Verdict::ShapeMismatch},
        {"A.B::Full(System.Int32)", "v(pi)", Verdict::Bound},  // the full signature wins over the bare name
        {"A.B::Later(System.Single)", "v(f)", Verdict::Pending},
        {"A.B::Missing()", "v()", Verdict::Unbound},
    };
    for (const Case& c : cases)
    {
        std::string bound;
        EXPECT_EQ(Check(c.signature, c.shape, bindings, pending, &bound), c.verdict) << c.signature << " " << c.shape;
    }
}
}  // namespace

// A missing binding is reported under the site's full signature, so the GUI
// texture draw names its argument record as the managed side declares it.
TEST(InternalCallSites, TheGuiTextureDrawNamesItsArgumentRecord)
{
    std::vector<std::string> found;
    // rfind with start position 0 can only match at the beginning, which makes it a prefix test.
    // Every site with that prefix is collected, so the comparison below also fails if there is
    // none or more than one.
    for (const rt::InternalCallSiteRecord* s = rt::InternalCallSiteRecord::First(); s != nullptr; s = s->next)
        if (std::string(s->signature).rfind("ZeruzEngine.Graphics::Internal_DrawTexture", 0) == 0)
            found.push_back(s->signature);
    EXPECT_EQ(found, std::vector<std::string>{"ZeruzEngine.Graphics::Internal_DrawTexture(ZeruzEngine.Internal_DrawTextureArguments&)"});
}
