// The editor's mouse input: placing the caret and selecting, dragging the selection out or within
// the text, and dropping text in; and the wheel.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "qtplatform/Editor.h"
#include "qtplatform/EditorPrivate.h"
#include "settings/QtText.h"

namespace kotobane {

void TEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    std::size_t beyond = 0;
    const std::size_t pos = PositionAt(at, &beyond);
    event->accept();
    if (HasSelection() && !(event->modifiers() & Qt::ShiftModifier) && pos > SelectionStart() &&
        pos < SelectionEnd()) {
        // On the selection: a drag moves it; a click without a drag puts the caret there.
        FDragCandidate = true;
        FPressPoint = at;
        return;
    }
    FCaret = pos;
    if (!(event->modifiers() & Qt::ShiftModifier)) FAnchor = FCaret;
    CaretChanged(false, beyond);  // a click beyond a line's end puts the caret there
    FSelecting = true;
}

void TEditor::mouseMoveEvent(QMouseEvent* event) {
    if (FDragCandidate && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - FPressPoint).manhattanLength() < QApplication::startDragDistance())
            return;
        FDragCandidate = false;
        const std::string bytes = SelectedText();
        auto* data = new QMimeData;
        data->setText(QStringFromEditorBytes(bytes, Encoding()));
        data->setData(EditorBytesMime(Encoding()),
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        FMovedByDrop = false;
        const Qt::DropAction done = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
        // Moved into another place: the text leaves this one, unless it moved within this editor.
        if (done == Qt::MoveAction && !FMovedByDrop && drag->target() != viewport()) InsertText({});
        FMovedByDrop = false;
        event->accept();
        return;
    }
    if (!FSelecting || !(event->buttons() & Qt::LeftButton)) return;
    FDragPoint = event->position().toPoint();
    const bool outside = FDragPoint.y() < 0 || FDragPoint.y() >= viewport()->height();
    if (outside && !FDragScroll.isActive()) {
        FDragScroll.start();
    } else if (!outside) {
        FDragScroll.stop();
    }
    DragSelectionTo(FDragPoint);
    event->accept();
}

void TEditor::DragSelectionTo(QPoint point) {
    // Past the top or the bottom, the text scrolls a row at a time.
    if (point.y() < 0) verticalScrollBar()->setValue(TopRow() - 1);
    if (point.y() >= viewport()->height()) verticalScrollBar()->setValue(TopRow() + 1);
    // The caret stays on a row that is wholly shown, so that placing it scrolls no further.
    const QPoint inside(point.x(), std::clamp(point.y(), 0, VisibleRows() * LineHeight() - 1));
    std::size_t beyond = 0;
    FCaret = PositionAt(inside, &beyond);
    CaretChanged(false, beyond);
}

void TEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (FDragCandidate) {
        FDragCandidate = false;
        SetCaretPosition(PositionAt(event->position().toPoint()));
    }
    FSelecting = false;
    FDragScroll.stop();
    event->accept();
}

void TEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    SetCaretPosition(PositionAt(event->position().toPoint()));
    FSelecting = false;
    event->accept();
    if (OnDblClick) {
        OnDblClick(*this);
    } else {
        SelectTokenAtCaret();
    }
}

void TEditor::MoveSelectionTo(std::size_t pos) {
    pos = FBuffer.CharStartAtOrBefore(pos);
    const std::size_t start = SelectionStart();
    const std::size_t end = SelectionEnd();
    if (start == end || (pos >= start && pos <= end)) return;
    const std::string bytes = SelectedText();
    // Two undo steps: the text put in and the text taken out, the later place first, so that neither
    // edit moves the other's place.
    if (pos > end) {
        EditRange(pos, pos, bytes);
        FCaret = FAnchor = start;
        EditRange(start, end, {});
        SetSelection(pos - bytes.size(), pos);
    } else {
        FCaret = FAnchor = pos;
        EditRange(start, end, {});
        EditRange(pos, pos, bytes);
        SetSelection(pos, pos + bytes.size());
    }
}

bool TEditor::TakesDrop(const QMimeData* data) const {
    // Text only: dropped files go on to the window, which opens them.
    return data->hasFormat(EditorBytesMime(Encoding())) || (data->hasText() && !data->hasUrls());
}

void TEditor::dragEnterEvent(QDragEnterEvent* event) {
    if (!TakesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TEditor::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    FDropCaret = PositionAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void TEditor::dragLeaveEvent(QDragLeaveEvent* event) {
    FDropCaret = SIZE_MAX;
    viewport()->update();
    event->accept();
}

void TEditor::dropEvent(QDropEvent* event) {
    FDropCaret = SIZE_MAX;
    viewport()->update();
    const QMimeData* data = event->mimeData();
    if (!TakesDrop(data)) {
        event->ignore();
        return;
    }
    const std::size_t pos = PositionAt(event->position().toPoint());
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        MoveSelectionTo(pos);
        FMovedByDrop = true;
    } else {
        std::string bytes;
        if (data->hasFormat(EditorBytesMime(Encoding()))) {
            const QByteArray raw = data->data(EditorBytesMime(Encoding()));
            bytes.assign(raw.constData(), static_cast<std::size_t>(raw.size()));
        } else {
            std::optional<std::string> accepted = EditorBytesFromOutside(data->text(), Encoding());
            if (!accepted) {
                event->ignore();
                return;
            }
            bytes = std::move(*accepted);
        }
        FCaret = FAnchor = FBuffer.CharStartAtOrBefore(pos);
        InsertText(bytes);
        SetSelection(FCaret - EditorBuffer::NormalisedLineBreaks(bytes).size(), FCaret);
    }
    setFocus(Qt::OtherFocusReason);
    event->acceptProposedAction();
}

void TEditor::wheelEvent(QWheelEvent* event) {
    if (!OnMouseWheel) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    OnMouseWheel(*this, *event);
}

}  // namespace kotobane
