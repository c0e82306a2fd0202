#pragma once

// TStrings: the string list that controls publish as a property (lines of CP932 bytes), with the text
// form that the property access reads and writes.

#include <string>
#include <string_view>
#include <vector>

namespace kotobane {

class TStrings {
public:
    TStrings() = default;
    virtual ~TStrings() = default;

    int Count() const noexcept { return static_cast<int>(FLines.size()); }
    const std::vector<std::string>& Lines() const noexcept { return FLines; }
    void Add(std::string line) { FLines.push_back(std::move(line)); }
    void Clear() noexcept { FLines.clear(); }

    // Every line followed by CR LF, the last one included; empty for an empty list.
    std::string Text() const;
    // Replaces the lines by those of the text: CR LF, a lone CR and a lone LF each end a line, and a
    // final line break adds no empty line.
    void SetText(std::string_view text);

private:
    std::vector<std::string> FLines;
};

}  // namespace kotobane
