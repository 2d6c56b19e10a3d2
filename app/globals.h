#pragma once
// The program's process-wide state: the three shared objects and the few values of the
// crop stage and the folder choice. Everything else lives in the controls.
#include <QString>

class WorkerPool;
class SystemTools;
class SectionLock;

extern WorkerPool* gPool;   // the one worker pool, restarted by every job
extern SystemTools* gTools; // trims the working set after long jobs
extern SectionLock* gLock;  // taken by tasks around their work on shared controls

extern QString gChosenFolder; // the folder last chosen with "选择"
extern int gSpriteId;
extern int gDragging;
extern int gDragStartX;
extern int gDragStartY;
extern int gSpriteStartX;
extern int gSpriteStartY;
extern int gAngle; // degrees
extern int gZoom;  // per mille

// Builds gPool (stopped, every field 0), gTools and gLock.
void constructGlobals();
// Releases them at shutdown: the folder text, then the pool, the tools, the lock.
void releaseGlobals();
