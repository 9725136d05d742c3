#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "common/runs_in_order.h"

namespace {

using dr::RunBytes;
using dr::RunsInOrder;

// Each row as its number and a line end.
void numbers(size_t from, size_t to, RunBytes& out) {
    for (size_t r = from; r < to; ++r) {
        const std::string line = std::to_string(r) + "\r\n";
        std::memcpy(out.room(line.size()), line.data(), line.size());
        out.size += line.size();
    }
}

// The runs reach the sink whole and in the rows' order, whichever thread made them.
TEST(RunsInOrderTest, RunsReachTheSinkInOrder) {
    for (size_t rows : {size_t(0), size_t(1), RunsInOrder::kRows, RunsInOrder::kRows * 9 + 7}) {
        std::string expected, got;
        RunBytes all;
        numbers(0, rows, all);
        expected.assign(all.view());
        RunsInOrder::run(rows, numbers, [&](std::string_view b) { got.append(b); });
        EXPECT_TRUE(got == expected) << rows << " rows";
    }
}

// A failure in either thread ends both and reaches the caller; nothing after
// the failed run is handed on.
TEST(RunsInOrderTest, AFailureEndsTheRunAndIsThrownOn) {
    const size_t rows = RunsInOrder::kRows * 12;
    for (size_t failing : {size_t(0), size_t(5), size_t(11)}) {
        size_t handed = 0;
        auto make = [&](size_t from, size_t to, RunBytes& out) {
            if (from / RunsInOrder::kRows == failing) throw std::runtime_error("no room");
            numbers(from, to, out);
        };
        EXPECT_THROW(RunsInOrder::run(rows, make, [&](std::string_view) { ++handed; }), std::runtime_error);
        EXPECT_LE(handed, failing) << "run " << failing;
    }
    size_t handed = 0;
    EXPECT_THROW(RunsInOrder::run(rows, numbers,
                                  [&](std::string_view) {
                                      if (++handed == 3) throw std::runtime_error("disk full");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(handed, 3u);
}

} // namespace
