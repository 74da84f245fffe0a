/*
 * Turns a run of field transfers into a JSON document and writes it as text. A transfer opens a
 * field, gives its node at most one value and closes it; records and arrays nest by repeating
 * those steps inside an open node. Two stacks, one of open nodes and one of inherited meta flags,
 * are pushed and popped together. The constructor opens the root object and the first
 * OutputToString closes it, so transfers made after that add nothing.
 */
#include "Modules/JSONSerialize/JsonTransferWriter.h"

#include "Runtime/Logging/LogAssert.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>

// The document is built through its own event interface, so each object
// and array is allocated once at its final size when it closes; the nodes
// still open are tracked here.
struct JsonTransferWriter::Impl
{
    // What an open node has become. It decides whether the node may take a value or children and
    // what EndField must emit for it.
    enum Kind
    {
        kObject,
        kArray,
        kValue,    // a scalar or string, or not yet filled
        kEmpty,    // a fresh field with nothing in it yet
        kDropped,  // its parent can hold nothing: dropped at the end
        kInDropped,
    };
    // One open node. The count is the number of children so far, which RapidJSON needs when the
    // object or array is closed.
    struct Node
    {
        Kind kind;
        rapidjson::SizeType count;
    };

    uint32_t instructionFlags = 0;
    // Starts with a zero entry for the root, so back() is valid before the first field is opened.
    std::vector<uint32_t> metaFlags{0};
    std::vector<Node> open;
    // Chunks as large as the C heap still serves from its free lists.
    rapidjson::MemoryPoolAllocator<> pool{120 * 1024};
    // Declared after the pool it borrows: members are destroyed in reverse order, so the pool
    // outlives the document.
    rapidjson::Document document{&pool};
    // The root made a string by SetString at the top level.
    bool rootIsString = false;
    core::string rootString;
    bool finished = false;
    core::string rootName;

    Node& Current() { return open.back(); }
    // True when the current node may take a value; it then becomes one.
    bool Fill(Kind kind)
    {
        // A node is filled once. A second value, or one for a dropped node, is refused here and
        // the caller then emits nothing, which keeps one value per key.
        Node& n = Current();
        if (n.kind != kEmpty)
            return false;
        n.kind = kind;
        n.count = 0;
        return true;
    }
    // Closes the root object and moves it into the document.
    void Finish()
    {
        // The root may be closed only once, so repeated output calls reuse the finished document.
        if (finished)
            return;
        finished = true;
        if (rootIsString)
            return;
        // Populate runs this generator and then moves the one value left on the document's stack
        // into the document itself. Fields must all be closed by then, because EndObject takes the
        // root's members from the top of that stack.
        struct Close
        {
            rapidjson::SizeType count;
            bool operator()(rapidjson::Document& d) const { return d.EndObject(count); }
        } close{open.front().count};
        document.Populate(close);
    }
};

JsonTransferWriter::JsonTransferWriter(uint32_t instructionFlags, const char* rootName) : m_Impl(std::make_unique<Impl>())
{
    m_Impl->instructionFlags = instructionFlags;
    if (rootName != nullptr)
        m_Impl->rootName = rootName;
    m_Impl->document.StartObject();
    m_Impl->open.push_back({Impl::kObject, 0});
}

JsonTransferWriter::~JsonTransferWriter() = default;

uint32_t JsonTransferWriter::EffectiveFlags() const
{
    return m_Impl->metaFlags.back();
}

bool JsonTransferWriter::BeginField(const char* name, uint32_t metaFlags)
{
    Impl& s = *m_Impl;
    if ((metaFlags & kSkipWhenAsked) != 0 && (s.instructionFlags & kSkipMarkedFields) != 0)
        return false;
    // Flags accumulate downwards: with kHex64 on an array field, its "data" elements pass 0 yet
    // are still written as hexadecimal.
    s.metaFlags.push_back(metaFlags | s.metaFlags.back());
    Impl::Node& parent = s.Current();
    Impl::Kind kind = Impl::kEmpty;
    // Tested first so that no key is emitted once the root is closed or anywhere below a dropped
    // node.
    if (s.finished || parent.kind == Impl::kDropped || parent.kind == Impl::kInDropped)
        kind = Impl::kInDropped;
    else if (parent.kind == Impl::kObject)
    {
        s.document.Key(name, static_cast<rapidjson::SizeType>(std::strlen(name)), true);
        ++parent.count;
    }
    else if (parent.kind == Impl::kArray)
        ++parent.count;
    else
        kind = Impl::kDropped;
    // The node is pushed even when dropped, so that EndField always has a matching entry to pop.
    // This may reallocate the stack, so `parent` must not be used afterwards.
    s.open.push_back({kind, 0});
    return true;
}

void JsonTransferWriter::EndField()
{
    Impl& s = *m_Impl;
    const Impl::Node node = s.Current();
    // An untouched field becomes null, since its key is already written and needs a value. Only
    // the topmost dropped node logs; those inside it, like plain values, need nothing here.
    switch (node.kind)
    {
        case Impl::kObject: s.document.EndObject(node.count); break;
        case Impl::kArray: s.document.EndArray(node.count); break;
        case Impl::kEmpty: s.document.Null(); break;
        case Impl::kDropped: ErrorString("Unexpected node type."); break;
        default: break;
    }
    s.open.pop_back();
    s.metaFlags.pop_back();
}

void JsonTransferWriter::SetObject()
{
    if (m_Impl->Fill(Impl::kObject))
        m_Impl->document.StartObject();
}

void JsonTransferWriter::SetArray()
{
    if (m_Impl->Fill(Impl::kArray))
        m_Impl->document.StartArray();
}

void JsonTransferWriter::SetString(const char* text)
{
    Impl& s = *m_Impl;
    // Reached only by a direct call with no field open, since Transfer has pushed a node by the
    // time it calls SetString. Fields begun afterwards find a kValue parent and are dropped.
    if (s.open.size() == 1 && !s.finished)
    {
        // The root itself becomes the text; what it held is forgotten.
        s.rootIsString = true;
        s.rootString = text;
        s.open.front().kind = Impl::kValue;
        return;
    }
    if (s.Fill(Impl::kValue))
        s.document.String(text, static_cast<rapidjson::SizeType>(std::strlen(text)), true);
}

void JsonTransferWriter::Transfer(core::string& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, metaFlags))
        return;
    SetString(value.c_str());
    EndField();
}

void JsonTransferWriter::Transfer(bool& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, metaFlags))
        return;
    if (m_Impl->Fill(Impl::kValue))
        m_Impl->document.Bool(value);
    EndField();
}

void JsonTransferWriter::Transfer(uint8_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, metaFlags))
        return;
    // A byte is written as a JSON boolean: 0 gives false, 7 gives true.
    if (m_Impl->Fill(Impl::kValue))
        m_Impl->document.Bool(value != 0);
    EndField();
}

void JsonTransferWriter::Transfer(int32_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, metaFlags))
        return;
    if (m_Impl->Fill(Impl::kValue))
        m_Impl->document.Int(value);
    EndField();
}

void JsonTransferWriter::Transfer(int16_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, metaFlags))
        return;
    if (m_Impl->Fill(Impl::kValue))
        m_Impl->document.Int(value);
    EndField();
}

void JsonTransferWriter::Transfer(uint32_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, metaFlags))
        return;
    if (m_Impl->Fill(Impl::kValue))
        m_Impl->document.Uint(value);
    EndField();
}

void JsonTransferWriter::Transfer(uint64_t& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, metaFlags))
        return;
    // Read after BeginField, so the field's own flags count as well as the inherited ones.
    if ((EffectiveFlags() & kHex64) != 0)
    {
        // The bytes in memory order, least significant first.
        static const char kDigits[] = "0123456789abcdef";
        char text[17];
        for (int i = 0; i < 8; ++i)
        {
            // For 0x0123456789abcdef the first byte is 0xef and the text becomes
            // "efcdab8967452301".
            const unsigned byte = static_cast<unsigned>((value >> (8 * i)) & 0xff);
            text[2 * i] = kDigits[byte >> 4];
            text[2 * i + 1] = kDigits[byte & 15];
        }
        text[16] = 0;
        SetString(text);
    }
    else if (m_Impl->Fill(Impl::kValue))
        m_Impl->document.Uint64(value);
    EndField();
}

void JsonTransferWriter::Transfer(std::vector<core::string>& values, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, metaFlags))
        return;
    // Set before the loop, so an empty vector is written as [] and not as null. The name "data" is
    // not written, because array elements have no key.
    SetArray();
    for (core::string& v : values)
        Transfer(v, "data", 0);
    EndField();
}

void JsonTransferWriter::OutputToString(core::string& out, bool pretty) const
{
    Impl& s = *m_Impl;
    // Closes the root for good although the method is const: the state changes behind the m_Impl
    // pointer.
    s.Finish();
    rapidjson::StringBuffer buffer;
    const auto write = [&](auto& writer) {
        if (s.rootIsString)
            writer.String(s.rootString.c_str(), static_cast<rapidjson::SizeType>(s.rootString.size()));
        else
            s.document.Accept(writer);
    };
    if (pretty)
    {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 4);
        write(writer);
    }
    else
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        write(writer);
    }
    out.assign(buffer.GetString(), buffer.GetSize());
}
