#include "base/globals.h"

#include "pool/section_lock.h"
#include "pool/system_tools.h"
#include "pool/worker_pool.h"
#include "base/gui_call.h"
#include "base/waits.h"

WorkerPool* gPool = nullptr;
SystemTools* gTools = nullptr;
SectionLock* gLock = nullptr;

QString gChosenFolder;

void constructGlobals()
{
    gPool = new WorkerPool(pumpEvents, wakeGuiThread);
    gTools = new SystemTools;
    gLock = new SectionLock;
}

void releaseGlobals()
{
    gChosenFolder.clear();
    // The pool's destructor stops it without waiting and keeps its own state alive until
    // its last worker has left, so no worker touches freed memory.
    delete gPool;
    gPool = nullptr;
    delete gTools;
    gTools = nullptr;
    delete gLock;
    gLock = nullptr;
}
