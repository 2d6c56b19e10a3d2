#pragma once
// The program's process-wide state: the three shared objects and the folder choice.
// Everything else lives in the controls and the page objects (the crop stage keeps its own).
#include <QString>

class WorkerPool;
class SystemTools;
class SectionLock;

extern WorkerPool* gPool;   // the one worker pool, restarted by every job
extern SystemTools* gTools; // trims the working set after long jobs
extern SectionLock* gLock;  // taken by tasks around their work on shared controls

extern QString gChosenFolder; // the folder last chosen with "选择"

// Builds gPool (stopped, every field 0), gTools and gLock.
void constructGlobals();
// Releases them at shutdown: the folder text, then the pool, the tools, the lock.
void releaseGlobals();
