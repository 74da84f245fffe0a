// Writes the seed inputs of the property list fuzz target: lists made by the
// project's own writer with every kind of value (numbers of each type code,
// booleans, escaped text, data, dates, nested arrays and dictionaries).
#include <cstdio>
#include <string>

#include "platform/foundation/PropertyList.h"
#include "tests/support/fuzz/SeedFolder.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using foundation::Value;
    fuzzseeds::SeedFolder seeds(argv[1]);
    Value::Dictionary d;
    d["int"] = Value::Integer(-9007199254740993LL);
    d["short"] = Value::Integer(12, 's');
    d["yes"] = Value::Boolean(true);
    d["float"] = Value::Float(0.1f);
    d["double"] = Value::Double(-2.5e-300);
    d["text"] = Value::Str("<&> \"quoted\" caf\xc3\xa9\n\ttab");
    d["bytes"] = Value::MakeData(std::string("\x00\x01\xfe\xff\x7f", 5));
    d["when"] = Value::MakeDate("2026-12-19T14:00:00Z");
    d["list"] = Value::MakeArray({Value::Integer(1), Value::Str(""), Value::MakeArray(), Value::MakeDictionary()});
    seeds.Add(foundation::WritePropertyList(Value::MakeDictionary(d)));
    seeds.Add(foundation::WritePropertyList(Value::MakeArray({Value::Double(0.1), Value::Boolean(false), Value::MakeData(std::string(300, 'z'))})));
    Value nested = Value::Str("deep");
    for (int i = 0; i < 60; ++i)
        nested = i % 2 == 0 ? Value::MakeArray({nested}) : Value::MakeDictionary({{"k", nested}});
    seeds.Add(foundation::WritePropertyList(nested));
    seeds.Add(foundation::WritePropertyList(Value::Str("")));
    return seeds.Ok() ? 0 : 1;
}
