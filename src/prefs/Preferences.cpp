#include "prefs/Preferences.h"

#include "core/App.h"
#include "prefs/PreferencesFile.h"
#include "store/AppDatabase.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <array>
#include <variant>
#include <vector>

namespace Preferences {

namespace {

const QString kFileName = QStringLiteral("Vantrel Coinquill Prefs");
const QString kDemoFileName = QStringLiteral("Demo Database.cqd");

// ---- the file as an ordered list of lines ----

struct PrefLines
{
    bool exists = false;
    QStringList lines;
};

// The lines of the file's bytes, whatever their line ends.
QStringList linesOf(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(bytes).split(lineEnd);
    // The line end after the last entry ends the file; it starts no empty line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// Reads the whole file; nothing when it exists but cannot be read.
std::optional<PrefLines> readLines(const QString &path)
{
    PrefLines result;
    QFile file(path);
    if (!file.exists())
        return result;
    result.exists = true;
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    result.lines = linesOf(bytes);
    return result;
}

// The key part of a line, or nothing for a line without "=".
std::optional<QString> keyPart(const QString &line)
{
    const qsizetype at = line.indexOf(QLatin1Char('='));
    if (at < 0)
        return std::nullopt;
    return line.left(at);
}

// The line each key first appears on, as "Key=value" or as the key alone.
// Only that line counts for the key: a bare one leaves it without a value
// however many "Key=" lines follow, so reads stop there and a write replaces
// it (a write further down would never be read back).
QHash<QString, qsizetype> firstLineOfEachKey(const QStringList &lines)
{
    QHash<QString, qsizetype> first;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString key = keyPart(lines[i]).value_or(lines[i]);
        if (!first.contains(key))
            first.insert(key, i);
    }
    return first;
}

// The value the key's first line gives it; nothing when the key is absent
// or its first line is bare.
std::optional<QString> valueOfKey(const QStringList &lines, const QHash<QString, qsizetype> &firstLines,
                                  const QString &key)
{
    const auto found = firstLines.constFind(key);
    if (found == firstLines.constEnd())
        return std::nullopt;
    const QString &line = lines[*found];
    if (line.size() == key.size())
        return std::nullopt; // the key alone
    return line.mid(key.size() + 1);
}

QByteArray bytesOf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = bytesOf(lines);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

std::optional<QString> valueText(const QVariant &value)
{
    QString text;
    switch (value.typeId()) {
    case QMetaType::Bool:
        text = BoolText(value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        text = QString::number(value.toLongLong());
        break;
    case QMetaType::QString:
        text = value.toString();
        break;
    case QMetaType::QDate:
        text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case QMetaType::QColor: {
        const QColor colour = value.value<QColor>();
        if (!colour.isValid())
            return std::nullopt;
        text = ColourText(Rgb(colour.red(), colour.green(), colour.blue()));
        break;
    }
    default:
        return std::nullopt;
    }
    // A line end inside a value would split it into two lines of the file.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return std::nullopt;
    return text;
}

// The lines with every pair set: the first line of a key, bare or not,
// becomes "Key=value", a key without one gets a new line at the end; every
// other line stays.
QStringList mergedLines(QStringList lines, const std::vector<std::pair<QString, QString>> &pairs)
{
    QHash<QString, qsizetype> firstLineOfKey = firstLineOfEachKey(lines);
    for (const auto &[key, text] : pairs) {
        const QString line = key + QLatin1Char('=') + text;
        const auto found = firstLineOfKey.constFind(key);
        if (found != firstLineOfKey.constEnd()) {
            lines[*found] = line;
        } else {
            firstLineOfKey.insert(key, lines.size());
            lines.append(line);
        }
    }
    return lines;
}

// Sets every pair in the file in one replacement; true when the file was written.
bool putAll(const std::vector<std::pair<QString, QString>> &pairs)
{
    const QString path = PreferencesFilePath();
    if (path.isEmpty())
        return false;
    const auto current = readLines(path);
    if (!current)
        return false; // unreadable: leave it exactly as it is
    const QStringList lines = mergedLines(current->lines, pairs);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeLines(path, lines);
}

// ---- the table of keys, in the order the save writes them ----

struct ColourSetting
{
    int *value;
};
struct IntSetting
{
    int *value;
};
struct BoolSetting
{
    bool *value;
};
struct TextSetting
{
    QString *value;
};
struct DateSetting
{
    QDate *value;
};
using Setting = std::variant<ColourSetting, IntSetting, BoolSetting, TextSetting, DateSetting>;

struct Key
{
    const char *name;
    Setting setting;
};

const std::vector<Key> &keys()
{
#define CQ_KEY(Kind, Variable, Key, ...) {Key, Kind##Setting{&Variable}},
    static const std::vector<Key> table = {CQ_PREFERENCES(CQ_KEY, CQ_KEY, CQ_KEY)};
#undef CQ_KEY
    return table;
}

// The default of each SETTING row, under its property's name.
namespace defaults {
#define CQ_DEFAULT(Kind, Property, Key, Value) const SettingKind::Kind Property = Value;
#define CQ_NO_DEFAULT(...)
CQ_PREFERENCES(CQ_DEFAULT, CQ_NO_DEFAULT, CQ_NO_DEFAULT)
#undef CQ_NO_DEFAULT
#undef CQ_DEFAULT
} // namespace defaults

// The open data file's path as the save remembers it: empty for none and for
// the demo file, which is never reopened at start.
QString lastFileToStore()
{
    if (!App::MainDatabase)
        return {};
    const QString path = App::MainDatabase->databaseFile();
    if (path.isEmpty() || QFileInfo(path).fileName() == kDemoFileName)
        return {};
    return QFileInfo(path).absoluteFilePath();
}

int centred(int available, int size)
{
    return (available - size) / 2;
}

int listColumn(int position)
{
    return position > mAmountColumnIndex ? position + 1 : position;
}

} // namespace

// ---- register column order ----

#define CQ_COLUMN_INDEX_ACCESSORS(Field)                                                                               \
    int Field##ColumnIndex() { return listColumn(m##Field##ColumnIndex); }                                             \
    void Set##Field##ColumnIndex(int position) { m##Field##ColumnIndex = position; }
CQ_REGISTER_FIELDS(CQ_COLUMN_INDEX_ACCESSORS)
#undef CQ_COLUMN_INDEX_ACCESSORS

void SetDefaultColumnOrder()
{
#define CQ_DEFAULT_POSITION(Field) Set##Field##ColumnIndex(defaults::m##Field##ColumnIndex);
    CQ_REGISTER_FIELDS(CQ_DEFAULT_POSITION)
#undef CQ_DEFAULT_POSITION
}

bool ColumnOrderIsPermutation()
{
#define CQ_POSITION(Field) m##Field##ColumnIndex,
    const int positions[] = {CQ_REGISTER_FIELDS(CQ_POSITION)};
#undef CQ_POSITION
    std::array<bool, 10> seen{};
    for (int position : positions) {
        if (position < 1 || position > 9 || seen[static_cast<size_t>(position)])
            return false;
        seen[static_cast<size_t>(position)] = true;
    }
    return true;
}

// ---- defaults, load and save ----

void AssignDefaults(int availableWidth, int availableHeight)
{
#define CQ_ASSIGN_DEFAULT(Kind, Property, Key, Value) Property = defaults::Property;
#define CQ_KEEP(...)
    CQ_PREFERENCES(CQ_ASSIGN_DEFAULT, CQ_KEEP, CQ_KEEP)
#undef CQ_KEEP
#undef CQ_ASSIGN_DEFAULT
    NoticeColor = DefaultNoticeColor;

    NotesWindowLeft = centred(availableWidth, defaults::NotesWindowWidth);
    NotesWindowTop = centred(availableHeight, defaults::NotesWindowHeight);
    ReportWindowLeft = centred(availableWidth, defaults::ReportWindowWidth);
    ReportWindowTop = centred(availableHeight, defaults::ReportWindowHeight);
    ReconcileWindowLeft = centred(availableWidth, defaults::ReconcileWindowWidth);
    ReconcileWindowTop = centred(availableHeight, defaults::ReconcileWindowHeight);
}

namespace {

void applyLines(const QStringList &lines)
{
    // One read of the file serves every key.
    const QHash<QString, qsizetype> firstLines = firstLineOfEachKey(lines);
    for (const Key &key : keys()) {
        const auto found = valueOfKey(lines, firstLines, QLatin1String(key.name));
        if (!found)
            continue;
        const QString &text = *found;
        std::visit(
            [&text](auto &&setting) {
                using T = std::decay_t<decltype(setting)>;
                if constexpr (std::is_same_v<T, ColourSetting>) {
                    if (const auto v = ParseColour(text))
                        *setting.value = *v;
                } else if constexpr (std::is_same_v<T, IntSetting>) {
                    if (const auto v = ParseInt(text))
                        *setting.value = *v;
                } else if constexpr (std::is_same_v<T, BoolSetting>) {
                    if (const auto v = ParseBool(text))
                        *setting.value = *v;
                } else if constexpr (std::is_same_v<T, TextSetting>) {
                    *setting.value = text;
                } else {
                    if (const auto v = ParseSqlDate(text))
                        *setting.value = *v;
                }
            },
            key.setting);
    }
    // Two fields on one position, or one off the list, would hide or swap
    // register columns; the user gets the standard order back instead.
    if (!ColumnOrderIsPermutation())
        SetDefaultColumnOrder();
}

// Every key with its text as the save writes it, in the save's order.
std::vector<std::pair<QString, QString>> savedPairs()
{
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(keys().size());
    for (const Key &key : keys()) {
        const QString name = QLatin1String(key.name);
        std::optional<QString> text;
        std::visit(
            [&text, &name](auto &&setting) {
                using T = std::decay_t<decltype(setting)>;
                if constexpr (std::is_same_v<T, ColourSetting>) {
                    text = ColourText(*setting.value);
                } else if constexpr (std::is_same_v<T, IntSetting>) {
                    text = QString::number(*setting.value);
                } else if constexpr (std::is_same_v<T, BoolSetting>) {
                    text = BoolText(*setting.value);
                } else if constexpr (std::is_same_v<T, TextSetting>) {
                    text = name == QLatin1String("LastFile") ? lastFileToStore() : *setting.value;
                } else if (setting.value->isValid()) {
                    text = setting.value->toString(QStringLiteral("yyyy-MM-dd"));
                }
            },
            key.setting);
        if (!text)
            continue; // a date never set keeps whatever line the file holds
        if (text->contains(QLatin1Char('\n')) || text->contains(QLatin1Char('\r')))
            continue;
        pairs.emplace_back(name, *text);
    }
    return pairs;
}

} // namespace

void LoadOptions()
{
    const QString path = PreferencesFilePath();
    const auto file = path.isEmpty() ? std::nullopt : readLines(path);
    if (!file)
        return;
    applyLines(file->lines);
}

void LoadOptionsFromBytes(const QByteArray &bytes)
{
    applyLines(linesOf(bytes));
}

bool SaveOptions()
{
    return putAll(savedPairs());
}

QByteArray SavedOptionsBytes(const QByteArray &current)
{
    return bytesOf(mergedLines(linesOf(current), savedPairs()));
}

// ---- the file ----

QString PreferencesFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(kFileName);
}

std::optional<QString> GetPreff(const QString &key)
{
    const QString path = PreferencesFilePath();
    if (path.isEmpty())
        return std::nullopt;
    const auto file = readLines(path);
    if (!file)
        return std::nullopt;
    return valueOfKey(file->lines, firstLineOfEachKey(file->lines), key);
}

bool PutPreff(const QString &key, const QVariant &value)
{
    const auto text = valueText(value);
    if (!text || key.isEmpty() || key.contains(QLatin1Char('=')))
        return false;
    return putAll({{key, *text}});
}

std::optional<QString> LoadPref(const QString &key)
{
    return GetPreff(key);
}

void SavePref(const QString &key, const QVariant &value)
{
    PutPreff(key, value);
}

// ---- text forms ----

QString ColourText(int colour)
{
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<int> ParseColour(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt(nullptr, 16);
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<bool> ParseBool(const QString &text)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::optional<int> ParseInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QDate> ParseSqlDate(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace Preferences
