/*
 * Converts between XML property-list text and trees of Value. Reading goes through one
 * recursive-descent Parser that moves a single position forward over the text; the first failure
 * sets the error message and unwinds the whole parse. Writing walks the tree recursively and
 * appends to one string, indenting with tabs by depth. The two directions are kept in step: number
 * type codes, base64 data and escaped text are written in forms the parser reads back. Callers get
 * a Value only when the whole document has parsed.
 */
#include "platform/foundation/PropertyList.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace foundation
{
// Integers and reals share Kind::Number. The type code travels with the value so that WriteValue
// can put it back into the file's type attribute.
Value Value::Integer(int64_t v, char typeCode)
{
    Value r;
    r.m_Kind = Kind::Number;
    r.m_TypeCode = typeCode;
    r.m_Integer = v;
    return r;
}

// The code 'f' makes WriteValue emit type="f" with 9 significant digits, and the parser then
// narrows the number to float again.
Value Value::Float(float v)
{
    Value r;
    r.m_Kind = Kind::Number;
    r.m_TypeCode = 'f';
    r.m_Real = v;
    return r;
}

Value Value::Double(double v)
{
    Value r;
    r.m_Kind = Kind::Number;
    r.m_TypeCode = 'd';
    r.m_Real = v;
    return r;
}

Value Value::Str(std::string v)
{
    Value r;
    r.m_Kind = Kind::String;
    r.m_String = std::move(v);
    return r;
}

// The bytes go into the same m_String that strings and dates use; only the kind tells them apart.
// They are raw, may contain zero bytes, and become base64 only in WriteValue.
Value Value::MakeData(std::string bytes)
{
    Value r;
    r.m_Kind = Kind::Data;
    r.m_String = std::move(bytes);
    return r;
}

Value Value::MakeDate(std::string text)
{
    Value r;
    r.m_Kind = Kind::Date;
    r.m_String = std::move(text);
    return r;
}

Value Value::MakeArray(Array items)
{
    Value r;
    r.m_Kind = Kind::Array;
    r.m_Array = std::move(items);
    return r;
}

Value Value::MakeDictionary(Dictionary items)
{
    Value r;
    r.m_Kind = Kind::Dictionary;
    r.m_Dictionary = std::move(items);
    return r;
}

// Returns null both for a missing key and for a Value that is not a dictionary, so a lookup needs
// no kind check first. The pointer refers into this Value and must not outlive it or the entry.
const Value* Value::Find(const std::string& key) const
{
    if (m_Kind != Kind::Dictionary)
        return nullptr;
    auto it = m_Dictionary.find(key);
    return it == m_Dictionary.end() ? nullptr : &it->second;
}

namespace
{
// Type codes accepted in an integer element's type attribute. Without the attribute the code is
// 'q', which is also the one WriteValue leaves out.
const char* const kIntegerCodes = "cCiIsSlLqQ";

// Holds references to the caller's text and error string, so both must outlive it. It serves one
// document: the position only moves forward and is not reset.
class Parser
{
public:
    Parser(const std::string& text, std::string& error) : m_Text(text), m_Error(error) {}

    bool ParseDocument(Value& out)
    {
        // Prolog: declarations, comments and the doctype.
        for (;;)
        {
            SkipSpace();
            if (StartsWith("<?"))
            {
                if (!SkipPast("?>"))
                    return Fail("unterminated declaration");
            }
            else if (StartsWith("<!--"))
            {
                if (!SkipPast("-->"))
                    return Fail("unterminated comment");
            }
            else if (StartsWith("<!"))
            {
                if (!SkipPast(">"))
                    return Fail("unterminated doctype");
            }
            else
                break;
        }
        // The first real tag decides the form: either a plist wrapper around exactly one value, or
        // a bare value as the root. In the bare case the tag is already consumed, so it is handed
        // on to ParseValueFromTag.
        Tag tag;
        if (!ReadTag(tag))
            return false;
        if (tag.name == "plist")
        {
            if (tag.closing || tag.empty)
                return Fail("empty plist");
            if (!ParseValue(out, 0))
                return false;
            Tag end;
            if (!ReadTag(end) || !end.closing || end.name != "plist")
                return Fail("missing </plist>");
        }
        else if (!ParseValueFromTag(tag, out, 0))
            return false;
        // Whitespace and comments may follow the root; a second value or stray text may not.
        SkipSpace();
        if (m_Pos != m_Text.size())
            return Fail("trailing bytes after the property list");
        return true;
    }

private:
    // One tag as read by ReadTag: closing is set for </x>, empty for <x/>. Of the attributes only
    // type is kept.
    struct Tag
    {
        std::string name;
        std::string typeAttribute;
        bool closing = false;
        bool empty = false;
    };

    bool Fail(const std::string& what)
    {
        // Keeps the first message, which is the most exact one: callers such as ReadText call Fail
        // again after ReadTag has already failed. Returning false lets a caller fail and report in
        // one statement.
        if (m_Error.empty())
            m_Error = what + " at byte " + std::to_string(m_Pos);
        return false;
    }

    // Near the end of the text compare() sees fewer characters and simply reports a mismatch. It
    // would throw only for a position beyond the size, which m_Pos never reaches.
    bool StartsWith(const char* s) const { return m_Text.compare(m_Pos, std::strlen(s), s) == 0; }

    bool SkipPast(const char* s)
    {
        size_t at = m_Text.find(s, m_Pos);
        if (at == std::string::npos)
            return false;
        m_Pos = at + std::strlen(s);
        return true;
    }

    // Treats comments as whitespace, so they may stand between any two tags. ReadText does not
    // call it before collecting characters, so leading spaces in a string are kept.
    void SkipSpace()
    {
        for (;;)
        {
            // strchr also matches the terminating zero of its list, so a zero byte in the text has
            // to be excluded separately or it would count as a space.
            while (m_Pos < m_Text.size() && std::strchr(" \t\r\n", m_Text[m_Pos]) != nullptr && m_Text[m_Pos] != 0)
                ++m_Pos;
            if (StartsWith("<!--"))
            {
                if (!SkipPast("-->"))
                {
                    // Jumping to the end makes a following ReadTag fail with "expected a tag".
                    m_Pos = m_Text.size();
                    return;
                }
                continue;
            }
            return;
        }
    }

    bool ReadTag(Tag& tag)
    {
        SkipSpace();
        if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '<')
            return Fail("expected a tag");
        size_t end = m_Text.find('>', m_Pos);
        if (end == std::string::npos)
            return Fail("unterminated tag");
        std::string inner = m_Text.substr(m_Pos + 1, end - m_Pos - 1);
        m_Pos = end + 1;
        if (!inner.empty() && inner[0] == '/')
        {
            tag.closing = true;
            inner.erase(0, 1);
        }
        // The slash is removed before the name is cut off, so both <true/> and <true /> yield the
        // name "true".
        if (!inner.empty() && inner.back() == '/')
        {
            tag.empty = true;
            inner.pop_back();
        }
        size_t nameEnd = inner.find_first_of(" \t\r\n");
        tag.name = inner.substr(0, nameEnd);
        if (tag.name.empty())
            return Fail("tag without a name");
        if (nameEnd != std::string::npos)
        {
            // The 6 is the length of type=" including the quote. For integer type="i" the name
            // ends at 7, t is 8 and q is 15, so the value is the 1 character at 14.
            size_t t = inner.find("type=\"", nameEnd);
            if (t != std::string::npos)
            {
                size_t q = inner.find('"', t + 6);
                if (q == std::string::npos)
                    return Fail("unterminated attribute");
                tag.typeAttribute = inner.substr(t + 6, q - t - 6);
            }
        }
        return true;
    }

    // Character data up to the closing tag of the given name, entities decoded.
    bool ReadText(const std::string& name, std::string& out)
    {
        // The search matches a prefix, so </strings> would also be found for "string"; the exact
        // name comparison after ReadTag turns that into an error.
        size_t end = m_Text.find("</" + name, m_Pos);
        if (end == std::string::npos)
            return Fail("missing </" + name + ">");
        std::string raw = m_Text.substr(m_Pos, end - m_Pos);
        // The position moves past the closing tag before entities are decoded, so errors from the
        // loop below give the byte after the element, not that of the bad character.
        m_Pos = end;
        Tag close;
        if (!ReadTag(close) || !close.closing || close.name != name)
            return Fail("bad closing tag");
        out.clear();
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] == '<')
                return Fail("markup inside <" + name + ">");
            if (raw[i] != '&')
            {
                out += raw[i];
                continue;
            }
            // At most 9 characters may stand between '&' and ';', enough for the longest code
            // point, as in &#x10FFFF; or &#1114111;. The limit also stops a lone '&' from pairing
            // with a distant semicolon.
            size_t semi = raw.find(';', i);
            if (semi == std::string::npos || semi - i > 10)
                return Fail("bad entity");
            std::string entity = raw.substr(i + 1, semi - i - 1);
            if (entity == "amp")
                out += '&';
            else if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#')
            {
                char* endp = nullptr;
                errno = 0;
                // Both calls skip the '#', the hexadecimal one also the 'x'. A reference without
                // digits gives 0 and is refused by the cp == 0 test; surrogates are refused
                // because they have no valid UTF-8 form.
                unsigned long cp = entity[1] == 'x' ? std::strtoul(entity.c_str() + 2, &endp, 16) : std::strtoul(entity.c_str() + 1, &endp, 10);
                if (errno != 0 || endp == nullptr || *endp != 0 || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                    return Fail("bad character reference");
                AppendUTF8(out, static_cast<uint32_t>(cp));
            }
            else
                return Fail("unknown entity");
            // Continues after the semicolon, so decoded characters are not scanned again: &amp;lt;
            // becomes the text &lt; and not '<'.
            i = semi;
        }
        return true;
    }

    // Expects a code point already checked by ReadText. Example: 0x20AC takes the three-byte
    // branch and gives E2 82 AC.
    static void AppendUTF8(std::string& out, uint32_t cp)
    {
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800)
        {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool ParseValue(Value& out, int depth)
    {
        Tag tag;
        if (!ReadTag(tag))
            return false;
        return ParseValueFromTag(tag, out, depth);
    }

    // Parses the value whose opening tag has been read. It is separate from ParseValue because the
    // array loop and the document root must look at a tag before they know that a value begins
    // there.
    bool ParseValueFromTag(const Tag& tag, Value& out, int depth)
    {
        // Bounds the recursion, so deeply nested input ends in an error instead of exhausting the
        // stack. The root has depth 0, and each array or dictionary adds 1.
        if (depth > 64)
            return Fail("nesting too deep");
        if (tag.closing)
            return Fail("unexpected </" + tag.name + ">");
        const std::string& n = tag.name;
        if (n == "true" || n == "false")
        {
            // The long form <true></true> is accepted too, but nothing except whitespace and
            // comments may stand between the two tags.
            if (!tag.empty)
            {
                Tag close;
                if (!ReadTag(close) || !close.closing || close.name != n)
                    return Fail("bad <" + n + ">");
            }
            out = Value::Boolean(n == "true");
            return true;
        }
        std::string text;
        if (n == "string" || n == "integer" || n == "real" || n == "data" || n == "date")
        {
            // An empty element such as <string/> leaves the text empty: valid for strings, dates
            // and data, refused below for integer and real.
            if (!tag.empty && !ReadText(n, text))
                return false;
        }
        if (n == "string")
        {
            out = Value::Str(text);
            return true;
        }
        if (n == "date")
        {
            out = Value::MakeDate(text);
            return true;
        }
        if (n == "data")
        {
            std::string bytes;
            if (!DecodeBase64(text, bytes))
                return Fail("bad base64 data");
            out = Value::MakeData(bytes);
            return true;
        }
        if (n == "integer")
        {
            char code = 'q';
            if (!tag.typeAttribute.empty())
            {
                // strchr finds the terminator too: a NUL code is no code.
                if (tag.typeAttribute.size() != 1 || tag.typeAttribute[0] == '\0' || std::strchr(kIntegerCodes, tag.typeAttribute[0]) == nullptr)
                    return Fail("bad integer type code");
                code = tag.typeAttribute[0];
            }
            char* endp = nullptr;
            errno = 0;
            long long v = std::strtoll(text.c_str(), &endp, 10);
            // strtoll sets errno when the number does not fit 64 bits, and *endp is nonzero when
            // characters remain, so "12x" fails instead of reading as 12. Empty text would pass
            // both tests and needs its own.
            if (text.empty() || errno != 0 || *endp != 0)
                return Fail("bad integer");
            out = Value::Integer(v, code);
            return true;
        }
        if (n == "real")
        {
            char* endp = nullptr;
            double v = std::strtod(text.c_str(), &endp);
            if (text.empty() || *endp != 0)
                return Fail("bad real");
            if (tag.typeAttribute == "f")
                out = Value::Float(static_cast<float>(v));
            else if (tag.typeAttribute.empty() || tag.typeAttribute == "d")
                out = Value::Double(v);
            else
                return Fail("bad real type code");
            return true;
        }
        if (n == "array")
        {
            out = Value::MakeArray();
            if (tag.empty)
                return true;
            for (;;)
            {
                Tag item;
                if (!ReadTag(item))
                    return false;
                // Any closing tag ends the loop, but only the array's own is a success; </dict>
                // here means the nesting is broken.
                if (item.closing)
                    return item.name == "array" ? true : Fail("bad </" + item.name + ">");
                Value v;
                if (!ParseValueFromTag(item, v, depth + 1))
                    return false;
                out.ArrayValue().push_back(std::move(v));
            }
        }
        if (n == "dict")
        {
            out = Value::MakeDictionary();
            if (tag.empty)
                return true;
            for (;;)
            {
                Tag key;
                if (!ReadTag(key))
                    return false;
                if (key.closing)
                    return key.name == "dict" ? true : Fail("bad </" + key.name + ">");
                if (key.name != "key")
                    return Fail("expected <key>");
                std::string keyText;
                if (!key.empty && !ReadText("key", keyText))
                    return false;
                Value v;
                // A key must be followed by a value. If </dict> comes instead, ParseValueFromTag
                // refuses it as an unexpected closing tag.
                if (!ParseValue(v, depth + 1))
                    return false;
                // A repeated key overwrites the earlier entry, so the last one in the file wins.
                out.DictionaryValue()[keyText] = std::move(v);
            }
        }
        return Fail("unknown element <" + n + ">");
    }

    static bool DecodeBase64(const std::string& text, std::string& out)
    {
        // acc collects 6 bits per character and bits counts those not yet written out. Older bits
        // shift off the top harmlessly, since only the lowest 12 are ever needed. "TWE=" gives 'M'
        // after 12 bits, keeps 4, then gives 'a' from the next 10.
        uint32_t acc = 0;
        int bits = 0;
        bool padding = false;
        for (char c : text)
        {
            int v;
            if (c >= 'A' && c <= 'Z')
                v = c - 'A';
            else if (c >= 'a' && c <= 'z')
                v = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                v = c - '0' + 52;
            else if (c == '+')
                v = 62;
            else if (c == '/')
                v = 63;
            else if (c == '=')
            {
                padding = true;
                continue;
            }
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            else
                return false;
            // Once a '=' has been seen, only more '=' or whitespace may follow.
            if (padding)
                return false;
            acc = (acc << 6) | static_cast<uint32_t>(v);
            bits += 6;
            if (bits >= 8)
            {
                bits -= 8;
                out += static_cast<char>((acc >> bits) & 0xFF);
            }
        }
        return true;
    }

    const std::string& m_Text;
    std::string& m_Error;
    size_t m_Pos = 0;
};

// Only these three characters need escaping because the result is used as element content, never
// inside an attribute.
void Escape(std::string& out, const std::string& s)
{
    for (char c : s)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

void EncodeBase64(std::string& out, const std::string& bytes)
{
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than 2
    // bytes.
    for (; i + 2 < bytes.size(); i += 3)
    {
        // The uint8_t casts keep bytes from 0x80 up from being sign-extended, which would
        // overwrite the neighbouring bits.
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int k = 3; k >= 0; --k)
            out += kAlphabet[(v >> (6 * k)) & 63];
    }
    // One byte left over: "M" becomes "TQ==". The branch after it handles two: "Ma" becomes
    // "TWE=". With nothing left, or empty input, neither runs.
    if (i + 1 == bytes.size())
    {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == bytes.size())
    {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
}

// Appends one value with its leading tabs and a final newline, so callers add neither. Containers
// call it with indent + 1 for their items.
void WriteValue(std::string& out, const Value& v, int indent)
{
    std::string pad(static_cast<size_t>(indent), '\t');
    out += pad;
    // Long enough for the number forms below: a typed integer needs at most 18 + 20 + 10
    // characters plus the terminator, 49 in all.
    char buffer[64];
    switch (v.GetKind())
    {
        case Value::Kind::Number:
            if (v.IsReal())
            {
                // Shortest text that reads back to the same value.
                if (v.TypeCode() == 'f')
                    std::snprintf(buffer, sizeof(buffer), "<real type=\"f\">%.9g</real>", v.RealValue());
                else
                    std::snprintf(buffer, sizeof(buffer), "<real>%.17g</real>", v.RealValue());
                out += buffer;
            }
            else if (v.TypeCode() == 'c' && (v.IntegerValue() == 0 || v.IntegerValue() == 1))
                out += v.IntegerValue() ? "<true/>" : "<false/>";
            else if (v.TypeCode() == 'q')
            {
                std::snprintf(buffer, sizeof(buffer), "<integer>%" PRId64 "</integer>", v.IntegerValue());
                out += buffer;
            }
            else
            {
                std::snprintf(buffer, sizeof(buffer), "<integer type=\"%c\">%" PRId64 "</integer>", v.TypeCode(), v.IntegerValue());
                out += buffer;
            }
            break;
        case Value::Kind::String:
            out += "<string>";
            Escape(out, v.StringValue());
            out += "</string>";
            break;
        case Value::Kind::Date:
            out += "<date>";
            Escape(out, v.StringValue());
            out += "</date>";
            break;
        case Value::Kind::Data:
            out += "<data>";
            EncodeBase64(out, v.StringValue());
            out += "</data>";
            break;
        case Value::Kind::Array:
            if (v.ArrayValue().empty())
            {
                out += "<array/>";
                break;
            }
            out += "<array>\n";
            for (const Value& item : v.ArrayValue())
                WriteValue(out, item, indent + 1);
            out += pad + "</array>";
            break;
        case Value::Kind::Dictionary:
            if (v.DictionaryValue().empty())
            {
                out += "<dict/>";
                break;
            }
            out += "<dict>\n";
            for (const auto& [key, item] : v.DictionaryValue())
            {
                // The key sits one tab deeper than <dict>, the same column WriteValue gives the
                // value on the next line.
                out += pad + "\t<key>";
                Escape(out, key);
                out += "</key>\n";
                WriteValue(out, item, indent + 1);
            }
            out += pad + "</dict>";
            break;
    }
    out += '\n';
}
}

bool ParsePropertyList(const std::string& text, Value& out, std::string& error)
{
    // Must be emptied first: Fail keeps an existing message, so an old one would hide the new
    // error.
    error.clear();
    Parser parser(text, error);
    // Parsing fills a local Value, because a failure can leave an array or dictionary half built.
    // The caller's out stays untouched unless the whole document is good.
    Value parsed;
    if (!parser.ParseDocument(parsed))
        return false;
    out = std::move(parsed);
    return true;
}

std::string WritePropertyList(const Value& root)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n";
    WriteValue(out, root, 0);
    out += "</plist>\n";
    return out;
}
}
