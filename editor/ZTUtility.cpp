#include "editor/ZTUtility.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "qtplatform/Frame.h"
#include "settings/QtText.h"
#include "textutil/CodePage.h"

namespace kotobane {

namespace {

TUrlOpener& UrlOpener() {
    static TUrlOpener opener;
    return opener;
}

void OpenUrl(const QString& address) {
    if (const TUrlOpener& opener = UrlOpener()) {
        opener(address);
        return;
    }
    // The result says nothing useful to the user here: nothing is reported when nothing opens.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // QUrl would write the scheme and the host in lower case; the desktop's opener gets the address as
    // it stands in the text, as one argument, with no shell in between.
    QProcess::startDetached(QStringLiteral("xdg-open"), {address});
#else
    QDesktopServices::openUrl(QUrl::fromEncoded(address.toLatin1()));
#endif
}

// ASCII only: the C library's character classes follow the user's locale.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i]) != prefix[i]) return false;
    return true;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f');
}

int HexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Whether a percent escape ("%" and two hexadecimal digits) begins at the offset.
bool EscapeAt(std::string_view text, std::size_t i) {
    return text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2]);
}

// Characters that stand in an address as they are: the unreserved and the reserved ones.
bool IsAddressChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("-._~:/?#[]@!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

// The address with every byte that may not stand in it percent-encoded; a "%" that begins an escape
// stays.
std::string PercentEncoded(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (IsAddressChar(c) || EscapeAt(utf8, i)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The name of a query field with its escapes decoded, in lower case.
std::string FieldName(std::string_view field) {
    field = field.substr(0, field.find('='));
    std::string name;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (EscapeAt(field, i)) {
            name += static_cast<char>(HexValue(field[i + 1]) * 16 + HexValue(field[i + 2]));
            i += 2;
        } else {
            name += field[i];
        }
    }
    for (char& c : name) c = AsciiLower(c);
    return name;
}

// A mailto address with only the query fields that write a mail. Fields are cut at "&" and at ";"
// (which some mail programs take as a separator too), and "#" ends nothing: a mail program may read
// it as part of a field.
std::string HarmlessMailto(const std::string& address) {
    const std::size_t query = address.find('?');
    if (query == std::string::npos) return address;
    static constexpr std::string_view kKept[] = {"to", "cc", "bcc", "subject", "body", "in-reply-to"};
    std::string out = address.substr(0, query);
    bool first = true;
    for (std::size_t start = query + 1; start <= address.size();) {
        std::size_t end = address.find_first_of("&;", start);
        if (end == std::string::npos) end = address.size();
        const std::string_view field = std::string_view(address).substr(start, end - start);
        const std::string name = FieldName(field);
        if (std::find(std::begin(kKept), std::end(kKept), name) != std::end(kKept)) {
            out += first ? '?' : address[start - 1];
            out += field;
            first = false;
        }
        start = end + 1;
    }
    return out;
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

std::optional<QString> AddressToOpen(HtmlTokenKind kind, std::string_view token) {
    if (kind != HtmlTokenKind::Url && kind != HtmlTokenKind::Mail) return std::nullopt;
    if (token.empty() || HasControlCharacter(token)) return std::nullopt;
    // Only addresses that a browser or a mail program takes are handed over; anything else (a local
    // file, a script, a path) could make the desktop run or open something the user did not mean.
    std::string text = kind == HtmlTokenKind::Mail ? "mailto:" + std::string(token) : std::string(token);
    bool mail = false;
    std::size_t scheme = 0;
    for (const std::string_view known : {"http://", "https://", "ftp://", "mailto:"}) {
        if (!StartsWithIgnoringCase(text, known)) continue;
        mail = known == "mailto:";
        scheme = known.size();
    }
    if (scheme == 0 || text.size() == scheme || (kind == HtmlTokenKind::Mail && !mail)) return std::nullopt;
    const QByteArray utf8 = QStringFromCp932(text).toUtf8();
    std::string address =
        PercentEncoded(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (mail) address = HarmlessMailto(address);
    return QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size()));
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
        if (const std::optional<QString> address = AddressToOpen(token.Kind, token.Text)) OpenUrl(*address);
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

}  // namespace kotobane
