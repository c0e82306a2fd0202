/*
 * Sets toolbar measures through a proxy style. SetToolBarMetrics makes one ToolBarStyle and puts
 * it on the bar and on each widget the bar holds directly. The style answers zero for the bar's
 * frame, margin and spacing, the given width for separators, and the given size for every tool
 * button. Qt does not pass a widget's style on to children added later, so the call has to follow
 * the adding of the buttons.
 */
#include "qtplatform/ToolBarMetrics.h"

#include <QCoreApplication>
#include <QProxyStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <algorithm>

namespace kotobane {

namespace {

class ToolBarStyle : public QProxyStyle {
public:
    ToolBarStyle(QSize button, int separatorWidth) : FButton(button), FSeparatorWidth(separatorWidth) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
            case PM_ToolBarFrameWidth:
            case PM_ToolBarItemMargin:
            case PM_ToolBarItemSpacing:
                return 0;
            case PM_ToolBarSeparatorExtent:
                // Separators get the fixed width rather than the base style's extent.
                return FSeparatorWidth;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_ToolButton) {
            // A button with a menu arrow is wider by the arrow; every button has the bar's height.
            const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
            // size is the contents size Qt computed from the icon and any menu arrow; whatever
            // exceeds the icon width is kept as the arrow's share: an icon 16 wide in contents 28
            // wide adds 12.
            const int arrow = button ? std::max(0, size.width() - button->iconSize.width()) : 0;
            // Every button gets the fixed height, so with zero margins the bar is exactly that
            // high.
            return QSize(FButton.width() + arrow, FButton.height());
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

private:
    QSize FButton;
    int FSeparatorWidth;
};

}  // namespace

void SetToolBarMetrics(QToolBar& bar, QSize button, int separatorWidth) {
    // The style outlives the bar and its buttons, which use it up to their end.
    auto* style = new ToolBarStyle(button, separatorWidth);
    // Owned by the application object, so it is deleted only when the application is, after the
    // bar and its buttons.
    style->setParent(QCoreApplication::instance());
    bar.setStyle(style);
    bar.setContentsMargins(0, 0, 0, 0);
    // Only direct children are restyled; the buttons and separators of a QToolBar are its direct
    // children.
    for (QWidget* child : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setStyle(style);
}

}  // namespace kotobane
