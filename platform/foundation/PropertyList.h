// Property-list values and their XML text form: the Info keys of the bundle,
// the embedded provisioning profile and the user defaults file all use it.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace foundation
{
// A number keeps the type code it was made with: integer and boolean kinds
// ("c" for booleans, "q" for 64-bit integers, ...) or "f" / "d" for reals.
class Value
{
public:
    enum class Kind { Number, String, Data, Date, Array, Dictionary };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;

    Value() : m_Kind(Kind::String) {}
    static Value Integer(int64_t v, char typeCode = 'q');
    static Value Boolean(bool v) { return Integer(v ? 1 : 0, 'c'); }
    static Value Float(float v);
    static Value Double(double v);
    static Value Str(std::string v);
    static Value MakeData(std::string bytes);
    static Value MakeDate(std::string text);
    static Value MakeArray(Array items = {});
    static Value MakeDictionary(Dictionary items = {});

    Kind GetKind() const { return m_Kind; }
    bool IsNumber() const { return m_Kind == Kind::Number; }
    bool IsString() const { return m_Kind == Kind::String; }
    bool IsArray() const { return m_Kind == Kind::Array; }
    bool IsDictionary() const { return m_Kind == Kind::Dictionary; }
    bool IsReal() const { return m_Kind == Kind::Number && (m_TypeCode == 'f' || m_TypeCode == 'd'); }
    // The number's type code as a one-character text ("q", "c", "f", "d" ...).
    char TypeCode() const { return m_TypeCode; }

    int64_t IntegerValue() const { return IsReal() ? static_cast<int64_t>(m_Real) : m_Integer; }
    double RealValue() const { return IsReal() ? m_Real : static_cast<double>(m_Integer); }
    bool BoolValue() const { return IsNumber() && (IsReal() ? m_Real != 0.0 : m_Integer != 0); }
    const std::string& StringValue() const { return m_String; }
    const Array& ArrayValue() const { return m_Array; }
    Array& ArrayValue() { return m_Array; }
    const Dictionary& DictionaryValue() const { return m_Dictionary; }
    Dictionary& DictionaryValue() { return m_Dictionary; }
    // Dictionary member or null.
    const Value* Find(const std::string& key) const;

private:
    Kind m_Kind;
    char m_TypeCode = 0;
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    std::string m_String;
    Array m_Array;
    Dictionary m_Dictionary;
};

// Parses the XML form.  Bytes are untrusted: malformed text, unknown
// elements and nesting deeper than 64 levels are refused with a message.
bool ParsePropertyList(const std::string& text, Value& out, std::string& error);
// Writes the XML form.  Numbers whose type code is not the default of their
// element ("q" for <integer>, "d" for <real>) carry it as an attribute that
// other readers ignore, so integers and booleans, floats and doubles stay
// apart across a round trip.
std::string WritePropertyList(const Value& root);
}
