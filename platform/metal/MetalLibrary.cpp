// Library "compilation": the source is checked for balanced brackets and
// scanned for its vertex, fragment and kernel entry points, with the stage
// input attributes and patch settings a pipeline needs.
#include "platform/metal/MetalInternal.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace metal_standin
{
namespace
{
// Punctuation is stored one character per token, so "[[" arrives as two "[" tokens and "->" as "-"
// and ">". The scans below depend on that spelling.
struct Token
{
    std::string text;
    int line;
};

// Comments and literals removed; line numbers kept for messages.
bool Tokenize(const std::string& src, std::vector<Token>& tokens, std::string& error)
{
    int line = 1;
    size_t i = 0, n = src.size();
    // Stack of brackets still open, each with its line, so that an unclosed one can be reported
    // where it was opened.
    std::vector<std::pair<char, int>> open;
    auto fail = [&](int at, const std::string& what) {
        error = "program_source:" + std::to_string(at) + ": error: " + what;
        return false;
    };
    while (i < n)
    {
        char c = src[i];
        if (c == '\n')
        {
            ++line;
            ++i;
            continue;
        }
        if (isspace(static_cast<unsigned char>(c)))
        {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '/')
        {
            while (i < n && src[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*')
        {
            // Keeps the opening line, because line moves on while the comment is skipped and the
            // message should point at its start.
            int start = line;
            i += 2;
            while (i + 1 < n && !(src[i] == '*' && src[i + 1] == '/'))
            {
                if (src[i] == '\n')
                    ++line;
                ++i;
            }
            // When the terminator is found, i rests on '*' with '/' still inside the text, so i +
            // 1 < n holds even if the comment ends the source.
            if (i + 1 >= n)
                return fail(start, "unterminated /* comment");
            i += 2;
            continue;
        }
        if (c == '#')
        {
            // Preprocessor lines: "#error" fails the compilation, the rest
            // is skipped (continuations included).
            size_t end = i;
            // A backslash before a newline carries the directive on to the next line. The newline
            // that really ends it is left for the main loop to count. Macro bodies are skipped as
            // well, so their brackets do not enter the balance check.
            while (end < n && src[end] != '\n')
            {
                if (src[end] == '\\' && end + 1 < n && src[end + 1] == '\n')
                {
                    ++line;
                    end += 2;
                    continue;
                }
                ++end;
            }
            std::string directive = src.substr(i, end - i);
            // Steps over '#', spaces and tabs, so "#  error no target" is recognised like "#error
            // no target". The message then reads "error: error no target", as the directive word
            // is kept.
            size_t p = directive.find_first_not_of("# \t", 0);
            if (p != std::string::npos && directive.compare(p, 5, "error") == 0)
                return fail(line, directive.substr(p));
            i = end;
            continue;
        }
        if (c == '"' || c == '\'')
        {
            int start = line;
            ++i;
            while (i < n && src[i] != c)
            {
                // Skips the escaped character so that \" does not end the literal. A backslash at
                // the very end can push i past n, which is why the check after the loop uses >=.
                if (src[i] == '\\')
                    ++i;
                else if (src[i] == '\n')
                    return fail(start, "missing terminating quote");
                ++i;
            }
            if (i >= n)
                return fail(start, "missing terminating quote");
            ++i;
            // The placeholder holds the literal's place in the stream but hides its content, so a
            // quoted "kernel" or "{" cannot pass for an entry point or a bracket.
            tokens.push_back({"\"\"", start});
            continue;
        }
        if (isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            size_t s = i;
            while (i < n && (isalnum(static_cast<unsigned char>(src[i])) || src[i] == '_'))
                ++i;
            tokens.push_back({src.substr(s, i - s), line});
            continue;
        }
        // Suffixes, hex digits and decimal points stay in one token, as in "1.0f" or "0x1F". An
        // exponent sign splits it: "1e-3" gives "1e", "-" and "3".
        if (isdigit(static_cast<unsigned char>(c)))
        {
            size_t s = i;
            while (i < n && (isalnum(static_cast<unsigned char>(src[i])) || src[i] == '.'))
                ++i;
            tokens.push_back({src.substr(s, i - s), line});
            continue;
        }
        // Angle brackets are left out of the balance check, since '<' and '>' also serve as
        // comparison and shift operators.
        if (c == '(' || c == '[' || c == '{')
            open.push_back({c, line});
        else if (c == ')' || c == ']' || c == '}')
        {
            char want = c == ')' ? '(' : (c == ']' ? '[' : '{');
            if (open.empty() || open.back().first != want)
                return fail(line, std::string("unbalanced '") + c + "'");
            open.pop_back();
        }
        tokens.push_back({std::string(1, c), line});
        ++i;
    }
    // The innermost bracket left open is the one reported.
    if (!open.empty())
        return fail(open.back().second, std::string("unbalanced '") + open.back().first + "': expected a closing bracket");
    return true;
}

// Matches the whole spelling. Names not in the table, such as a struct or "float4x4", give
// MTLDataTypeNone, which callers store without raising an error.
MTLDataType DataTypeOf(const std::string& t)
{
    static const std::pair<const char*, MTLDataType> kTypes[] = {
        {"float", MTLDataTypeFloat},   {"float2", MTLDataTypeFloat2}, {"float3", MTLDataTypeFloat3},
        {"float4", MTLDataTypeFloat4}, {"half", MTLDataTypeHalf},     {"half2", MTLDataTypeHalf2},
        {"half3", MTLDataTypeHalf3},   {"half4", MTLDataTypeHalf4},   {"int", MTLDataTypeInt},
        {"int2", MTLDataTypeInt2},     {"int3", MTLDataTypeInt3},     {"int4", MTLDataTypeInt4},
        {"uint", MTLDataTypeUInt},     {"uint2", MTLDataTypeUInt2},   {"uint3", MTLDataTypeUInt3},
        {"uint4", MTLDataTypeUInt4},   {"short", MTLDataTypeShort},   {"ushort", MTLDataTypeUShort},
        {"ushort2", MTLDataTypeUShort2}, {"ushort3", MTLDataTypeUShort3}, {"ushort4", MTLDataTypeUShort4},
        {"char", MTLDataTypeChar},     {"uchar", MTLDataTypeUChar},   {"uchar2", MTLDataTypeUChar2},
        {"uchar3", MTLDataTypeUChar3}, {"uchar4", MTLDataTypeUChar4}, {"bool", MTLDataTypeBool},
    };
    for (const auto& p : kTypes)
        if (t == p.first)
            return p.second;
    return MTLDataTypeNone;
}

// Testing the first character is enough, because Tokenize has already grouped the rest of the
// word. Keywords such as "const" pass too.
bool IsIdent(const std::string& s)
{
    return !s.empty() && (isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_');
}

// Returns the index of the token closing the bracket at open, or t.size() if there is none. Only
// brackets of the same kind are counted: for "( a ( b ) )" starting at 0, depth goes 1, 2, 1, 0
// and the result is 5. An opener other than "(", "[" or "{" is taken as "<", and ">>" closes two
// levels because it is two tokens.
size_t MatchClose(const std::vector<Token>& t, size_t open)
{
    const std::string& o = t[open].text;
    std::string c = o == "(" ? ")" : (o == "[" ? "]" : (o == "{" ? "}" : ">"));
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i)
    {
        if (t[i].text == o)
            ++depth;
        else if (t[i].text == c && --depth == 0)
            return i;
    }
    return t.size();
}

// Members "type name [[attribute(n)]];" of "struct name { ... };".
// Members of type patch_control_point<T> bring T's members in as
// control-point data.
void StructAttributes(const std::vector<Token>& t, const std::string& name, bool patchFunction, bool controlPoint,
                      std::vector<MTLVertexAttribute>& out, int depth = 0)
{
    // Bounds the recursion, so a struct that names itself through patch_control_point cannot loop
    // forever. The outer struct is depth 0 and four nested levels are followed.
    if (depth > 4)
        return;
    for (size_t i = 0; i + 2 < t.size(); ++i)
    {
        // Requiring "{" passes over forward declarations and plain uses of the struct's name.
        if (t[i].text != "struct" || t[i + 1].text != name || t[i + 2].text != "{")
            continue;
        size_t end = MatchClose(t, i + 2);
        size_t m = i + 3;
        while (m < end)
        {
            size_t semi = m;
            while (semi < end && t[semi].text != ";")
                ++semi;
            // type tokens, then the member name, then attributes.
            std::vector<std::string> words;
            // -1 means no attribute was seen, which keeps attribute(0) distinct as a valid index.
            int attribute = -1;
            std::string templateArg;
            bool isControlPoint = false;
            for (size_t k = m; k < semi; ++k)
            {
                // Jumps over the whole attribute group so its words stay out of the member's
                // words: "float3 pos [[attribute(0)]]" leaves "float3" and "pos" with attribute 0.
                if (t[k].text == "[" && k + 1 < semi && t[k + 1].text == "[")
                {
                    size_t close = MatchClose(t, k);
                    for (size_t a = k; a + 3 < close; ++a)
                        if (t[a].text == "attribute" && t[a + 1].text == "(")
                            attribute = atoi(t[a + 2].text.c_str());
                    k = close;
                    continue;
                }
                if (t[k].text == "patch_control_point" && k + 2 < semi && t[k + 1].text == "<")
                {
                    isControlPoint = true;
                    templateArg = t[k + 2].text;
                }
                if (IsIdent(t[k].text))
                    words.push_back(t[k].text);
            }
            // Tested before the attribute case, because a control-point member contributes the
            // members of its template argument and not itself.
            if (isControlPoint)
                StructAttributes(t, templateArg, patchFunction, true, out, depth + 1);
            else if (attribute >= 0 && words.size() >= 2)
            {
                MTLVertexAttribute a;
                // The last word is the member name and the one before it the type, so leading
                // qualifiers such as "const" are ignored.
                a.name = words.back();
                a.attributeIndex = static_cast<NSUInteger>(attribute);
                a.attributeType = DataTypeOf(words[words.size() - 2]);
                a.patchControlPointData = controlPoint;
                // In a patch function, a member is either control-point data or per-patch data,
                // never both. Outside one, patchData stays false.
                a.patchData = patchFunction && !controlPoint;
                out.push_back(a);
            }
            m = semi + 1;
        }
        // The first definition found is used, and later ones with the same name are not read.
        return;
    }
}
}

// Fails on the first tokenizer error or duplicate name. The success path never writes ok, so it
// relies on the value ScanResult starts with. Entries found before a duplicate stay in the result,
// so check ok before using them.
ScanResult ScanLibrarySource(const std::string& source)
{
    ScanResult result;
    std::vector<Token> t;
    if (!Tokenize(source, t, result.failureReason))
    {
        result.ok = false;
        return result;
    }
    for (size_t i = 0; i < t.size(); ++i)
    {
        const std::string& k = t[i].text;
        MTLFunctionType type;
        if (k == "vertex")
            type = MTLFunctionTypeVertex;
        else if (k == "fragment")
            type = MTLFunctionTypeFragment;
        else if (k == "kernel")
            type = MTLFunctionTypeKernel;
        else
            continue;
        // A qualifier begins a declaration: it follows a statement end, a
        // block, an attribute or the start of the text.
        if (i > 0 && t[i - 1].text != ";" && t[i - 1].text != "}" && t[i - 1].text != "]" && t[i - 1].text != "{")
            continue;
        // Walks over the return type to the parameter list. Template arguments are jumped: in
        // "vertex vec<float, 4> foo(", the walk goes from "<" to ">" and stops at "(" with "foo"
        // just before it. An unclosed "<" takes paren past the end, which the next check catches.
        size_t paren = i + 1;
        while (paren < t.size() && t[paren].text != "(" && t[paren].text != ";" && t[paren].text != "{")
        {
            if (t[paren].text == "<")
                paren = MatchClose(t, paren);
            ++paren;
        }
        // paren - 1 == i means the qualifier is followed directly by "(", so there is no function
        // name.
        if (paren >= t.size() || t[paren].text != "(" || !IsIdent(t[paren - 1].text) || paren - 1 == i)
            continue;
        MTLLibrary::Entry e;
        e.name = t[paren - 1].text;
        e.type = type;
        e.patchType = MTLPatchTypeNone;
        // -1 stands for no patch attribute, 0 for a patch attribute that gives no control-point
        // count.
        e.controlPoints = -1;
        // Names must be unique across stages, so a vertex and a fragment function may not share
        // one.
        for (const MTLLibrary::Entry& other : result.entries)
        {
            if (other.name == e.name)
            {
                result.ok = false;
                result.failureReason =
                    "program_source:" + std::to_string(t[paren - 1].line) + ": error: redefinition of '" + e.name + "'";
                return result;
            }
        }
        // [[patch(quad, 4)]] right before the qualifier.
        if (i >= 2 && t[i - 1].text == "]")
        {
            // Walks backwards, counting "]" up and "[" down, to the outer "[" of the attribute
            // group nearest the qualifier.
            size_t j = i - 1;
            int depth = 0;
            while (j > 0)
            {
                if (t[j].text == "]")
                    ++depth;
                else if (t[j].text == "[" && --depth == 0)
                    break;
                --j;
            }
            for (size_t a = j; a + 4 < i; ++a)
            {
                if (t[a].text == "patch" && t[a + 1].text == "(")
                {
                    // A patch word other than "quad" is taken as triangle.
                    e.patchType = t[a + 2].text == "quad" ? MTLPatchTypeQuad : MTLPatchTypeTriangle;
                    if (t[a + 3].text == ",")
                        e.controlPoints = atoi(t[a + 4].text.c_str());
                    else
                        e.controlPoints = 0;
                }
            }
        }
        // The [[stage_in]] parameter's struct gives the attributes.
        size_t close = MatchClose(t, paren);
        for (size_t p = paren + 1; p + 2 < close; ++p)
        {
            if (t[p].text == "stage_in")
            {
                size_t q = p;
                // Moves back to the inner "[" of the group, so q - 1 is the outer "[", q - 2 the
                // parameter name and q - 3 its type.
                while (q > paren && !(t[q].text == "[" && t[q - 1].text == "["))
                    --q;
                // ... Type name [[stage_in]]: the type is two before the name.
                if (q >= paren + 3)
                {
                    std::string typeName = t[q - 3].text;
                    if (typeName == ">" && q >= paren + 5)
                        typeName = t[q - 4].text;  // patch_control_point<T> name
                    // For "patch_control_point<T> name [[stage_in]]", q - 3 is ">", q - 4 is T, q
                    // - 5 is "<" and q - 6 is the template name.
                    bool controlPoint = q >= paren + 6 && t[q - 6].text == "patch_control_point";
                    StructAttributes(t, typeName, e.patchType != MTLPatchTypeNone, controlPoint, e.attributes);
                }
                break;
            }
        }
        result.entries.push_back(std::move(e));
    }
    return result;
}
}

namespace metal_standin
{
// Searches the raw source, because the twins sit in block comments that Tokenize drops. A block
// holds the function name on its first line, then the GLSL, then a "bindings" line and the binding
// rows. Blocks naming no entry have no effect.
void AttachTwins(const std::string& source, std::vector<MTLLibrary::Entry>& entries)
{
    // Remap defines the caller put before the source belong to the twins
    // too, right after their version line.
    std::string remap;
    // Only an unbroken run of these defines at the very start is taken. 18 is the length of the
    // prefix, and compare accepts at equal to the source size, which ends the loop.
    for (size_t at = 0; source.compare(at, 18, "#define XLT_REMAP_") == 0;)
    {
        size_t end = source.find('\n', at);
        end = end == std::string::npos ? source.size() : end + 1;
        remap += source.substr(at, end - at);
        at = end;
    }
    const std::string open = "/* GLSL ES twin of ";
    for (size_t at = source.find(open); at != std::string::npos; at = source.find(open, at + 1))
    {
        const size_t nameStart = at + open.size();
        const size_t nameEnd = source.find('\n', nameStart);
        const size_t close = source.find("*/", nameStart);
        // The name must end on its own line inside the comment; otherwise the block is skipped.
        if (nameEnd == std::string::npos || close == std::string::npos || nameEnd > close)
            continue;
        const std::string name = source.substr(nameStart, nameEnd - nameStart);
        // Searching back from the end of the comment picks the last "bindings" line, so an equal
        // line within the GLSL stays part of it. A hit before nameEnd belongs to earlier text.
        const size_t list = source.rfind("\nbindings\n", close);
        if (list == std::string::npos || list < nameEnd)
            continue;
        auto twin = std::make_shared<MTLStandInTwin>();
        twin->glsl = source.substr(nameEnd + 1, list - nameEnd);
        if (!remap.empty())
        {
            // GLSL ES requires the version directive to come first, so the defines go in after
            // line one.
            const size_t version = twin->glsl.find('\n');
            twin->glsl.insert(version == std::string::npos ? twin->glsl.size() : version + 1, remap);
        }
        // 10 is the length of "\nbindings\n", which leaves just the binding rows.
        std::istringstream lines(source.substr(list + 10, close - list - 10));
        std::string kind, word;
        NSUInteger index = 0;
        int binding = 0;
        // A row "buffer 2 x 5" adds (2, 5) to buffers; the third word is read and dropped. Reading
        // stops at the first row that does not fit this form, and a kind other than "buffer"
        // counts as a texture.
        while (lines >> kind >> index >> word >> binding)
        {
            std::getline(lines, word);
            (kind == "buffer" ? twin->buffers : twin->textures).emplace_back(index, binding);
        }
        // A later block with the same name replaces the twin set by an earlier one.
        for (MTLLibrary::Entry& e : entries)
            if (e.name == name)
                e.twin = twin;
    }
}
}
