#include "files/name_order.h"

#include <algorithm>
#include <vector>

#include "files/files.h"

namespace {
struct Keyed {
    QByteArray key; // the bytes with a..z as A..Z
    QByteArray bytes;
    QString name;
};

Keyed keyed(const QString& name)
{
    Keyed k{{}, files::nameToBytes(name), name};
    k.key = k.bytes;
    for (char& c : k.key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return k;
}

// QByteArray compares its bytes as unsigned values.
bool before(const Keyed& a, const Keyed& b)
{
    if (a.key != b.key)
        return a.key < b.key;
    return a.bytes < b.bytes;
}
} // namespace

bool nameBefore(const QString& a, const QString& b)
{
    return before(keyed(a), keyed(b));
}

void sortByName(QStringList& names)
{
    // Each name's bytes once, not once per comparison.
    std::vector<Keyed> keys;
    keys.reserve(size_t(names.size()));
    for (const QString& name : names)
        keys.push_back(keyed(name));
    std::sort(keys.begin(), keys.end(), before);
    for (size_t i = 0; i < keys.size(); ++i)
        names[qsizetype(i)] = std::move(keys[i].name);
}
