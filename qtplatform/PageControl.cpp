/*
 * Gives TPageControl a tab bar that can paint its tabs as tool buttons. The constructor installs a
 * ButtonTabBar, and Style and SetStyle reach it by casting tabBar(), which holds only while no
 * other bar is set. In tsTabs the bar paints as an ordinary QTabBar; in the two button styles
 * paintEvent draws every tab itself.
 */
#include "qtplatform/PageControl.h"

#include <QStyleOptionTab>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTabBar>

namespace kotobane {

namespace {

// A tab bar that draws its tabs as buttons; flat buttons show only their text until pressed in.
class ButtonTabBar : public QTabBar {
public:
    explicit ButtonTabBar(QWidget* parent) : QTabBar(parent) {
        setDrawBase(false);
        setExpanding(false);
    }

    TTabStyle Style() const { return FStyle; }
    void SetStyle(TTabStyle style) {
        FStyle = style;
        // The base line under the tabs belongs to plain tabs only; the button styles have none.
        setDrawBase(style == TTabStyle::tsTabs);
        // The style is not part of any option Qt watches, so the bar is repainted by hand.
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (FStyle == TTabStyle::tsTabs) {
            QTabBar::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab tab;
            initStyleOption(&tab, i);
            const bool current = i == currentIndex();
            QStyleOptionToolButton button;
            button.initFrom(this);
            // Each button sits one pixel inside its tab on every side, which leaves a two-pixel
            // gap between neighbouring buttons.
            button.rect = tab.rect.adjusted(1, 1, -1, -1);
            button.state = QStyle::State_Enabled;
            // In both button styles the current tab is drawn switched on and pressed in.
            if (current) button.state |= QStyle::State_On | QStyle::State_Sunken;
            if (FStyle == TTabStyle::tsButtons && !current) button.state |= QStyle::State_Raised;
            if (FStyle == TTabStyle::tsFlatButtons) button.state |= QStyle::State_AutoRaise;
            // tsButtons draws a raised panel for every tab, while flat buttons draw a panel only
            // for the current tab, so the others are bare text.
            if (current || FStyle == TTabStyle::tsButtons)
                painter.drawPrimitive(QStyle::PE_PanelButtonTool, button);
            // Only the text is drawn, centred with its mnemonic underlined and greyed when the tab
            // is disabled.
            painter.drawItemText(button.rect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                                 isTabEnabled(i), tab.text, QPalette::ButtonText);
        }
    }

private:
    TTabStyle FStyle = TTabStyle::tsTabs;
};

}  // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new ButtonTabBar(this));
}

TTabStyle TPageControl::Style() const {
    return static_cast<const ButtonTabBar*>(tabBar())->Style();
}

void TPageControl::SetStyle(TTabStyle style) {
    static_cast<ButtonTabBar*>(tabBar())->SetStyle(style);
}

}  // namespace kotobane
