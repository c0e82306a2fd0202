// The floating-point set-up of the program's start.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "app/Application.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using namespace kotobane;

// Checks the modes SetFloatingPointControl leaves: round to nearest, plus fixed bits of the x87
// control word and MXCSR on x86.
TEST(Startup, FloatingPointFaultsRaiseNothingAndRoundToNearest) {
    SetFloatingPointControl();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
    unsigned short control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    EXPECT_EQ(control & 0x1F3F, 0x133F);
    EXPECT_EQ(_mm_getcsr() & 0xFFC0, 0x1F80u);
#endif
    // volatile keeps the divisions at run time, so they yield infinity and NaN under the set
    // modes.
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
}
