#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Death tests re-execute the binary so that threads started by earlier
    // tests do not haunt the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
