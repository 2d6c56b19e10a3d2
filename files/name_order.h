#pragma once
// The order in which both pages list a folder. Their users saw folders listed by name: the
// file system of the program's first home hands a folder's entries over sorted, comparing
// names with letters turned to capitals. Here a folder comes in whatever order the file
// system keeps (ext4 a hash order), so the pages sort it themselves.
#include <QStringList>

// True when `a` is listed before `b`: their bytes (as the file layer names them) compared
// one by one as unsigned values, with the ASCII letters a..z counted as A..Z, so "a" and "B"
// go as "A" and "B", and "_x" comes after "b" as it did there. Names that differ only in the
// case of letters go by their own bytes ("A.jpg" before "a.jpg"), so the order is total.
bool nameBefore(const QString& a, const QString& b);

// Sorts names into that order.
void sortByName(QStringList& names);
