/*
 * Keeps the property grid's items in a collection that owns them and finds them by name. A change
 * to an item's value reaches the collection through the item's back pointer and goes out as the
 * ItemChanged signal. Password items hold the plain password apart and show "(Password)" as their
 * value.
 */
#include "settings/PropGrid.h"

#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/Scramble.h"

namespace kotobane {

namespace {

// The text without the bytes up to 20 hex (blanks and control characters) at either end.
std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

void TPropGridItem::SetValue(const std::string& text) {
    // An equal text returns before the signal, so only real changes are announced.
    if (text == FValue) return;
    FValue = text;
    if (FCollection) FCollection->Changed(this);
}

void TPropGridItem::SetAltText(const std::string& text) {
    if (text != FAltText) FAltText = text;
}

void TPropGridItem::SetPassword(const std::string& plain) {
    if (plain == FPassword) return;
    FPassword = plain;
    // Going through SetValue means a second password change sends no signal, because the value
    // already reads "(Password)".
    SetValue("(Password)");
}

std::string TPropGridItem::GetPasswordText() const {
    return ScrambleValue(FPassword, FPasswordKey, smEncode);
}

std::string TPropGridItem::DecodePasswordText(const std::string& text) const {
    return ScrambleValue(text, FPasswordKey, smDecode);
}

TPropGridItems::~TPropGridItems() = default;

TPropGridItem* TPropGridItems::Add(std::string displayName) {
    // Each item gets the collection as its back pointer; the vector owns it through unique_ptr, so
    // the returned pointer stays valid when the vector grows.
    FItems.push_back(std::make_unique<TPropGridItem>(this));
    FItems.back()->SetDisplayName(std::move(displayName));
    return FItems.back().get();
}

TPropGridItem* TPropGridItems::Items(int index) const {
    if (index < 0 || index >= Count()) throw Exception("Items[" + std::to_string(index) + "]: Invalid Index");
    return FItems[static_cast<std::size_t>(index)].get();
}

TPropGridItem* TPropGrid::FindItem(const std::string& name) const {
    // Only the wanted name is trimmed, so a display name with blanks of its own at either end is
    // never found; among duplicate names the first item wins.
    const std::string wanted = Trim(name);
    for (int i = 0; i < FItems->Count(); ++i) {
        TPropGridItem* item = FItems->Items(i);
        if (AnsiSameText(wanted, item->DisplayName())) return item;
    }
    return nullptr;
}

TPropGridItem* TPropGrid::Names(const std::string& name) const {
    TPropGridItem* item = FindItem(name);
    if (!item) throw Exception("Names[" + name + "] Not Found");
    return item;
}

}  // namespace kotobane
