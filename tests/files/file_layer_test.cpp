// The file layer: lossless names, regular files only, capped reads, attributes, folders and
// renames, fault seam.
#include "files/files.h"
#include "files/leftover_temporaries.h"
#include "files/text_bytes.h"
#include "leftover_writers.h"
#include "scratch_folder.h"
#include "small_file_system.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Faults are cleared and the folder emptied after each test, so a denied path or a read-only file
// never reaches the next test or stops the temporary folder's removal.
class FileLayer : public ::testing::Test {
protected:
    void TearDown() override
    {
        files::faults::clear();
        emptyFolder(dir.path());
    }
    QString path(const char* name) const { return dir.path() + "/" + name; }
    // The path as raw bytes, for POSIX calls on names that are not UTF-8.
    QByteArray raw(const QByteArray& name) const { return dir.path().toUtf8() + "/" + name; }
    QTemporaryDir dir;
};

TEST(FileNames, bytesRoundTripLosslessly)
{
    const QByteArray cases[] = {
        "plain.jpg",
        "\xe5\x9b\xbe\xe7\x89\x87.png",         // UTF-8 图片
        "\xb2\xe2\xca\xd4.jpg",                 // GBK 测试, not UTF-8
        "\xf0\x9f\x98\x80",                     // four-byte UTF-8
        "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", // overlong, surrogate, above U+10FFFF
        "tail\xe5\x9b",                         // cut sequence at the end
        "\xff\xfe\x80",
    };
    // Printed in hex because the bytes may not be printable.
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(files::nameToBytes(files::nameFromBytes(bytes)), bytes) << bytes.toHex().constData();
}

// Each byte that is not part of valid UTF-8 becomes U+DC00 plus the byte: 0xB2 becomes 0xDCB2,
// 0xD4 becomes 0xDCD4, and none of the four GBK bytes forms a valid sequence, so the name has four
// characters.
TEST(FileNames, invalidBytesBecomeEscapesAndValidTextStaysText)
{
    EXPECT_EQ(files::nameFromBytes("\xe5\x9b\xbe"), QString::fromUtf8("图"));
    const QString gbk = files::nameFromBytes("\xb2\xe2\xca\xd4"); // GBK 测试
    ASSERT_EQ(gbk.size(), 4);
    EXPECT_EQ(gbk.at(0).unicode(), 0xDCB2);
    EXPECT_EQ(gbk.at(3).unicode(), 0xDCD4);
    EXPECT_EQ(files::nameToBytes(QString::fromUtf8("图")), QByteArray("\xe5\x9b\xbe"));
}

TEST_F(FileLayer, nonUtf8NameIsListedReadWrittenAndRemovedUnderItsRealBytes)
{
    const QByteArray gbk = "\xb2\xe2\xca\xd4.jpg"; // GBK 测试.jpg
    // Created with a raw open so the entry's name is exactly these bytes, untouched by the file
    // layer.
    const int fd = ::open(raw(gbk).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);

    QString listed;
    // The listing also gives "." and "..", which are skipped; the only other entry is the GBK
    // file.
    ASSERT_TRUE(files::listFolder(dir.path(), [&](const QString& name) {
        if (name != "." && name != "..")
            listed = name;
    }));
    EXPECT_EQ(files::nameToBytes(listed), gbk);

    const QString full = dir.path() + "/" + listed;
    QByteArray bytes;
    EXPECT_TRUE(files::readWhole(full, bytes, 100));
    EXPECT_EQ(bytes, "abc");
    EXPECT_TRUE(files::writeWhole(full, "xyz!"));
    struct stat st;
    // A stat by raw bytes proves the write reached the same entry the listing named.
    ASSERT_EQ(::stat(raw(gbk).constData(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
    EXPECT_TRUE(files::pathExists(full));
    EXPECT_TRUE(files::removeFile(full));
    EXPECT_NE(::stat(raw(gbk).constData(), &st), 0);
}

TEST_F(FileLayer, fifoIsRefusedAtOnceByEveryReader)
{
    ASSERT_EQ(::mkfifo(path("pipe").toUtf8().constData(), 0644), 0);
    // Starts non-empty to prove a refused read clears the buffer.
    QByteArray bytes = "old";
    EXPECT_FALSE(files::readWhole(path("pipe"), bytes, 1024));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(files::readHead(path("pipe"), bytes, 16));
    files::ReadFile file;
    EXPECT_FALSE(file.open(path("pipe")));
    // With nothing reading the pipe the write returns false instead of waiting.
    EXPECT_FALSE(files::writeWhole(path("pipe"), "x")); // no reader: refused, not blocked
    EXPECT_FALSE(file.open(dir.path()));                // nor is a folder a file
}

TEST_F(FileLayer, readsRespectTheCap)
{
    ASSERT_TRUE(files::writeWhole(path("ten"), "0123456789"));
    QByteArray bytes;
    EXPECT_TRUE(files::readWhole(path("ten"), bytes, 10));
    EXPECT_EQ(bytes, "0123456789");
    // A cap one byte below the size fails, and the buffer is left empty with its storage released.
    EXPECT_FALSE(files::readWhole(path("ten"), bytes, 9));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(bytes.capacity(), 0);

    // readHead takes at most the cap and succeeds when the file is shorter than it.
    EXPECT_TRUE(files::readHead(path("ten"), bytes, 4));
    EXPECT_EQ(bytes, "0123");
    EXPECT_TRUE(files::readHead(path("ten"), bytes, 400));
    EXPECT_EQ(bytes, "0123456789");

    EXPECT_TRUE(files::writeWhole(path("empty"), QByteArray()));
    // An empty file fits a cap of zero.
    EXPECT_TRUE(files::readWhole(path("empty"), bytes, 0));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(files::readWhole(path("missing"), bytes, 100));
}

TEST_F(FileLayer, readFileReusesTheCallersBufferAndStreamsThroughADevice)
{
    QByteArray content(100000, 'q');
    content[99999] = 'z';
    ASSERT_TRUE(files::writeWhole(path("big"), content));
    files::ReadFile file;
    ASSERT_TRUE(file.open(path("big")));
    EXPECT_EQ(file.size(), 100000);

    QByteArray buffer;
    // Storage reserved beforehand, so the pointer check below proves readAll wrote into it without
    // reallocating.
    buffer.reserve(200000);
    const char* before = buffer.constData();
    ASSERT_TRUE(file.readAll(buffer, 200000));
    EXPECT_EQ(buffer, content);
    EXPECT_EQ(buffer.constData(), before);
    // A cap below the size fails and empties the buffer.
    EXPECT_FALSE(file.readAll(buffer, 99999));
    EXPECT_TRUE(buffer.isEmpty());

    std::unique_ptr<QIODevice> device = file.device();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->size(), 100000);
    // Seeking two bytes before the end and asking for ten gives only the last two.
    ASSERT_TRUE(device->seek(99998));
    EXPECT_EQ(device->read(10), "qz");
    ASSERT_TRUE(device->seek(0));
    EXPECT_EQ(device->readAll(), content);
}

// Regular files carry Archive, a leading dot adds Hidden, mode 0444 adds ReadOnly, a fifo exists
// with no flags, and a missing target or a dangling link gives -1, so links are followed.
TEST_F(FileLayer, attributesOfEachKindOfEntry)
{
    ASSERT_TRUE(files::writeWhole(path("regular"), "x"));
    ASSERT_TRUE(files::writeWhole(path("readonly"), "x"));
    ASSERT_EQ(::chmod(path("readonly").toUtf8().constData(), 0444), 0);
    ASSERT_TRUE(files::writeWhole(path(".hidden"), "x"));
    ASSERT_EQ(::mkdir(path("dir").toUtf8().constData(), 0755), 0);
    ASSERT_EQ(::mkdir(path(".hiddendir").toUtf8().constData(), 0755), 0);
    ASSERT_EQ(::mkfifo(path("fifo").toUtf8().constData(), 0644), 0);
    ASSERT_EQ(::symlink("nowhere", path("dangling").toUtf8().constData()), 0);

    const struct {
        const char* name;
        int expected;
    } rows[] = {
        {"regular", files::Archive},
        {"readonly", files::Archive | files::ReadOnly},
        {".hidden", files::Archive | files::Hidden},
        {"dir", files::Directory},
        {"dir/", files::Directory},
        {".hiddendir", files::Directory | files::Hidden},
        {"fifo", 0},
        {"missing", -1},
        {"dangling", -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(files::attributes(path(row.name)), row.expected) << row.name;
}

TEST_F(FileLayer, deniedPathsFailAsIfPermissionWereRefused)
{
    ASSERT_TRUE(files::writeWhole(path("secret"), "x"));
    // Denying the folder itself makes listing fail before any name reaches the callback.
    files::faults::deny(path("secret"));
    files::faults::deny(dir.path());
    QByteArray bytes;
    EXPECT_FALSE(files::readWhole(path("secret"), bytes, 100));
    EXPECT_FALSE(files::readHead(path("secret"), bytes, 100));
    EXPECT_FALSE(files::writeWhole(path("secret"), "y"));
    EXPECT_EQ(files::attributes(path("secret")), -1);
    EXPECT_FALSE(files::listFolder(dir.path(), [](const QString&) { FAIL(); }));
    // Existence checks are not denied, only reads, writes, attributes and listings.
    EXPECT_TRUE(files::pathExists(path("secret")));

    files::faults::clear();
    EXPECT_TRUE(files::readWhole(path("secret"), bytes, 100));
    EXPECT_EQ(bytes, "x");
    EXPECT_TRUE(files::listFolder(dir.path(), [](const QString&) {}));
}

// Every way a save can end: the name holds the old bytes or the new ones, never a cut file,
// and no temporary file stays behind.
TEST_F(FileLayer, aSaveReplacesTheNameWholeOrNotAtAll)
{
    ASSERT_TRUE(files::writeWhole(path("kept"), "old"));
    // A mode other than the default, to check the replacement keeps it.
    ASSERT_EQ(::chmod(raw("kept").constData(), 0640), 0);
    ASSERT_TRUE(files::writeWhole(path("target"), "target of the link"));
    ASSERT_EQ(::symlink(raw("target").constData(), raw("link").constData()), 0);
    ASSERT_EQ(::mkdir(raw("folder").constData(), 0755), 0);

    // A replaced file keeps its permissions.
    EXPECT_TRUE(files::writeWhole(path("kept"), "new"));
    QByteArray bytes;
    ASSERT_TRUE(files::readWhole(path("kept"), bytes, 100));
    EXPECT_EQ(bytes, "new");
    struct stat st;
    ASSERT_EQ(::stat(raw("kept").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A link at the name is replaced, not written through.
    EXPECT_TRUE(files::writeWhole(path("link"), "instead of the link"));
    // lstat looks at the link's own entry, now a regular file; the old target is unchanged.
    ASSERT_EQ(::lstat(raw("link").constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_TRUE(files::readWhole(path("target"), bytes, 100));
    EXPECT_EQ(bytes, "target of the link");

    // A folder at the name, a denied name, or a save never committed: nothing changes.
    EXPECT_FALSE(files::writeWhole(path("folder"), "x"));
    files::faults::deny(path("kept"));
    EXPECT_FALSE(files::writeWhole(path("kept"), "denied"));
    files::faults::clear();
    {
        // Written but destroyed without committing, so the name keeps its earlier bytes.
        files::SaveFile unfinished(path("kept"));
        EXPECT_TRUE(unfinished.write("half"));
    }
    ASSERT_TRUE(files::readWhole(path("kept"), bytes, 100));
    EXPECT_EQ(bytes, "new");

    QStringList names;
    files::listFolder(dir.path(), [&names](const QString& name) { names << name; });
    // Sorted so listing order does not matter; only the dot entries and the created names remain,
    // so no temporary file stayed behind.
    names.sort();
    EXPECT_EQ(names, (QStringList{".", "..", "folder", "kept", "link", "target"}));
}

TEST(FileSaves, aFullDiskKeepsTheOldFileAndLeavesNothingBehind)
{
    // A 64 KiB file system; the test is skipped with the reason when one cannot be made.
    SmallFileSystem disk(64 << 10);
    if (!disk.ready())
        GTEST_SKIP() << disk.why();
    const QString name = disk.path() + "/list.txt";
    ASSERT_TRUE(files::writeWhole(name, "the list as it was"));
    // A 256 KiB save cannot fit and fails.
    EXPECT_FALSE(files::writeWhole(name, QByteArray(256 << 10, 'x')));
    QByteArray bytes;
    ASSERT_TRUE(files::readWhole(name, bytes, 1 << 20));
    EXPECT_EQ(bytes, "the list as it was");
    // Only the original file remains, with no temporary beside it.
    EXPECT_EQ(disk.entries(), QStringList{"list.txt"});
}

// Two spellings of one folder, or a link to it, name the same files; a new name names none.
TEST_F(FileLayer, filesAreKnownByWhatTheyAreNotHowTheyAreWritten)
{
    ASSERT_TRUE(files::writeWhole(path("a.jpg"), "picture"));
    ASSERT_TRUE(files::writeWhole(path("b.jpg"), "another"));
    ASSERT_EQ(::symlink(dir.path().toUtf8().constData(), raw("again").constData()), 0);
    ASSERT_EQ(::symlink(raw("a.jpg").constData(), raw("to-a.jpg").constData()), 0);
    // Paths are held by the file they reach, so another spelling, a linked folder or a link to the
    // file is the same file, and a missing name matches nothing.
    files::FileIdSet listed;
    listed.add(path("a.jpg"));
    for (const QString& same : {dir.path() + "//a.jpg", dir.path() + "/./a.jpg", path("again") + "/a.jpg", path("to-a.jpg")})
        EXPECT_TRUE(listed.holds(same)) << same.toStdString();
    for (const QString& other : {path("b.jpg"), path("missing.jpg"), path("again") + "/b.jpg"})
        EXPECT_FALSE(listed.holds(other)) << other.toStdString();
}

} // namespace

namespace {
// "超大图.png" as Chinese Windows writes it: GBK bytes, of which "cd bc" happens to be valid UTF-8.
const QByteArray gbkBigPicture("\xb3\xac\xb4\xf3\xcd\xbc.png");
}

TEST(FileNames, ShownReadablyAndWrittenAsTheirOwnBytes)
{
    struct Case {
        QByteArray bytes;
        QString shown;
        QByteArray listed; // in the GB18030 failure list
    };
    // displayName gives readable text, GBK bytes decoded and invalid bytes shown as U+FFFD each;
    // the failure list converts UTF-8 text to GB18030 but keeps GBK and invalid bytes as they are,
    // and one path can mix both, each part keeping its own treatment.
    const Case cases[] = {
        {"/tmp/plain.jpg", QStringLiteral("/tmp/plain.jpg"), "/tmp/plain.jpg"},
        {"/tmp/\xe5\x9b\xbe.jpg", QString::fromUtf8("/tmp/图.jpg"), "/tmp/\xcd\xbc.jpg"}, // UTF-8 图 -> GB18030
        {"/tmp/" + gbkBigPicture, QString::fromUtf8("/tmp/超大图.png"), "/tmp/" + gbkBigPicture},
        {"\xe5\x9b\xbe/" + gbkBigPicture, QString::fromUtf8("图/超大图.png"), "\xcd\xbc/" + gbkBigPicture},
        {"/tmp/\xff\xfe.png", QString::fromUtf8("/tmp/\xef\xbf\xbd\xef\xbf\xbd.png"), "/tmp/\xff\xfe.png"},
        // U+1F480 is D83D DC80 in UTF-16: a second half in the escapes' range, and still text.
        {"/tmp/\xf0\x9f\x92\x80.jpg", QString::fromUtf8("/tmp/\xf0\x9f\x92\x80.jpg"), "/tmp/\x94\x39\xd6\x32.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        const QString name = files::nameFromBytes(c.bytes);
        EXPECT_EQ(displayName(name), c.shown);
        EXPECT_EQ(nameToGb18030(name), c.listed);
        EXPECT_EQ(files::nameToBytes(name), c.bytes) << "the name itself keeps its bytes";
    }
}

TEST_F(FileLayer, APathTheToolkitReadLossilyIsMappedBackToTheRealFolder)
{
    const QByteArray folder = raw("\xb2\xe2\xca\xd4"); // GBK 测试
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_TRUE(files::writeWhole(files::nameFromBytes(folder + "/" + gbkBigPicture), "x"));
    const QString real = files::nameFromBytes(folder);
    // fromUtf8 replaces the invalid bytes, so this names nothing on disk.
    const QString lossy = QString::fromUtf8(folder); // what the folder dialog hands back
    ASSERT_FALSE(files::pathExists(lossy));
    EXPECT_EQ(files::recoverChosenPath(lossy), real);
    // Recovery works through several levels, the file inside the folder included.
    EXPECT_EQ(files::recoverChosenPath(QString::fromUtf8(folder + "/" + gbkBigPicture)),
              files::nameFromBytes(folder + "/" + gbkBigPicture));
    EXPECT_EQ(files::recoverChosenPath(path("plain")), path("plain")) << "nothing to match: unchanged";

    // Two entries that read alike cannot be told apart: the path is left as it was.
    ASSERT_EQ(::mkdir(raw("\xb2\xe2\xca\xd5").constData(), 0755), 0);
    EXPECT_EQ(files::recoverChosenPath(lossy), lossy);
}

TEST_F(FileLayer, foldersAreMadeAndEntriesRenamedUnderTheirRealBytesWithoutReplacingAnything)
{
    const QString gbk = files::nameFromBytes(raw("\xb2\xe2\xca\xd4")); // GBK 测试
    // The folder name holds escaped bytes, so it must be made under its real bytes.
    ASSERT_TRUE(files::makeFolder(gbk));
    EXPECT_FALSE(files::makeFolder(gbk)) << "made once only";
    files::EntryFacts facts;
    ASSERT_TRUE(files::entryFacts(gbk, facts));
    EXPECT_TRUE(facts.isFolder);

    ASSERT_TRUE(files::writeWhole(path("a.jpg"), "abc"));
    ASSERT_TRUE(files::writeWhole(path("b.jpg"), "b"));
    // Renaming onto an existing name fails and leaves both files.
    EXPECT_FALSE(files::renameEntry(path("a.jpg"), path("b.jpg"))) << "an existing name is never replaced";
    // Moving into the GBK folder works, and afterwards the old name no longer exists.
    ASSERT_TRUE(files::renameEntry(path("a.jpg"), gbk + "/a.jpg"));
    ASSERT_TRUE(files::entryFacts(gbk + "/a.jpg", facts));
    EXPECT_FALSE(facts.isFolder);
    EXPECT_EQ(facts.size, 3);
    EXPECT_FALSE(files::entryFacts(path("a.jpg"), facts));

    // A denied path also fails entryFacts.
    files::faults::deny(gbk);
    EXPECT_FALSE(files::entryFacts(gbk, facts));
}

// A writer killed while it wrote leaves its temporary file; the next sweep of that folder
// removes it when its writer is gone and keeps every file a live writer may still be writing.
TEST_F(FileLayer, aSweepRemovesTheTemporaryFilesOfGoneWritersOnly)
{
    // Leftovers plants temporary files and knows which of them the sweep must leave.
    Leftovers planted(dir.path());
    files::removeLeftoverTemporaries(dir.path());
    EXPECT_EQ(planted.present(), planted.expected());
}

// One run sweeps a folder once, however its path is written; the next run sweeps it again.
TEST_F(FileLayer, aRunSweepsEachFolderOnce)
{
    // A temporary file named for a process that no longer runs, written after the first sweep.
    const QByteArray late = Leftovers::temporaryName(goneProcessId(), "-4-4.tmp");
    files::LeftoverSweep run;
    run.sweep(dir.path());
    ASSERT_TRUE(files::writeWhole(path(late.constData()), "left"));
    // The same folder spelled with "/./" is not swept again by this run, so the late file stays.
    run.sweep(dir.path() + QStringLiteral("/./"));
    EXPECT_TRUE(files::pathExists(path(late.constData())));
    // A new sweep object has swept nothing yet, so it removes the late file.
    files::LeftoverSweep next;
    next.sweep(dir.path());
    EXPECT_FALSE(files::pathExists(path(late.constData())));
}

// A writer killed halfway: its temporary file, under the name the file layer gives it, is
// removed by the next sweep of the folder.
TEST_F(FileLayer, theTemporaryFileOfAKilledWriterGoesWithTheNextSweep)
{
    const pid_t writer = ::fork();
    // The child writes through a SaveFile and leaves with _exit, which runs no destructors, so the
    // save is neither committed nor cleaned up, like a killed writer.
    if (writer == 0) {
        files::SaveFile file(path("out.jpg"));
        ::_exit(file.write("half a picture") ? 0 : 1); // killed before it could commit
    }
    int status = -1;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    // Status 0 means the child's write succeeded before it left.
    ASSERT_EQ(status, 0);
    QStringList names;
    files::listFolder(dir.path(), [&names](const QString& name) { names << name; });
    // Exactly one temporary file carries the dead child's process id.
    ASSERT_EQ(names.filter(QStringLiteral(".batchpic-%1-").arg(writer)).size(), 1) << names.join(QLatin1Char(' ')).toStdString();
    // The child has been reaped, so the sweep removes its file and counts one.
    EXPECT_EQ(files::removeLeftoverTemporaries(dir.path()), 1);
    names.clear();
    files::listFolder(dir.path(), [&names](const QString& name) { names << name; });
    EXPECT_EQ(names.filter(QStringLiteral(".batchpic-")), QStringList());
}
