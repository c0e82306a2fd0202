// Fuzz target: the window's restore from the settings file: any text as the position entry, any
// window bounds at start, any screens side by side, any stored pair list width and window width.
// Checked: nothing overflows (the sanitizers watch every sum), the window comes back with its centre
// on a screen and no larger than the work area it is on, a rectangle that lies wholly in a work area
// comes back unchanged, and what the close writes back brings the window to the same place at the
// next start. The pair list's width stays within the room the window has for it.

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/NumberText.h"
#include "settings/WorkArea.h"
#include "settings/ZTIniFile.h"

using namespace kotobane;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

bool Holds(const QRect& area, std::int64_t x, std::int64_t y) {
    return x >= area.left() && x <= area.right() && y >= area.top() && y <= area.bottom();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // One to three screens from left to right, each work area within a 16-bit desktop.
    QList<QRect> areas;
    int left = input.ConsumeIntegralInRange(-4000, 4000);
    const int screens = input.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < screens; ++i) {
        const int width = input.ConsumeIntegralInRange(1, 8000);
        areas.append(QRect(left, input.ConsumeIntegralInRange(-4000, 4000), width,
                           input.ConsumeIntegralInRange(1, 8000)));
        left += width + input.ConsumeIntegralInRange(0, 2000);
    }
    const QRect primary = areas[input.ConsumeIntegralInRange<qsizetype>(0, areas.size() - 1)];
    const TFormBounds current{input.ConsumeIntegral<std::int32_t>(), input.ConsumeIntegral<std::int32_t>(),
                              input.ConsumeIntegral<std::int32_t>(), input.ConsumeIntegral<std::int32_t>()};
    const bool keepSize = input.ConsumeBool();
    const std::string widthText = input.ConsumeRandomLengthString(16);
    const int total = input.ConsumeIntegral<int>();
    const int reserved = input.ConsumeIntegral<int>();
    const std::string entry = input.ConsumeRemainingBytesAsString();

    TZTIniFile store("/nonexistent/kotobane.ini");  // only its entries are used
    store.WriteString("Form1.Pos", entry);
    const TFormBounds stored = store.ReadFormPos("Form1", current, keepSize);
    const QRect placed = PlaceInWorkArea(stored, primary, areas);

    Check(placed.width() >= 1 && placed.height() >= 1, "empty window");
    const QRect* on = nullptr;
    for (const QRect& area : areas)
        if (!on && Holds(area, placed.left() + std::int64_t{placed.width()} / 2,
                         placed.top() + std::int64_t{placed.height()} / 2))
            on = &area;
    Check(on != nullptr, "window centre on no screen");
    Check(placed.width() <= on->width() && placed.height() <= on->height(), "window larger than its screen");

    const std::int64_t x = std::int64_t{primary.left()} + stored.Left;
    const std::int64_t y = std::int64_t{primary.top()} + stored.Top;
    for (const QRect& area : areas) {
        if (stored.Width >= 1 && stored.Height >= 1 && Holds(area, x, y) &&
            Holds(area, x + stored.Width - 1, y + stored.Height - 1))
            Check(placed == QRect(static_cast<int>(x), static_cast<int>(y), stored.Width, stored.Height),
                  "a window wholly on a screen moved");
    }

    // The window's own size may stay larger than the screen, but the window still comes back on one.
    const QRect withOwn = PlaceInWorkArea(stored, primary, areas, QSize(current.Width, current.Height));
    bool onAScreen = false;
    for (const QRect& area : areas)
        onAScreen = onAScreen || Holds(area, withOwn.left() + std::int64_t{withOwn.width()} / 2,
                                       withOwn.top() + std::int64_t{withOwn.height()} / 2);
    Check(onAScreen, "window with its own size on no screen");

    // Closed where it came back, and started again: the same place.
    store.WriteFormPos("Form1", BoundsInWorkArea(placed, primary));
    const QRect again = PlaceInWorkArea(store.ReadFormPos("Form1", current, false), primary, areas);
    Check(again == placed, "the next start moves the window");

    const int width = PaneWidthWithin(StrToIntDef(widthText, 306), total, reserved);
    Check(width >= 0 && std::int64_t{width} <= std::max<std::int64_t>(std::int64_t{total} - reserved, 0),
          "pair list wider than its room");
    return 0;
}
