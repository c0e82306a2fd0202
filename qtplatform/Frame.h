#pragma once

// A frame: a composite widget of its own, placed inside a form. The controls in it belong to the
// frame, not to the form around it, so what a form does to "its" controls stops at a frame.

#include <QWidget>

namespace kotobane {

class TFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFrame(QWidget* parent = nullptr) : QWidget(parent) {}
};

}  // namespace kotobane
