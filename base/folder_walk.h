#pragma once
// Lists one folder's entries (not its sub-folders' contents) for both pages.
#include <QString>
#include <functional>

// Receives the folder (ending in "/") and one entry name.
using FolderVisitor = std::function<void(const QString& folder, const QString& name)>;

// Appends "/" to `folder` itself when it lacks one, then visits every entry that carries
// at least one of the attributes read-only, hidden, system, directory or archive, except
// "." and ".." and plain directories (directory and nothing else). FIFOs, sockets and
// devices carry none and are passed over; an entry that cannot be examined is visited.
void walkFolder(QString& folder, const FolderVisitor& visitor);
