#include "editor/ZTUtility.h"

#include <QApplication>
#include <QDesktopServices>
#include <QStyle>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

#include "qtplatform/Frame.h"
#include "textutil/CodePage.h"

namespace {

TUrlOpener& UrlOpener() {
    static TUrlOpener opener;
    return opener;
}

void OpenUrl(const QUrl& url) {
    if (const TUrlOpener& opener = UrlOpener()) {
        opener(url);
    } else {
        // The result says nothing useful to the user here: nothing is reported when nothing opens.
        QDesktopServices::openUrl(url);
    }
}

bool HasControlCharacter(std::string_view bytes) {
    // No trail byte of the code page lies below 0x40, so a byte test finds every control character.
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return true;
    }
    return false;
}

// The program's forms: its windows that no other widget holds.
std::vector<QWidget*> Forms() {
    std::vector<QWidget*> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->parentWidget() == nullptr && (type == Qt::Window || type == Qt::Dialog)) forms.push_back(w);
    }
    return forms;
}

// Calls `visit` on every widget a form owns, in creation order: the form's widgets at any depth,
// without going into frames (their controls are the frame's) or into other windows.
template <typename Visit>
void ForEachOwned(QWidget* parent, const Visit& visit) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow()) continue;
        visit(widget);
        if (qobject_cast<TFrame*>(widget) == nullptr) ForEachOwned(widget, visit);
    }
}

}  // namespace

std::optional<int> WrapColumnFor(const TWrapLayout& layout) {
    if (layout.ColumnWidth <= 0) return std::nullopt;
    int available = layout.Width - layout.TextAreaLeft - layout.ColumnWidth / 2;
    if (layout.ScrollBars == TScrollStyle::ssVertical || layout.ScrollBars == TScrollStyle::ssBoth)
        available -= layout.ScrollBarWidth;
    // C++ division truncates toward zero, as the rule asks.
    return available / layout.ColumnWidth - (layout.WrapMarkVisible ? 3 : 1);
}

TWrapLayout WrapLayoutOf(const TEditor& editor) {
    TWrapLayout layout;
    layout.Width = editor.Width();
    layout.TextAreaLeft = editor.TextAreaLeft();
    layout.ColumnWidth = editor.ColumnWidth();
    layout.ScrollBars = editor.ScrollBars();
    layout.ScrollBarWidth = editor.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &editor);
    layout.WrapMarkVisible = editor.WrapMarkVisible();
    return layout;
}

bool ApplyWrapColumn(TEditor& editor) {
    const std::optional<int> column = WrapColumnFor(WrapLayoutOf(editor));
    if (!column) return false;
    editor.SetWrapByte(*column);  // the editor keeps it within its limits
    return true;
}

std::optional<QUrl> AddressToOpen(HtmlTokenKind kind, std::string_view token) {
    if (kind != HtmlTokenKind::Url && kind != HtmlTokenKind::Mail) return std::nullopt;
    if (token.empty() || HasControlCharacter(token)) return std::nullopt;
    const std::u16string decoded = Cp932ToUnicode(token);
    QString target = QString::fromUtf16(decoded.data(), static_cast<qsizetype>(decoded.size()));
    if (kind == HtmlTokenKind::Mail) target.prepend(QStringLiteral("mailto:"));
    // Only addresses that a browser or a mail program takes are handed over; anything else (a local
    // file, a script, a path) could make the desktop run or open something the user did not mean.
    const QUrl url(target, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme();
    const bool web = scheme == u"http" || scheme == u"https" || scheme == u"ftp";
    if (kind == HtmlTokenKind::Url ? !(web || scheme == u"mailto") : scheme != u"mailto") return std::nullopt;
    return url;
}

TUrlOpener SetUrlOpener(TUrlOpener opener) {
    TUrlOpener previous = std::move(UrlOpener());
    UrlOpener() = std::move(opener);
    return previous;
}

void ResetPageControls() {
    for (QWidget* form : Forms()) {
        ForEachOwned(form, [](QWidget* widget) {
            if (auto* pages = qobject_cast<QTabWidget*>(widget)) pages->setCurrentIndex(0);
        });
    }
}

void TZTUtility::SetupEditors(const TZTUtility* utility) {
    for (QWidget* form : Forms()) {
        ForEachOwned(form, [utility](QWidget* widget) {
            auto* editor = qobject_cast<TEditor*>(widget);
            if (editor == nullptr) return;
            editor->HandleNeeded();
            if (!ApplyWrapColumn(*editor)) return;
            if (utility == nullptr) return;
            editor->OnDblClick = [](TEditor& sender) { EditorDblClick(sender); };
            editor->OnResize = [](TEditor& sender) { EditorResize(sender); };
            editor->OnMouseWheel = [](TEditor& sender, QWheelEvent& event) {
                EditorMouseWheel(sender, event);
            };
        });
    }
}

void TZTUtility::EditorDblClick(TEditor& sender) {
    const TEditorToken token = sender.TokenAtCaret();
    if (token.Kind == HtmlTokenKind::Url || token.Kind == HtmlTokenKind::Mail) {
        // An address that may not be opened leaves the editor as it is, like one nothing opens.
        if (const std::optional<QUrl> url = AddressToOpen(token.Kind, token.Text)) OpenUrl(*url);
        return;
    }
    sender.SelectTokenAtCaret();
}

void TZTUtility::EditorResize(TEditor& sender) {
    ApplyWrapColumn(sender);  // does nothing while the column width is 0
}

void TZTUtility::EditorMouseWheel(TEditor& sender, const QWheelEvent& event) {
    sender.SetTopRow(event.angleDelta().y() < 0 ? sender.TopRow() + 1 : sender.TopRow() - 1);
}
