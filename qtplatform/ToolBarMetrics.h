#pragma once

// The toolbar's measures: buttons of one fixed size side by side with no room around them, and
// separators of a fixed width, so that the bar is exactly as high as its buttons.

#include <QSize>

class QToolBar;

namespace kotobane {

// Applies the measures to the bar and to every button and separator it holds; call it once the
// buttons are added.
void SetToolBarMetrics(QToolBar& bar, QSize button, int separatorWidth);

}  // namespace kotobane
