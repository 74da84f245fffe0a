/*
 * Checks the JSON text of JsonTransferWriter against RapidJSON. A record's Transfer hands its
 * fields to the writer; Written turns the result into text, and RapidJsonText builds the same
 * document by hand from the same record. The two must agree byte for byte, compact and indented,
 * with and without the marked field. A field added to JsonReport::Transfer must be added to
 * RapidJsonText at the same place, since member order is part of the text.
 */
#include "Modules/JSONSerialize/JsonTransferWriter.h"

#include "Runtime/Logging/LogAssert.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
struct JsonFrame
{
    core::string name;
    uint32_t line = 0;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(name, "name");
        w.Transfer(line, "line");
    }
};

// Hands over no fields, so it has to appear as an empty object and not be left out.
struct JsonEmpty
{
    void Transfer(JsonTransferWriter&) {}
};

struct JsonReport
{
    core::string title;
    core::string again;
    bool handled = true;
    int32_t count = -3;
    int16_t small = 7;
    uint64_t id = 1;
    // The largest 64-bit value; going through a signed number or a double would change its digits.
    uint64_t plain = 18446744073709551615ull;
    core::string secret;
    std::vector<core::string> lines;
    std::vector<JsonFrame> frames;
    JsonEmpty nothing;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(title, "title");
        // The same key a second time: both members must be written, in this order, with neither
        // replacing the other.
        w.Transfer(again, "title");
        w.Transfer(handled, "handled");
        w.Transfer(count, "count");
        w.Transfer(small, "small");
        // Written as a string of 16 hex digits with the lowest byte first, so 1 becomes
        // 0100000000000000.
        w.Transfer(id, "id", JsonTransferWriter::kHex64);
        w.Transfer(plain, "plain");
        // The mark alone changes nothing; the field is left out only when the writer was made with
        // kSkipMarkedFields.
        w.Transfer(secret, "secret", JsonTransferWriter::kSkipWhenAsked);
        w.Transfer(lines, "lines");
        w.Transfer(frames, "frames");
        w.Transfer(nothing, "nothing");
    }
};

// The same document built directly with RapidJSON, written by its own writer.
std::string RapidJsonText(const JsonReport& r, bool withSecret, bool pretty)
{
    rapidjson::Document d;
    d.SetObject();
    auto& a = d.GetAllocator();
    // Passing the allocator makes RapidJSON copy the characters, so the document does not point
    // into the record.
    auto str = [&a](const core::string& s) { return rapidjson::Value(s.c_str(), a); };
    d.AddMember("title", str(r.title), a);
    d.AddMember("title", str(r.again), a);
    d.AddMember("handled", r.handled, a);
    d.AddMember("count", r.count, a);
    d.AddMember("small", static_cast<int>(r.small), a);
    // Fixed text for the default id of 1; a test that sets another id would need this to change
    // with it.
    d.AddMember("id", rapidjson::Value("0100000000000000", a), a);
    d.AddMember("plain", rapidjson::Value(static_cast<uint64_t>(r.plain)), a);
    if (withSecret)
        d.AddMember("secret", str(r.secret), a);
    rapidjson::Value lines(rapidjson::kArrayType);
    for (const core::string& l : r.lines)
        lines.PushBack(str(l), a);
    // AddMember moves the value and leaves lines null, so the array must be filled before this
    // call. The same holds for PushBack and frames.
    d.AddMember("lines", lines, a);
    rapidjson::Value frames(rapidjson::kArrayType);
    for (const JsonFrame& f : r.frames)
    {
        rapidjson::Value o(rapidjson::kObjectType);
        o.AddMember("name", str(f.name), a);
        o.AddMember("line", f.line, a);
        frames.PushBack(o, a);
    }
    d.AddMember("frames", frames, a);
    d.AddMember("nothing", rapidjson::Value(rapidjson::kObjectType), a);
    rapidjson::StringBuffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 4);
        d.Accept(writer);
    }
    else
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d.Accept(writer);
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string Written(JsonReport& r, uint32_t flags, bool pretty)
{
    JsonTransferWriter w(flags, "report");
    r.Transfer(w);
    // Starts with text in it to show that OutputToString replaces the contents and does not
    // append.
    core::string out = "left over";
    w.OutputToString(out, pretty);
    return std::string(out.c_str(), out.size());
}

TEST(JsonTransferWriter, RecordsMatchRapidJsonsOwnWriter)
{
    JsonReport r;
    // A quote, a backslash, a newline and a control character, each of which JSON requires to be
    // escaped.
    r.title = "a\"b\\c\n\x01";
    r.again = "fifteen bytes!!";
    r.secret = "sixteen bytes!!!";
    r.lines = {"one", "", "three"};
    r.frames = {{"Main", 10}, {"Update", 20}};
    for (bool pretty : {false, true})
    {
        EXPECT_EQ(Written(r, 0, pretty), RapidJsonText(r, true, pretty)) << pretty;
        EXPECT_EQ(Written(r, JsonTransferWriter::kSkipMarkedFields, pretty), RapidJsonText(r, false, pretty)) << pretty;
    }
    const std::string compact = Written(r, 0, false);
    // Literal fragments, so the expected form does not rest on RapidJsonText alone.
    EXPECT_NE(compact.find("\"id\":\"0100000000000000\""), std::string::npos) << compact;
    EXPECT_NE(compact.find("\"frames\":[{\"name\":\"Main\",\"line\":10},{"), std::string::npos) << compact;
    EXPECT_EQ(compact.find("data"), std::string::npos);
    EXPECT_NE(Written(r, 0, true).find("\n    \"title\""), std::string::npos);
}

TEST(JsonTransferWriter, EmptyRecordAndUnexpectedParent)
{
    JsonTransferWriter w;
    core::string out;
    w.OutputToString(out);
    EXPECT_EQ(std::string(out.c_str()), "{}");

    // A field under a string node has no place to go: it is dropped with
    // an error.
    std::vector<std::string> errors;
    // A lambda converts to a plain function pointer only if it captures nothing, so it reaches the
    // local list through this static pointer.
    static std::vector<std::string>* s_Errors = nullptr;
    s_Errors = &errors;
    SetLogEntryCallback([](const LogEntry& e) {
        s_Errors->push_back(e.message);
        return false;
    });
    JsonTransferWriter odd;
    // Makes the root a string, which cannot hold the named member transferred next.
    odd.SetString("text");
    int32_t n = 4;
    odd.Transfer(n, "n");
    // Taken off before the list goes out of scope, as the callback would otherwise write to a dead
    // vector.
    SetLogEntryCallback(nullptr);
    odd.OutputToString(out);
    EXPECT_EQ(std::string(out.c_str()), "\"text\"");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unexpected node type.");
}
}  // namespace
