#include "app/OutcomeView.h"

#include <future>
#include <system_error>
#include <utility>

#include "settings/QtText.h"
#include "textutil/CodePage.h"

namespace kotobane {

std::vector<EditorMark> ChangeMarksOf(std::string_view result, const std::vector<ChangedRange>& ranges) {
    std::vector<EditorMark> marks;
    marks.reserve(ranges.size());
    for (const ChangedRange& range : ranges) marks.push_back({range.start, range.end});
    // The editor keeps CR LF line breaks: a replacement with a lone CR or LF moves the places after it.
    return MarksAfterLineBreaks(result, std::move(marks));
}

std::vector<LeftoverTagEntry> LeftoverTagEntries(std::string_view result,
                                                 const std::vector<LeftoverTag>& tags,
                                                 TextEncoding encoding) {
    std::vector<LeftoverTagEntry> entries;
    entries.reserve(tags.size());
    const QString lineText = QStringFromUnicode(u"%1 行目: ");
    for (const LeftoverTag& tag : tags) {
        LeftoverTagEntry& entry = entries.emplace_back();
        entry.text = lineText.arg(tag.line) + QStringFromUnicode(ToUnicode(tag.tag, encoding));
        entry.line = tag.line;
        // The column of the tag in its line, in bytes, and its length in the text.
        const std::size_t lineStart = result.find_last_of("\r\n", tag.offset == 0 ? 0 : tag.offset - 1);
        entry.column =
            lineStart == std::string_view::npos || tag.offset == 0 ? tag.offset : tag.offset - lineStart - 1;
        const bool closed = result.compare(tag.offset, tag.tag.size(), tag.tag) == 0;
        entry.length = closed ? tag.tag.size() : tag.tag.size() - 1;
    }
    return entries;
}

OutcomeView MakeOutcomeView(RewriteOutcome& outcome, TextEncoding encoding) {
    OutcomeView view;
    // The tag list's entries beside the rest; the result stays where it is until both are done with it.
    const auto entries = [&] { return LeftoverTagEntries(outcome.result, outcome.leftoverTags, encoding); };
    std::future<std::vector<LeftoverTagEntry>> tags;
    try {
        tags = std::async(std::launch::async, entries);
    } catch (const std::system_error&) {  // no thread to be had
        view.tags = entries();
    }
    // A result whose breaks are all CR LF already (the usual case) is indexed where it stands and keeps
    // its changed places where they are.
    const bool crLf = EditorBuffer::HasOnlyCrLf(outcome.result);
    EditorTextIndex index;
    if (crLf) {
        index = EditorBuffer::IndexOf(outcome.result);
        view.marks.reserve(outcome.changes.size());
        for (const ChangedRange& range : outcome.changes) view.marks.push_back({range.start, range.end});
    } else {
        view.marks = ChangeMarksOf(outcome.result, outcome.changes);
    }
    if (tags.valid()) view.tags = tags.get();
    if (crLf) {
        view.text.Bytes = std::move(outcome.result);
        view.text.Index = std::move(index);
    } else {
        view.text = EditorBuffer::PrepareText(std::move(outcome.result));
    }
    outcome.result.clear();
    return view;
}

}  // namespace kotobane
