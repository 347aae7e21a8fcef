#pragma once

#include <QString>
#include <QStringList>

// A kind of file the program reads or writes: display name, extensions (each
// with its leading ".", several joined by ";") and the type and creator codes
// kept with files the program creates.
class FileType final
{
public:
    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;

    // The extensions one by one, such as ".ofx" and ".qfx".
    QStringList extensionList() const;
    // The filter text of open and save dialogs: "OFX/QFX (*.ofx *.qfx)".
    QString filter() const;
    // Whether the file name ends in one of the extensions (any letter case).
    bool matches(const QString &fileName) const;
    // Stamps the type and creator codes on the file as extended attributes;
    // silently does nothing where the file system keeps none. True when both
    // were written.
    bool writeTypeAndCreator(const QString &path) const;
    // The codes a file carries, empty where it carries none.
    static QString readType(const QString &path);
    static QString readCreator(const QString &path);
};

// The five kinds of file of the program, each one shared object for the run.
namespace MainFileTypes {

// The one extension of the data and of the backup kind, which callers also use
// as plain text (to add, strip or test a file name's extension) before or
// without the kinds themselves.
inline constexpr char kDataExtension[] = ".cqd";
inline constexpr char kBackupExtension[] = ".cqb";

// The file name with its first ".cqd" (any letter case) taken out, the stem
// the window title, backup and archive names are made from.
QString WithoutDataExtension(const QString &fileName);

// Creates the five kinds; called once at start-up, before any window opens.
// Until then the members answer nullptr.
void _Initialize();

const FileType *VantrelCoinquillData();
const FileType *QIF();
const FileType *VantrelCoinquillBackup();
const FileType *OFX();
const FileType *CSV();

} // namespace MainFileTypes
