#include "exam/exam_pages.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(ExamPages, ExamIdsAreDrawnAtRandomAndNeverZero)
{
    std::set<uint64_t> ids;
    for (int i = 0; i < 100; ++i) {
        const uint64_t id = new_exam_id();
        EXPECT_NE(id, 0u);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100u);
}

} // namespace
