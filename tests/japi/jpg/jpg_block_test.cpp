// Block pools: chunk layout, refill sizes, last-in-first-out reuse and zeroing.
#include "jpg/jpg_block.h"
#include "jpg/jpg_output.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <vector>

namespace {

// Each test takes its own class, so that the tests do not see each other's blocks when the
// executable runs them in one process.

TEST(JpgBlock, FirstChunkHandsOutBlockZeroThenTheRestFromTheTop) {
    const int cls = 7;
    const size_t size = 8 * cls;
    std::vector<char*> got;
    for (int i = 0; i < 65; ++i)
        got.push_back((char*)jpgBlockAlloc(cls, 0));
    char* first = got[0];
    // Allocation k (from 2 to 64) is block 65 - k of the first chunk: no new memory is taken.
    for (int k = 2; k <= 64; ++k)
        EXPECT_EQ(got[k - 1], first + (size_t)(65 - k) * size) << k;
    // The 65th lies outside the first chunk.
    char* c65 = got[64];
    EXPECT_TRUE(c65 < first || c65 >= first + 64 * size);
    for (char* b : got)
        jpgBlockFree(b, cls);
}

TEST(JpgBlock, RefillsGrowWithTheNumberOfBlocksInUse) {
    const int cls = 11;
    const size_t size = 8 * cls;
    const int total = 1100;
    std::vector<char*> got;
    for (int i = 0; i < total; ++i)
        got.push_back((char*)jpgBlockAlloc(cls, 0));
    // Refills happen when the free list runs dry; their first block is the result and the next
    // allocation is the chunk's last block.
    struct Refill {
        int at;     // 1-based allocation that refills
        int blocks; // blocks in its chunk
    };
    const Refill refills[] = {{1, 64},    {65, 64},   {129, 64},  {193, 64},  {257, 128},
                              {385, 128}, {513, 256}, {769, 256}, {1025, 512}};
    for (const Refill& r : refills) {
        char* head = got[r.at - 1];
        char* next = got[r.at];
        EXPECT_EQ(next, head + (size_t)(r.blocks - 1) * size) << "refill at " << r.at;
        // The allocation before a refill is not in the new chunk.
        if (r.at > 1) {
            char* before = got[r.at - 2];
            EXPECT_TRUE(before < head || before >= head + (size_t)r.blocks * size) << r.at;
        }
    }
    for (char* b : got)
        jpgBlockFree(b, cls);
}

TEST(JpgBlock, FreedBlocksComeBackLastInFirstOut) {
    const int cls = 4;
    void* a = jpgBlockAlloc(cls, 0);
    void* b = jpgBlockAlloc(cls, 0);
    void* c = jpgBlockAlloc(cls, 0);
    ASSERT_TRUE(a && b && c);
    jpgBlockFree(a, cls);
    jpgBlockFree(c, cls);
    void* again = jpgBlockAlloc(cls, 0);
    EXPECT_EQ(again, c);
    // An unzeroed reused block still holds the free-list link in its first word.
    EXPECT_EQ(*(void**)again, a);
    EXPECT_EQ(jpgBlockAlloc(cls, 0), a);
    jpgBlockFree(a, cls);
    jpgBlockFree(b, cls);
    jpgBlockFree(c, cls);
}

TEST(JpgBlock, ZeroedBlocksAreZeroEvenWhenReused) {
    for (int cls : {1, 3, 17, 32}) {
        const size_t size = 8 * (size_t)cls;
        unsigned char* p = (unsigned char*)jpgBlockAlloc(cls, 0);
        ASSERT_NE(p, nullptr);
        memset(p, 0xAB, size);
        jpgBlockFree(p, cls);
        unsigned char* q = (unsigned char*)jpgBlockAlloc(cls, 1);
        ASSERT_EQ(q, p) << cls;
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(q[i], 0) << "class " << cls << " byte " << i;
        jpgBlockFree(q, cls);
    }
}

TEST(JpgBlock, Node24IsAZeroedBlockOfClassThree) {
    unsigned char* n = (unsigned char*)jpgAllocNode24();
    ASSERT_NE(n, nullptr);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(n[i], 0);
    memset(n, 0x5C, 24);
    jpgBlockFree(n, 3);
    EXPECT_EQ(jpgBlockAlloc(3, 0), (void*)n);
    jpgBlockFree(n, 3);
}

TEST(JpgBlock, ClassesOutsideTheTableAreRefused) {
    jpgSetConsole(0); // the refusal's warning is not what is checked here
    for (int cls : {0, -1, 33, 1000}) {
        EXPECT_EQ(jpgBlockAlloc(cls, 1), nullptr) << cls;
        char dummy[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        jpgBlockFree(dummy, cls); // must not touch the memory
        EXPECT_EQ(dummy[0], 1) << cls;
    }
    // A valid class still works afterwards.
    void* p = jpgBlockAlloc(2, 1);
    EXPECT_NE(p, nullptr);
    jpgBlockFree(p, 2);
    jpgSetConsole(2);
}

} // namespace
