/*
 * Runs the static initialiser and clean-up passes by hand and watches the transport identifier
 * appear, vanish and come back with another value. The boot parameters are checked separately, for
 * their keys and defaults.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Network/NetworkTransportRegistrations.h"

namespace
{
TEST(NetworkTransportRegistrations, TheIdentifierLivesFromTheInitialiserPassToTheCleanUp)
{
    ExecuteStaticInitializers();
    const EngineGUID* first = NetworkTransport::GetTransportIdentifier();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsValid());
    // Kept by value, since the pointer is not usable after the clean-up and the second pass has to
    // be compared with the first.
    const EngineGUID kept = *first;
    EXPECT_TRUE(NetworkTransport::IsTransportIdle());

    ExecuteStaticCleanups();
    EXPECT_EQ(NetworkTransport::GetTransportIdentifier(), nullptr);
    // Idle must hold without an identifier as well as with one.
    EXPECT_TRUE(NetworkTransport::IsTransportIdle());

    // A fresh pass makes a fresh identifier.
    ExecuteStaticInitializers();
    ASSERT_NE(NetworkTransport::GetTransportIdentifier(), nullptr);
    EXPECT_NE(*NetworkTransport::GetTransportIdentifier(), kept);
    ExecuteStaticCleanups();
}

TEST(NetworkTransportRegistrations, BootSettingsAreDeclaredWithTheirDefaults)
{
    EXPECT_STREQ(NetworkTransport::HttpFileSystemEnable().GetKey(), "http-filesystem-enable");
    EXPECT_FALSE(NetworkTransport::HttpFileSystemEnable().GetDefault());
    const struct
    {
        // Held by reference, so the table checks the registered parameters themselves and not
        // copies.
        BootConfig::Parameter<const char*>& parameter;
        const char* key;
    } strings[] = {
        {NetworkTransport::HttpFileSystemPrefix(), "http-filesystem-prefix"},
        {NetworkTransport::HttpFileSystemApiKey(), "http-filesystem-apikey"},
        {NetworkTransport::HttpFileSystemPubKey(), "http-filesystem-pubkey"},
    };
    for (const auto& s : strings)
    {
        EXPECT_STREQ(s.parameter.GetKey(), s.key);
        EXPECT_STREQ(s.parameter.GetDefault(), "");
    }
}
}  // namespace
