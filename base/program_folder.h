#pragma once
// Whether the program's own folder is one the user keeps things in: a copy unpacked in a
// folder of the user's is; one installed where packages put programs (/usr/bin) is not, and
// the program then neither starts its folder choice there nor writes its scratch file there.
#include <QString>

bool programFolderIsUsers(const QString& runDir);
