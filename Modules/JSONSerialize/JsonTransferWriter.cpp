#include "Modules/JSONSerialize/JsonTransferWriter.h"

#include "Runtime/Logging/LogAssert.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>

struct JsonTransferWriter::Impl
{
    uint32_t instructionFlags = 0;
    std::vector<uint32_t> metaFlags{0};
    rapidjson::Document document;
    rapidjson::Value* current = nullptr;
    std::vector<rapidjson::Value*> parents;
    // Values under construction; a deque-like owner keeps their addresses.
    std::vector<std::unique_ptr<rapidjson::Value>> pending;
    core::string rootName;
};

JsonTransferWriter::JsonTransferWriter(uint32_t instructionFlags, const char* rootName) : m_Impl(std::make_unique<Impl>())
{
    m_Impl->instructionFlags = instructionFlags;
    if (rootName != nullptr)
        m_Impl->rootName = rootName;
    m_Impl->document.SetObject();
    m_Impl->current = &m_Impl->document;
}

JsonTransferWriter::~JsonTransferWriter() = default;

uint32_t JsonTransferWriter::EffectiveFlags() const
{
    return m_Impl->metaFlags.back();
}

bool JsonTransferWriter::BeginField(uint32_t metaFlags)
{
    Impl& s = *m_Impl;
    if ((metaFlags & kSkipWhenAsked) != 0 && (s.instructionFlags & kSkipMarkedFields) != 0)
        return false;
    s.metaFlags.push_back(metaFlags | s.metaFlags.back());
    s.parents.push_back(s.current);
    s.pending.push_back(std::make_unique<rapidjson::Value>());
    s.current = s.pending.back().get();
    return true;
}

void JsonTransferWriter::EndField(const char* name)
{
    Impl& s = *m_Impl;
    rapidjson::Value* parent = s.parents.back();
    auto& alloc = s.document.GetAllocator();
    if (s.current != nullptr)
    {
        if (parent->IsObject())
            parent->AddMember(rapidjson::Value(name, static_cast<rapidjson::SizeType>(std::strlen(name)), alloc), *s.current, alloc);
        else if (parent->IsArray())
            parent->PushBack(*s.current, alloc);
        else
            ErrorString("Unexpected node type.");
    }
    s.pending.pop_back();
    s.parents.pop_back();
    s.metaFlags.pop_back();
    s.current = parent;
}

void JsonTransferWriter::SetObject()
{
    m_Impl->current->SetObject();
}

void JsonTransferWriter::SetArray()
{
    m_Impl->current->SetArray();
}

void JsonTransferWriter::SetString(const char* text)
{
    m_Impl->current->SetString(text, static_cast<rapidjson::SizeType>(std::strlen(text)), m_Impl->document.GetAllocator());
}

void JsonTransferWriter::Transfer(core::string& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    SetString(value.c_str());
    EndField(name);
}

void JsonTransferWriter::Transfer(bool& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    m_Impl->current->SetBool(value);
    EndField(name);
}

void JsonTransferWriter::Transfer(uint8_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    m_Impl->current->SetBool(value != 0);
    EndField(name);
}

void JsonTransferWriter::Transfer(int32_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    m_Impl->current->SetInt(value);
    EndField(name);
}

void JsonTransferWriter::Transfer(int16_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    m_Impl->current->SetInt(value);
    EndField(name);
}

void JsonTransferWriter::Transfer(uint32_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    m_Impl->current->SetUint(value);
    EndField(name);
}

void JsonTransferWriter::Transfer(uint64_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    if ((EffectiveFlags() & kHex64) != 0)
    {
        // The bytes in memory order, least significant first.
        static const char kDigits[] = "0123456789abcdef";
        char text[17];
        for (int i = 0; i < 8; ++i)
        {
            const unsigned byte = static_cast<unsigned>((value >> (8 * i)) & 0xff);
            text[2 * i] = kDigits[byte >> 4];
            text[2 * i + 1] = kDigits[byte & 15];
        }
        text[16] = 0;
        SetString(text);
    }
    else
        m_Impl->current->SetUint64(value);
    EndField(name);
}

void JsonTransferWriter::Transfer(std::vector<core::string>& values, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    SetArray();
    for (core::string& v : values)
        Transfer(v, "data", 0);
    EndField(name);
}

void JsonTransferWriter::OutputToString(core::string& out, bool pretty) const
{
    rapidjson::StringBuffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 4);
        m_Impl->document.Accept(writer);
    }
    else
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        m_Impl->document.Accept(writer);
    }
    out.assign(buffer.GetString(), buffer.GetSize());
}
