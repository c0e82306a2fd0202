#pragma once

// What the window shows of a rewrite's outcome besides its counts, made ready away from the window's
// thread: the result as the after-editor takes it (line breaks made CR LF, lines indexed), the changed
// places as it marks them, and the entries of the left-over tag list. Built by the rewrite's worker
// once the rewrite is done, so that the window only hands it to its controls.

#include <QString>
#include <cstddef>
#include <vector>

#include "qtplatform/core/EditorBuffer.h"
#include "qtplatform/core/EditorMarks.h"
#include "rewrite/RewriteOutcome.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

// An entry of the left-over tag list: its text, and where the tag stands in the result: its line
// (from 1), its column in bytes and the bytes a click selects (a tag without its "}" is one shorter
// than its name).
struct LeftoverTagEntry {
    QString text;
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t length = 0;
};

struct OutcomeView {
    EditorPreparedText text;  // the result, taken out of the outcome
    std::vector<EditorMark> marks;
    std::vector<LeftoverTagEntry> tags;
};

// The places of a result that its pairs changed, as the after-editor marks them (its line breaks made
// CR LF).
std::vector<EditorMark> ChangeMarksOf(std::string_view result, const std::vector<ChangedRange>& ranges);

// The entries of the left-over tag list of a result.
std::vector<LeftoverTagEntry> LeftoverTagEntries(std::string_view result,
                                                 const std::vector<LeftoverTag>& tags, TextEncoding encoding);

// Makes the view of an outcome, moving its result into it (`outcome.result` is left empty). Uses a
// second thread for part of the work when it can have one.
OutcomeView MakeOutcomeView(RewriteOutcome& outcome, TextEncoding encoding);

}  // namespace kotobane
