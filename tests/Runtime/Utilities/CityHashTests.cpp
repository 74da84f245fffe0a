#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <absl/hash/internal/city.h>

#include "Runtime/Utilities/CityHash.h"

// Checked against the independent CityHash64 of Debian's Abseil over every
// length up to 2,100 bytes (all branches and up to 32 rounds of 64 bytes)
// and at unaligned starts.
TEST(CityHash64, AgreesWithAnIndependentImplementationAtEveryLength)
{
    std::vector<unsigned char> data(2200);
    uint32_t state = 0x2545F491u;
    for (unsigned char& b : data)
    {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 23);
    }
    for (size_t length = 0; length <= 2100; ++length)
    {
        const size_t offset = length % 7;
        const char* p = reinterpret_cast<const char*>(data.data()) + offset;
        ASSERT_EQ(CityHash64(p, length), absl::hash_internal::CityHash64(p, length)) << "length " << length;
    }
    const std::string text = "hello world";
    EXPECT_EQ(CityHash64(text.data(), text.size()), absl::hash_internal::CityHash64(text.data(), text.size()));
    EXPECT_EQ(CityHash64(nullptr, 0), 0x9ae16a3b2f90404full);
}
