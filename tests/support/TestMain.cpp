#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests find the sources and the built programs through these; an
    // outside value wins so a copied build can point elsewhere.
    setenv("ZERUZ_SOURCE_DIR", ZERUZ_TEST_SOURCE_DIR, 0);
    setenv("ZERUZ_BINARY_DIR", ZERUZ_TEST_BINARY_DIR, 0);
    // The software rasteriser draws on the thread that submits, without
    // workers of its own: ctest runs cases side by side, so its workers
    // would only compete with the other cases' processes, and their start
    // and hand-offs cost a third of a small-screen player run's time.  The
    // pictures are the same.  An outside value wins.
    setenv("LP_NUM_THREADS", "0", 0);
    // Death tests re-execute the binary so that threads started by earlier
    // tests do not haunt the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
