#pragma once

// The property grid's items as far as stored settings need them: a grid component (not a visible
// control) that publishes its item collection, the collection, and the item with its value, its
// alternative text, its password and its running-folder flag.

#include <QObject>
#include <memory>
#include <string>
#include <vector>

namespace kotobane {

class TPropGridItems;

class TPropGridItem {
public:
    explicit TPropGridItem(TPropGridItems* collection) : FCollection(collection) {}

    // The name the collection shows for the item.
    const std::string& DisplayName() const noexcept { return FDisplayName; }
    void SetDisplayName(std::string name) { FDisplayName = std::move(name); }

    const std::string& GetValue() const noexcept { return FValue; }
    // Takes a text that differs from the value byte for byte and tells the collection so.
    void SetValue(const std::string& text);
    const std::string& AltText() const noexcept { return FAltText; }
    // Takes a text that differs from the alternative text; no notification.
    void SetAltText(const std::string& text);
    const std::string& Password() const noexcept { return FPassword; }
    // Takes a password that differs from the one held; the value then shows "(Password)".
    void SetPassword(const std::string& plain);
    // The password scrambled with the item's own key alphabet.
    std::string GetPasswordText() const;
    // The plain password of a scrambled text, unscrambled with the item's own key alphabet.
    std::string DecodePasswordText(const std::string& text) const;

    bool UseAltText() const noexcept { return FUseAltText; }
    void SetUseAltText(bool on) noexcept { FUseAltText = on; }
    bool IsPassword() const noexcept { return FIsPassword; }
    void SetIsPassword(bool on) noexcept { FIsPassword = on; }
    bool UseRunningFolder() const noexcept { return FUseRunningFolder; }
    void SetUseRunningFolder(bool on) noexcept { FUseRunningFolder = on; }
    const std::string& PasswordKey() const noexcept { return FPasswordKey; }
    void SetPasswordKey(std::string key) { FPasswordKey = std::move(key); }

private:
    TPropGridItems* FCollection;
    std::string FDisplayName;
    std::string FValue;
    std::string FAltText;
    bool FUseAltText = false;
    bool FIsPassword = false;
    bool FUseRunningFolder = false;
    std::string FPassword;
    std::string FPasswordKey;
};

// The grid's items, numbered from 0; the collection owns them.
class TPropGridItems : public QObject {
    Q_OBJECT
public:
    explicit TPropGridItems(QObject* parent = nullptr) : QObject(parent) {}
    ~TPropGridItems() override;

    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // A new last item with that display name.
    TPropGridItem* Add(std::string displayName);
    // The item at the index; raises Exception "Items[" index "]: Invalid Index" out of range.
    TPropGridItem* Items(int index) const;

    // Called by an item whose value has changed.
    void Changed(TPropGridItem* item) { emit ItemChanged(item); }

signals:
    // One item's value has changed.
    void ItemChanged(TPropGridItem* item);

private:
    std::vector<std::unique_ptr<TPropGridItem>> FItems;
};

// The grid component: publishes its one item collection as the property Items.
class TPropGrid : public QObject {
    Q_OBJECT
    Q_PROPERTY(TPropGridItems* Items READ Items)
public:
    explicit TPropGrid(QObject* parent = nullptr) : QObject(parent), FItems(new TPropGridItems(this)) {}

    TPropGridItems* Items() const noexcept { return FItems; }

    // The first item whose display name equals the name with its leading and trailing blanks and
    // control characters removed, without regard to letter case; null when there is none.
    TPropGridItem* FindItem(const std::string& name) const;
    // FindItem, raising Exception "Names[" name "] Not Found" when there is none.
    TPropGridItem* Names(const std::string& name) const;

private:
    TPropGridItems* FItems;  // a child of the grid
};

}  // namespace kotobane
