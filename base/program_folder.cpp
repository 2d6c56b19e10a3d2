/*
 * Rejects system prefixes and folders below them, else asks whether the user can write there.
 */
#include "base/program_folder.h"

#include "files/files.h"

bool programFolderIsUsers(const QString& runDir)
{
    for (const char* prefix : {"/usr", "/bin", "/sbin", "/opt", "/snap"}) {
        const QLatin1String p(prefix);
        // The added slash keeps a folder such as /usrdata from matching /usr.
        if (runDir == p || runDir.startsWith(p + QLatin1Char('/')))
            return false;
    }
    return files::writableByUser(runDir);
}
