/*
 * Keeps a process-wide map, guarded by one mutex, from parcel number to a byte buffer with a
 * shared read/write position and a run generation. The driver opens a parcel and writes texts.
 * Writes leave the position at the end, so a rewind must come between writing and reading. The
 * task then reads texts back in order until atEnd, and the parcel is closed. Every call looks the
 * number up under the lock. An unknown number makes a write or rewind do nothing, a read return an
 * empty text, atEnd report true and generation report 0.
 */
#include "base/task_parcel.h"

#include <QByteArray>
#include <mutex>
#include <unordered_map>

#include "files/files.h"

namespace parcel {
namespace {
struct Parcel {
    QByteArray bytes;
    // Writes cut the buffer off here before appending, and reads start here.
    qsizetype position = 0;
    std::uint64_t generation = 0;
};

// The open parcels, by number. Parcels are opened on the GUI thread and read on workers.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::int32_t, Parcel> parcels;
    std::int32_t next = 1;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}
} // namespace

std::int32_t open()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::int32_t number = r.next;
    // Skips 0, which is never a parcel number, and any number still open.
    while (number == 0 || r.parcels.count(number))
        ++number;
    r.next = number + 1;
    r.parcels.emplace(number, Parcel{});
    return number;
}

void writeText(std::int32_t number, const QString& text)
{
    const QByteArray bytes = files::nameToBytes(text);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.parcels.find(number);
    if (it == r.parcels.end())
        return;
    Parcel& p = it->second;
    // Truncating at the position makes a write after a rewind replace everything from there on;
    // e.g. "a\0b\0" rewound and then written "c" becomes "c\0".
    p.bytes.resize(p.position);
    p.bytes.append(bytes);
    p.bytes.append('\0');
    p.position = p.bytes.size();
}

void rewind(std::int32_t number)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.parcels.find(number);
    if (it != r.parcels.end())
        it->second.position = 0;
}

QString readText(std::int32_t number)
{
    QByteArray bytes;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.parcels.find(number);
        if (it == r.parcels.end())
            return {};
        Parcel& p = it->second;
        // With no zero byte left, the rest counts as the last text; e.g. "ab\0c" from position 0
        // reads "ab" and moves to 3, then reads "c" and moves to 4, the end.
        const qsizetype end = p.bytes.indexOf('\0', p.position);
        const qsizetype stop = end < 0 ? p.bytes.size() : end;
        bytes = p.bytes.mid(p.position, stop - p.position);
        p.position = end < 0 ? stop : end + 1;
    }
    // Decoded after the lock is released, so the conversion does not hold up other threads.
    return files::nameFromBytes(bytes);
}

bool atEnd(std::int32_t number)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.parcels.find(number);
    // A missing parcel counts as finished, so a reader's loop over a closed parcel stops.
    return it == r.parcels.end() || it->second.position >= it->second.bytes.size();
}

void setGeneration(std::int32_t number, std::uint64_t generation)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.parcels.find(number);
    if (it != r.parcels.end())
        it->second.generation = generation;
}

std::uint64_t generation(std::int32_t number)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.parcels.find(number);
    return it == r.parcels.end() ? 0 : it->second.generation;
}

void close(std::int32_t number)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.parcels.erase(number);
}

void closeAll()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.parcels.clear();
}

int openCount()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return int(r.parcels.size());
}

} // namespace parcel
