#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
namespace
{
std::string FormatItem(System::Object* o, int decimals)
{
    if (o == nullptr)
        return std::string();
    rt::RuntimeClass* k = o->rt_class;
    char buffer[64];
    if (k == rt::ClassOf<float>())
    {
        std::snprintf(buffer, sizeof(buffer), "%.*f", decimals < 0 ? 2 : decimals, static_cast<double>(rt::Unbox<float>(o)));
        return buffer;
    }
    if (k == rt::ClassOf<int32_t>())
    {
        std::snprintf(buffer, sizeof(buffer), "%d", rt::Unbox<int32_t>(o));
        return buffer;
    }
    if (k == rt::ClassOf<uint8_t>())
    {
        std::snprintf(buffer, sizeof(buffer), "%u", static_cast<unsigned>(rt::Unbox<uint8_t>(o)));
        return buffer;
    }
    if (k == rt::ClassOf<Vector3>())
        return rt::ToUtf8(rt::Unbox<Vector3>(o).ToString().Get());
    if (k == rt::ClassOf<System::String>())
        return rt::ToUtf8(static_cast<System::String*>(o));
    return k->ns + "." + k->name;
}
}  // namespace

rt::Ref<System::String> ApiStringFormat::Format(const char* format, std::initializer_list<System::Object*> args)
{
    std::vector<System::Object*> items(args);
    std::string out;
    for (const char* p = format; *p != '\0'; ++p)
    {
        if (*p != '{')
        {
            out += *p;
            continue;
        }
        const char* q = p + 1;
        size_t index = 0;
        bool digits = false;
        while (std::isdigit(static_cast<unsigned char>(*q)))
        {
            index = index * 10 + static_cast<size_t>(*q - '0');
            digits = true;
            ++q;
        }
        int decimals = -1;
        if (*q == ':' && (q[1] == 'F' || q[1] == 'f'))
        {
            q += 2;
            decimals = 0;
            while (std::isdigit(static_cast<unsigned char>(*q)))
                decimals = decimals * 10 + (*q++ - '0');
        }
        if (!digits || *q != '}' || index >= items.size())
            rt::RaiseNamed("System", "FormatException", "Input string was not in a correct format.");
        out += FormatItem(items[index], decimals);
        p = q;
    }
    return rt::NewString(out.c_str());
}
}  // namespace ZeruzEngine
