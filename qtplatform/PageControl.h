#pragma once

// The page control: pages chosen by tabs. Its tabs are drawn as ordinary tabs, as buttons or as flat
// buttons: text alone, with the tab of the page shown pressed in.

#include <QTabWidget>

namespace kotobane {

enum class TTabStyle { tsTabs, tsButtons, tsFlatButtons };

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    TTabStyle Style() const;
    void SetStyle(TTabStyle style);
};

}  // namespace kotobane
