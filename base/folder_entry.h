#pragma once
// One entry of a folder as the file dialogs list it, with what they sort it by worked out
// beforehand (collation keys of its shown name and of its type), so that placing it among
// tens of thousands of others is a matter of comparing bytes.
#include <QCollator>
#include <QHash>
#include <QList>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QString>
#include <optional>

struct FolderEntry {
    QString name;  // the file layer's form
    QString shown; // as a person reads it
    QString type;  // "文件夹", or the type's description in the program's language
    QCollatorSortKey shownKey;
    QCollatorSortKey typeKey;
    bool isFolder = false;
    qint64 size = 0;
    qint64 modifiedMs = 0;
};

// Which entries a listing keeps.
struct FolderFilter {
    bool foldersOnly = false;
    bool showHidden = false;
    // Files whose shown name matches one of these are kept; none keeps every file.
    QList<QRegularExpression> patterns;
};

// Makes entries: examines each one through the file layer and works out its shown name, type
// and keys. One per thread: the collator and the type cache are its own.
class FolderEntryMaker {
public:
    FolderEntryMaker();

    // The entry `name` of `folder` when it is there and `filter` keeps it; "." and ".." never.
    std::optional<FolderEntry> make(const QString& folder, const QString& name, const FolderFilter& filter);
    // Gives `entry` the name `name`, its shown name, type and keys following.
    void rename(FolderEntry& entry, const QString& name);

private:
    void describe(FolderEntry& entry);

    QCollator collator;
    QMimeDatabase types;
    // Type text and key by lower-case suffix: the type database is slow to ask per entry.
    QHash<QString, std::pair<QString, QCollatorSortKey>> typeBySuffix;
};

// `name` inside `folder` ("/" keeps its own separator).
QString pathInFolder(const QString& folder, const QString& name);
