/*
 * Collects string and integer members in a RapidJSON document and writes it compact or indented.
 * The root must be an object before a member can be added, which the constructor ensures through
 * BeginDocument.
 */
#include "Modules/JSONSerialize/JsonWriter.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

struct JsonWriter::Impl
{
    rapidjson::Document document;
};

JsonWriter::JsonWriter() : m_Impl(std::make_unique<Impl>())
{
    BeginDocument();
}

JsonWriter::~JsonWriter() = default;

void JsonWriter::BeginDocument()
{
    // Dropped members' memory stays in the document's pool until the writer is destroyed.
    m_Impl->document.SetObject();
}

void JsonWriter::AddString(const char* name, const core::string& value)
{
    rapidjson::Document& d = m_Impl->document;
    auto& alloc = d.GetAllocator();
    // Name and text are copied into the document's allocator, so the caller's strings may go away.
    // AddMember does not look for duplicates: a name added twice is written twice.
    rapidjson::Value key(name, alloc);
    rapidjson::Value text(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), alloc);
    d.AddMember(key, text, alloc);
}

void JsonWriter::AddInt(const char* name, int32_t value)
{
    rapidjson::Document& d = m_Impl->document;
    auto& alloc = d.GetAllocator();
    rapidjson::Value key(name, alloc);
    d.AddMember(key, rapidjson::Value(value), alloc);
}

core::string JsonWriter::ToString(bool pretty) const
{
    rapidjson::StringBuffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        m_Impl->document.Accept(writer);
    }
    else
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        m_Impl->document.Accept(writer);
    }
    return core::string(buffer.GetString(), buffer.GetSize());
}
