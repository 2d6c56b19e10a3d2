#pragma once
// A small in-memory file that carries a task's texts from the driver to the task through
// the pool's 32-bit argument: its number. Texts are written as name bytes (lossless for
// names that are not UTF-8) each followed by one zero byte. Safe to use from any thread.
#include <QString>
#include <cstdint>

namespace parcel {

// Opens a new, empty parcel; its number is never 0.
std::int32_t open();
void writeText(std::int32_t number, const QString& text);
void rewind(std::int32_t number);
// Reads up to and including the next zero byte; empty at the end.
QString readText(std::int32_t number);
// True once every text has been read (an empty text is a zero byte, not the end).
bool atEnd(std::int32_t number);
// The run a parcel belongs to, so a late outcome for a list that was rebuilt is dropped.
void setGeneration(std::int32_t number, std::uint64_t generation);
std::uint64_t generation(std::int32_t number);
// Destroys the parcel.
void close(std::int32_t number);
// Closes every parcel still open: a run wound down drops its queued tasks, and with them the
// only readers of their parcels. Only one run goes at a time, so all of them are its own.
void closeAll();
// Parcels open at this moment (a parcel that was never handed over is closed by its owner).
int openCount();

} // namespace parcel
