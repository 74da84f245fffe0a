// Writes one JSON document whose root is an object; members come out in the
// order they were added.  The RapidJSON document stays inside the .cpp so
// that its headers reach no other unit.
#pragma once

#include "Runtime/Strings/String.h"

#include <cstdint>
#include <memory>

class JsonWriter
{
public:
    JsonWriter();
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Forgets every member: a fresh object root.
    void BeginDocument();
    // A string member, written even when empty.
    void AddString(const char* name, const core::string& value);
    void AddInt(const char* name, int32_t value);
    // Compact (no white space) unless pretty output is asked for.
    core::string ToString(bool pretty = false) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
