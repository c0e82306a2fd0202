#pragma once

// A test fixture run once per width of vectors of the whole-text pass: 2 the 64-byte kernels, 1 the
// 32-byte ones, 0 none (the general pass). A width the processor lacks is skipped, not run on the
// narrower kernels.

#include <gtest/gtest.h>

#include <string>

#include "rewrite/FastReplace.h"

namespace vectorwidth {

class VectorWidth : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (GetParam() > kotobane::fastreplace::AvailableVectors())
            GTEST_SKIP() << (GetParam() == 2
                                 ? "the processor lacks 64-byte vectors with byte masks (AVX-512BW)"
                                 : "the processor lacks 32-byte vectors (AVX2, BMI2, LZCNT)");
        kotobane::fastreplace::LimitVectors(GetParam());
    }
    void TearDown() override { kotobane::fastreplace::LimitVectors(2); }
};

inline std::string WidthName(const testing::TestParamInfo<int>& info) {
    return info.param == 2 ? "Vectors64" : info.param == 1 ? "Vectors32" : "General";
}

}  // namespace vectorwidth
