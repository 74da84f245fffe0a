// Fuzz target for the boot settings: the input is parsed as a "boot.config"
// text and, line by line, as command-line arguments merged over it.  Every
// key named by a line is then read back through the typed parameters, and
// the store must agree with itself about how many values a key has.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Misc/BootConfig.h"

namespace
{
std::vector<std::string> BootConfigFuzzLines(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() < 256; ++i)
    {
        if (data[i] == '\n' || data[i] == 0)
            lines.emplace_back();
        else
            lines.back().push_back(char(data[i]));
    }
    return lines;
}

void CheckBootConfigKey(const BootConfig& store, const std::string& key)
{
    const size_t count = store.GetValueCount(key.c_str());
    if (count != 0 && !store.HasKey(key.c_str()))
        std::abort();
    for (size_t i = 0; i < count && i < 64; ++i)
        if (store.GetValue(key.c_str(), i) == nullptr)
            std::abort();
    if (store.GetValue(key.c_str(), count) != nullptr)
        std::abort();
    BootConfig& writable = const_cast<BootConfig&>(store);
    (void)BootConfig::Parameter<int>(writable, key.c_str(), 7).Get();
    (void)BootConfig::Parameter<unsigned>(writable, key.c_str(), 7u).Get(1);
    (void)BootConfig::Parameter<bool>(writable, key.c_str(), true).Get();
    (void)BootConfig::Parameter<const char*>(writable, key.c_str(), "").Get();
    (void)BootConfig::ParseBool(store.GetValue(key.c_str()), false);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines = BootConfigFuzzLines(data, size);
    std::vector<const char*> arguments;
    for (const std::string& line : lines)
        arguments.push_back(line.c_str());

    BootConfig store;
    store.InitFromText(arguments.data(), int(arguments.size()), reinterpret_cast<const char*>(data), size);
    BootConfig plain;
    plain.InitFromText(nullptr, 0, reinterpret_cast<const char*>(data), size);
    for (const std::string& line : lines)
    {
        const std::string key = line.substr(0, line.find('='));
        CheckBootConfigKey(store, key);
        CheckBootConfigKey(plain, key);
        if (!key.empty() && key[0] == '-')
            CheckBootConfigKey(store, key.substr(1));
    }
    return 0;
}
