/*
 * Reads and writes an object's published properties as setting texts. FindProperty finds a
 * property by name through the Qt meta-object, KindOf sorts its type into a Kind, and GetPropText
 * and SetPropText choose the text form by that kind. Numbers go through NumberText, QString
 * through the CP932 bridge, and a property grid's items through tagged blocks. Grid items that use
 * the running folder pass through ReplaceFolderIgnoringCase with the running folder and
 * RunningFolderMarker in one order on read and in the other order on write.
 */
#include "settings/PropText.h"

#include <QByteArray>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstring>
#include <optional>

#include "settings/NumberText.h"
#include "settings/PropGrid.h"
#include "settings/QtText.h"
#include "settings/RunningFolder.h"
#include "settings/Strings.h"
#include "textutil/CodePage.h"
#include "textutil/TaggedText.h"

namespace kotobane {

namespace {

enum class Kind { Integer, Enumeration, Boolean, Float, String, Bytes, StringList, GridItems, Other };

// The published property of that name: the object's own class first, then its ancestors, each in the
// order of declaration, so that a class's own Width wins over QWidget's width.
std::optional<QMetaProperty> FindProperty(const QObject* component, const std::string& name) {
    if (!component) return std::nullopt;
    for (const QMetaObject* meta = component->metaObject(); meta; meta = meta->superClass()) {
        // propertyOffset to propertyCount covers only the properties this class declares itself;
        // the outer loop climbs from the object's class up to QObject, whose objectName comes
        // last.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // The first property in this order whose name matches in any letter case is taken.
            if (AnsiSameText(property.name(), name)) return property;
        }
    }
    return std::nullopt;
}

Kind KindOf(const QMetaProperty& property) {
    // Flag enums become Other before any type test, so they are neither read nor written.
    if (property.isEnumType()) return property.isFlagType() ? Kind::Other : Kind::Enumeration;
    switch (property.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return Kind::Integer;
        case QMetaType::Bool:
            return Kind::Boolean;
        case QMetaType::Double:
        case QMetaType::Float:
            return Kind::Float;
        case QMetaType::QString:
            return Kind::String;
        case QMetaType::QByteArray:
            return Kind::Bytes;
        default:
            break;
    }
    // Class-valued properties count by their declared type.
    if (property.metaType() == QMetaType::fromType<TStrings*>()) return Kind::StringList;
    if (property.metaType() == QMetaType::fromType<TPropGridItems*>()) return Kind::GridItems;
    return Kind::Other;
}

char DecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    // The system locale's decimal point when it is one ASCII character, '.' otherwise; under a ","
    // locale 1.5 is written "1,5" and read back only from that form.
    return point.size() == 1 && point[0].unicode() < 0x80 ? static_cast<char>(point[0].unicode()) : '.';
}

// The integer written into a property of the given integer type: its low bits, as the type holds them.
QVariant IntegerVariant(int typeId, std::int32_t value) {
    // The cast keeps only the low bits: 300 written to an unsigned char property becomes 44, and
    // 70000 written to a short becomes 4464.
    switch (typeId) {
        case QMetaType::UInt:
            return QVariant::fromValue(static_cast<unsigned int>(value));
        case QMetaType::Short:
            return QVariant::fromValue(static_cast<short>(value));
        case QMetaType::UShort:
            return QVariant::fromValue(static_cast<unsigned short>(value));
        case QMetaType::SChar:
            return QVariant::fromValue(static_cast<signed char>(value));
        case QMetaType::UChar:
            return QVariant::fromValue(static_cast<unsigned char>(value));
        default:
            return QVariant::fromValue(value);
    }
}

std::int32_t IntegerOf(const QVariant& value) {
    // An unsigned value reads as the signed 32-bit number of the same bits, so that it writes back.
    if (value.metaType().id() == QMetaType::UInt) return static_cast<std::int32_t>(value.toUInt());
    return value.toInt();
}

// Items of a TPropGridItems property: the grid's own collection.
const TPropGrid* GridOf(const QObject* component) {
    // qobject_cast gives null unless the object is itself a TPropGrid, so a TPropGridItems
    // property on any other class reads empty and takes no writes.
    return qobject_cast<const TPropGrid*>(component);
}

std::string GetGridItemText(const TPropGrid& grid, const std::string& itemName, const std::string& folder) {
    const TPropGridItem* item = nullptr;
    try {
        // Names throws for a missing item, so an unknown item reads as empty text instead of
        // raising an error.
        item = grid.Names(itemName);
    } catch (const Exception&) {
        return {};
    }
    std::string text;
    // A password item gives its scrambled password even when it also uses the alternative text;
    // the plain value is read only when neither flag is set.
    if (item->IsPassword())
        text = item->GetPasswordText();
    else if (item->UseAltText())
        text = item->AltText();
    else
        text = item->GetValue();
    if (item->UseRunningFolder()) text = ReplaceFolderIgnoringCase(text, folder, RunningFolderMarker);
    return text;
}

void SetGridItemText(const TPropGrid& grid, const std::string& itemName, const std::string& text,
                     const std::string& folder) {
    TPropGridItem* item = nullptr;
    try {
        item = grid.Names(itemName);
    } catch (const Exception&) {
        // An unknown item name is skipped without an error.
        return;
    }
    // The stored text is unscrambled before SetPassword, which then sets the value to
    // "(Password)".
    if (item->IsPassword())
        item->SetPassword(item->DecodePasswordText(text));
    else if (item->UseAltText())
        item->SetAltText(text);
    else
        item->SetValue(text);
    // The marker goes back into the value, whichever field was written.
    if (item->UseRunningFolder())
        item->SetValue(ReplaceFolderIgnoringCase(item->GetValue(), RunningFolderMarker, folder));
}

}  // namespace

std::string GetPropText(const QObject* component, const std::string& propName, const std::string& itemName) {
    const std::optional<QMetaProperty> property = FindProperty(component, propName);
    // A missing or unreadable property gives empty text.
    if (!property || !property->isReadable()) return {};
    const Kind kind = KindOf(*property);
    // Kinds with no text form return before the property is read.
    if (kind == Kind::Other) return {};
    const QVariant value = property->read(component);
    switch (kind) {
        case Kind::Integer:
            return std::to_string(IntegerOf(value));
        case Kind::Boolean:
            return value.toBool() ? "True" : "False";
        case Kind::Enumeration: {
            // A value outside the declared keys has no key and gives empty text.
            const char* key = property->enumerator().valueToKey(value.toInt());
            return key ? key : "";
        }
        case Kind::Float:
            return FormatFloat(value.toDouble(), DecimalSeparator());
        case Kind::String:
            return Cp932FromQString(value.toString());
        case Kind::Bytes:
            return value.toByteArray().toStdString();
        case Kind::StringList: {
            const TStrings* list = value.value<TStrings*>();
            // The list is reached through the pointer the property holds; a null pointer gives
            // empty text.
            return list ? list->Text() : std::string();
        }
        case Kind::GridItems: {
            const TPropGrid* grid = GridOf(component);
            if (!grid) return {};
            const std::string folder = RunningFolder();
            // With an empty itemName, every item gives one tagged block, in collection order.
            // Items are looked up by display name, so two items of the same name both give the
            // first item's text.
            if (!itemName.empty()) return GetGridItemText(*grid, itemName, folder);
            std::string text;
            for (int i = 0; i < grid->Items()->Count(); ++i) {
                const std::string name = grid->Items()->Items(i)->DisplayName();
                text += MakeTaggedBlock(name, GetGridItemText(*grid, name, folder));
            }
            return text;
        }
        case Kind::Other:
            break;
    }
    return {};
}

void SetPropText(QObject* component, const std::string& propName, const std::string& itemName,
                 const std::string& text) {
    const std::optional<QMetaProperty> property = FindProperty(component, propName);
    if (!property) return;
    const Kind kind = KindOf(*property);
    switch (kind) {
        case Kind::Integer:
            // Text that is no integer writes 0, and IntegerVariant then cuts the number to the
            // property's type, so "300" stores 44 in an unsigned char.
            property->write(component, IntegerVariant(property->metaType().id(), StrToIntDef(text, 0)));
            return;
        case Kind::Boolean:
            if (AnsiSameText(text, "True"))
                property->write(component, QVariant(true));
            else if (AnsiSameText(text, "False"))
                property->write(component, QVariant(false));
            else
                throw EPropertyConvertError("Invalid property value");
            return;
        case Kind::Enumeration: {
            const QMetaEnum enumerator = property->enumerator();
            for (int i = 0; i < enumerator.keyCount(); ++i) {
                // Keys are compared in any letter case and the first match is used; its int value
                // is converted to the property's own enum type, and a failed conversion writes
                // nothing and raises nothing.
                if (AnsiSameText(enumerator.key(i), text)) {
                    QVariant value(enumerator.value(i));
                    if (!value.convert(property->metaType())) return;
                    property->write(component, value);
                    return;
                }
            }
            throw EPropertyConvertError("Invalid property value");
        }
        case Kind::Float:
            // Text that ReadFloat rejects, out-of-range numbers included, writes 0.0.
            property->write(component, QVariant(ReadFloat(text, DecimalSeparator()).value_or(0.0)));
            return;
        case Kind::String:
            property->write(component, QVariant(QStringFromCp932(text)));
            return;
        case Kind::Bytes:
            property->write(component, QVariant(QByteArray::fromStdString(text)));
            return;
        case Kind::StringList: {
            // The property's pointer is not replaced; the list it points to takes the text in
            // place, so this kind needs a readable property rather than a writable one.
            if (!property->isReadable()) return;
            TStrings* list = property->read(component).value<TStrings*>();
            if (list) list->SetText(text);
            return;
        }
        case Kind::GridItems: {
            const TPropGrid* grid = GridOf(component);
            if (!grid) return;
            const std::string folder = RunningFolder();
            if (!itemName.empty()) {
                SetGridItemText(*grid, itemName, text, folder);
                return;
            }
            // Each item's block is read by its display name from a local copy of the text; an item
            // that shares a name with an earlier one writes to that earlier item again, because
            // Names finds the first match.
            std::string blocks = text;
            for (int i = 0; i < grid->Items()->Count(); ++i) {
                const std::string name = grid->Items()->Items(i)->DisplayName();
                SetGridItemText(*grid, name, ReadTaggedBlock(blocks, name, false), folder);
            }
            return;
        }
        case Kind::Other:
            // Other kinds, flag enums among them, write nothing.
            return;
    }
}

}  // namespace kotobane
