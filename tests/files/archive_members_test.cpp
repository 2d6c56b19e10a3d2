// Members of .zip archives read as files: names as the archive's writer stored them, every
// way of storing the data, hostile names and sizes, encrypted members, cut archives, and the
// walks that list an archive like a folder.
#include "files/files.h"
#include "files/folder_walk.h"
#include "files/text_bytes.h"
#include "files/trash.h"
#include "picture/picture_check.h"
#include "picture_fixtures.h"
#include "verify/row_judgement.h"
#include "zip_fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

// GBK bytes, as Chinese Windows writes names into an archive with no UTF-8 flag.
const QByteArray zhangSanGbk = "\xd5\xc5\xc8\xfd.jpg";     // 张三.jpg
// The trailing slash makes this a folder entry when stored alone and a folder prefix when joined
// to a file name, as in the second stored case.
const QByteArray idPhotoFolderGbk = "\xd6\xa4\xbc\xfe\xd5\xd5/"; // 证件照/

// Each test gets its own temporary folder, removed with the fixture, and the helpers turn reads
// and listings into plain values so that a failed expectation prints what was actually found.
class ArchiveMembers : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // Any failure, whether open or a member larger than memberHoldCap, collapses into the one
    // marker string, so a test can compare a read that must fail with a single EXPECT_EQ.
    QByteArray readAllOf(const QString& p) const
    {
        files::ReadFile file;
        QByteArray out;
        if (!file.open(p) || !file.readAll(out, files::ReadFile::memberHoldCap))
            return "<unreadable>";
        return out;
    }
    // The out-parameters are written only when the archive opened; on failure the list holds a
    // single line carrying the error text, so a comparison against expected names fails and shows
    // why.
    QStringList listing(const QString& archive, bool* broken = nullptr, QString* error = nullptr) const
    {
        files::ArchiveListing list;
        QStringList out;
        if (!list.open(archive))
            return {QStringLiteral("<no archive: ") + list.error() + QLatin1Char('>')};
        // next yields full paths of the form archive/member; the mid strips the archive and its
        // slash, so "/t/a.zip/x.jpg" with archive "/t/a.zip" becomes "x.jpg".
        for (QString member; list.next(member);)
            out << member.mid(archive.size() + 1);
        // Read only after the loop has run out, so they describe how the whole listing ended.
        if (broken)
            *broken = list.broken();
        if (error)
            *error = list.error();
        return out;
    }
    QTemporaryDir dir;
};

// One stored member, the archive layout around it, and the two names it must come back under.
struct StoredCase {
    const char* label;
    ZipFixtureMember member;
    bool zip64;
    QString expectedPath; // the member's path as the program names it
    QString shown;        // as displayName shows it
};

// Each case writes a fresh a.zip, so no case sees another's members.
TEST_F(ArchiveMembers, everyKindOfMemberIsListedUnderItsStoredNameAndReadsAsItsBytes)
{
    const QByteArray jpeg = oneColourJpeg(12, 7);
    // Sixteen characters repeated 500 times, 8000 bytes, long enough to span many reads and not a
    // picture.
    const QByteArray text = QByteArray("no picture here ").repeated(500);
    const StoredCase cases[] = {
        {"GBK name, no UTF-8 flag, stored", {zhangSanGbk, jpeg}, false, files::nameFromBytes(zhangSanGbk), "张三.jpg"},
        {"GBK folder and name, deflated", {idPhotoFolderGbk + zhangSanGbk, jpeg, true}, false,
         files::nameFromBytes(idPhotoFolderGbk + zhangSanGbk), "证件照/张三.jpg"},
        {"UTF-8 flag, deflated", {QString("李四.jpg").toUtf8(), jpeg, true, true}, false, "李四.jpg", "李四.jpg"},
        {"Unicode Path field over a GBK name", {zhangSanGbk, jpeg, false, false, QString("王五.jpg").toUtf8()}, false,
         "王五.jpg", "王五.jpg"},
        {"stale Unicode Path field", {zhangSanGbk, jpeg, false, false, QString("王五.jpg").toUtf8(), true}, false,
         files::nameFromBytes(zhangSanGbk), "张三.jpg"},
        {"deflated, sizes in a data descriptor", {"descriptor.jpg", jpeg, true, false, {}, false, true}, false,
         "descriptor.jpg", "descriptor.jpg"},
        {"stored, sizes in a data descriptor", {"stored-descriptor.txt", text, false, false, {}, false, true}, false,
         "stored-descriptor.txt", "stored-descriptor.txt"},
        {"zip64 records", {"big.jpg", jpeg, true}, true, "big.jpg", "big.jpg"},
        {"\"..\" in the name", {"../escape.jpg", jpeg}, false, "../escape.jpg", "../escape.jpg"},
        {"a leading \"/\"", {"/etc/passwd.jpg", jpeg, true}, false, "/etc/passwd.jpg", "/etc/passwd.jpg"},
        {"a drive letter", {"C:\\x.jpg", jpeg}, false, "C:\\x.jpg", "C:\\x.jpg"},
        {"an archive inside", {"inner.zip", zipBytes({{"x.jpg", jpeg}})}, false, "inner.zip", "inner.zip"},
    };
    // Files beside the archive that a cleaned member path would reach instead.
    ASSERT_TRUE(files::writeWhole(path("escape.jpg"), "decoy"));
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString archive = path("a.zip");
        // A folder entry precedes each member, and the listing must still hold only the member, so
        // folder entries are never listed.
        ASSERT_TRUE(writeZip(archive, {{"folder/", {}}, c.member}, c.zip64));
        // For the GBK cases the listed name is built with nameFromBytes, keeping the stored bytes,
        // while displayName is what turns them into readable text.
        EXPECT_EQ(listing(archive), QStringList{c.expectedPath});
        EXPECT_EQ(displayName(c.expectedPath), c.shown);

        const QString member = archive + QLatin1Char('/') + c.expectedPath;
        EXPECT_TRUE(files::isArchiveMember(member));
        files::ReadFile file;
        ASSERT_TRUE(file.open(member));
        // size reports the member's uncompressed length, not the archive's.
        EXPECT_EQ(file.size(), c.member.data.size());
        EXPECT_EQ(readAllOf(member), c.member.data);
        // Reading five bytes at offset three checks random access inside the member, which for
        // deflated members means inflating up to that point.
        QByteArray middle(5, '\0');
        EXPECT_EQ(file.readAt(3, middle.data(), 5), 5);
        EXPECT_EQ(middle, c.member.data.mid(3, 5));
        // The device starts from the beginning even after the earlier readAt, and gives the whole
        // member.
        auto device = file.device();
        ASSERT_TRUE(device);
        EXPECT_EQ(device->readAll(), c.member.data);
        // Only the picture members are examined; the text member and the inner archive are not
        // pictures.
        if (c.member.data == jpeg) {
            ReadBuffer buffer;
            const PictureFacts facts = examinePictureFile(member, buffer);
            EXPECT_EQ(facts.verdict, PictureVerdict::Picture);
            EXPECT_EQ(QSize(facts.width, facts.height), QSize(12, 7));
        }
    }
    // After the loop a.zip holds the last case's inner archive; a path through it reads nothing,
    // since splitting stops at the first archive.
    EXPECT_EQ(readAllOf(path("a.zip/inner.zip/x.jpg")), "<unreadable>"); // never entered
    // The decoy beside the archive still holds its own bytes after the "../escape.jpg" member was
    // read.
    EXPECT_EQ(readAllOf(path("escape.jpg")), "decoy");
}

// The first existing .zip file on the path is the archive; everything after it is the member name
// exactly as written.
TEST_F(ArchiveMembers, splitFindsTheFirstArchiveOnThePathAndNeverCleansWhatFollows)
{
    ASSERT_TRUE(writeZip(path("a.zip"), {{"x.jpg", "x"}}));
    ASSERT_TRUE(files::makeFolder(path("folder.zip")));
    // b.ZIP sits inside a folder whose name merely ends in .zip, and has an upper-case extension.
    ASSERT_TRUE(writeZip(path("folder.zip/b.ZIP"), {{"y.jpg", "y"}}));
    struct Case {
        QString path;
        QString archive; // empty: no member path
        QString member;
    } cases[] = {
        {path("a.zip/x.jpg"), path("a.zip"), "x.jpg"},
        {path("a.zip/../a.zip"), path("a.zip"), "../a.zip"},
        {path("a.zip//etc/x"), path("a.zip"), "/etc/x"},
        {path("a.zip/inner.zip/x.jpg"), path("a.zip"), "inner.zip/x.jpg"},
        {path("folder.zip/b.ZIP/y.jpg"), path("folder.zip/b.ZIP"), "y.jpg"},
        {path("a.zip"), {}, {}},
        {path("a.zip/"), {}, {}},
        {path("folder.zip/y.jpg"), {}, {}},
        {path("missing.zip/x.jpg"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto split = files::splitMemberPath(c.path);
        // has_value must match whether the case names an archive, so an unexpected split or a
        // missing one stops this case.
        ASSERT_EQ(split.has_value(), !c.archive.isEmpty());
        if (split) {
            EXPECT_EQ(split->archive, c.archive);
            EXPECT_EQ(split->member, c.member);
        }
    }
    // The extension is compared without case but must be exactly zip.
    EXPECT_TRUE(files::isArchiveName("x.Zip"));
    EXPECT_FALSE(files::isArchiveName("x.zipx"));
}

// The declared size is what the member reports and the ceiling on what inflating may give; the
// real data only decides whether a read comes up short.
TEST_F(ArchiveMembers, membersThatLieAboutTheirSizeNeverInflatePastIt)
{
    // Ten characters repeated 10000 times.
    const QByteArray data = QByteArray("0123456789").repeated(10000); // 100 000 bytes
    struct Case {
        const char* label;
        qint64 declared;
        qint64 readWhole; // bytes readAll gives, -1 when it fails
        qint64 readAtEnd; // what a read of everything declared gives
    } cases[] = {
        {"inflates to more than it declares", 1000, -1, -1},
        {"inflates to less than it declares, as if cut", 200000, 100000, 100000},
        {"as declared", 100000, 100000, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString archive = path("lies.zip");
        ZipFixtureMember member{"m.txt", data, true};
        // Overrides the size recorded in the archive while the deflated data stays the full 100000
        // bytes.
        member.declaredSize = c.declared;
        ASSERT_TRUE(writeZip(archive, {member}));
        files::ReadFile file;
        ASSERT_TRUE(file.open(archive + "/m.txt"));
        // size() reports the declared size, never the real one.
        EXPECT_EQ(file.size(), c.declared);
        QByteArray out;
        // The ternary turns a failed readAll into -1 so both outcomes compare with the table.
        EXPECT_EQ(file.readAll(out, files::ReadFile::memberHoldCap) ? out.size() : -1, c.readWhole);
        if (c.readWhole >= 0)
            EXPECT_EQ(out, data.left(c.readWhole));
        // A fresh ReadFile, so the readAt starts untouched by the readAll before it.
        files::ReadFile again;
        ASSERT_TRUE(again.open(archive + "/m.txt"));
        // The buffer asks for exactly the declared size; for the member declaring 1000, even this
        // read fails instead of returning a 1000-byte prefix.
        QByteArray all(c.declared, '\0');
        EXPECT_EQ(again.readAt(0, all.data(), all.size()), c.readAtEnd);
    }
}

// The declared size is 2 GiB while the data is 2000 bytes, and the verdict still comes back from
// what the data holds.
TEST_F(ArchiveMembers, aMemberDeclaringGigabytesIsJudgedByItsFirstBytes)
{
    const QString archive = path("huge.zip");
    ZipFixtureMember member{"huge.jpg", QByteArray("not a picture at all").repeated(100), true};
    member.declaredSize = qint64(2) << 30;
    ASSERT_TRUE(writeZip(archive, {member}));
    ReadBuffer buffer;
    const PictureFacts facts = examinePictureFile(archive + "/huge.jpg", buffer);
    EXPECT_EQ(facts.verdict, PictureVerdict::NoPicture);
    // A picture cut short inside a member declaring more is damaged, read as far as it goes.
    const QByteArray jpeg = encodeJpeg(photoLikeImage(64, 48, 3), false);
    ZipFixtureMember cut{"cut.jpg", jpeg.left(jpeg.size() / 2), true};
    cut.declaredSize = qint64(2) << 30;
    // Overwrites huge.zip so it holds only the cut member.
    ASSERT_TRUE(writeZip(archive, {cut}));
    // A cut picture is judged Damaged, not unreadable, so the member's short data was read as far
    // as it went.
    EXPECT_EQ(examinePictureFile(archive + "/cut.jpg", buffer).verdict, PictureVerdict::Damaged);
}

TEST_F(ArchiveMembers, anEncryptedMemberIsListedButNeverRead)
{
    const QString archive = path("locked.zip");
    // The bytes only need to be something no key decrypts.
    ZipFixtureMember locked{"locked.jpg", "\x8f\x13garbage that no key made"};
    locked.encrypted = true;
    ASSERT_TRUE(writeZip(archive, {{"open.jpg", oneColourJpeg(4, 4)}, locked}));
    files::ArchiveListing list;
    ASSERT_TRUE(list.open(archive));
    QString member;
    // Starting true makes the first next prove it writes false for an open member.
    bool encrypted = true;
    ASSERT_TRUE(list.next(member, &encrypted));
    EXPECT_FALSE(encrypted);
    ASSERT_TRUE(list.next(member, &encrypted));
    EXPECT_EQ(member, archive + "/locked.jpg");
    EXPECT_TRUE(encrypted);

    files::ReadFile file;
    // open refuses the member and encrypted() gives the reason it failed.
    EXPECT_FALSE(file.open(member));
    EXPECT_TRUE(file.encrypted());
    ReadBuffer buffer;
    const PictureFacts facts = examinePictureFile(member, buffer);
    EXPECT_EQ(facts.verdict, PictureVerdict::Encrypted);
    // The encrypted verdict reaches the row as its own reason and a failed result.
    const RowOutcome row = judgeRow(facts, true, 500, 500);
    EXPECT_EQ(row.reason, QStringLiteral("加密的文件，无法读取"));
    EXPECT_EQ(row.result, QStringLiteral("失败"));
    // The same ReadFile reopened on a plain member clears the encrypted flag.
    EXPECT_TRUE(file.open(archive + "/open.jpg"));
    EXPECT_FALSE(file.encrypted());
}

TEST_F(ArchiveMembers, aCutArchiveGivesTheMembersItStillHoldsThenSaysItIsBroken)
{
    const QByteArray jpeg = encodeJpeg(photoLikeImage(160, 120, 1), false);
    const std::vector<ZipFixtureMember> members = {
        {"one.jpg", jpeg, true}, {zhangSanGbk, jpeg, false, false, {}, false, true}, {"three.jpg", jpeg}};
    // The cut offset is looked up in zipBytes built from the same members.
    const QByteArray whole = zipBytes(members);
    const QString archive = path("cut.zip");
    // Cut in the third member's data: the central directory and the end record are gone.
    ASSERT_TRUE(writeZip(archive, members));
    // The first "three.jpg" in the bytes is the name in its local header, which precedes the
    // central directory; nine bytes skip that name, and half the picture more cuts in the middle
    // of its data.
    ASSERT_TRUE(cutFile(archive, whole.indexOf("three.jpg") + 9 + jpeg.size() / 2));
    bool broken = false;
    QString error;
    // All three members come back, the cut one included, found from the local headers alone.
    EXPECT_EQ(listing(archive, &broken, &error), (QStringList{"one.jpg", files::nameFromBytes(zhangSanGbk), "three.jpg"}));
    EXPECT_TRUE(broken);
    // The error text is kept to show that the walk and the stream report this same reason.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAllOf(archive + "/one.jpg"), jpeg);
    EXPECT_EQ(readAllOf(archive + QLatin1Char('/') + files::nameFromBytes(zhangSanGbk)), jpeg);
    ReadBuffer buffer;
    // The cut member reads short and so is Damaged.
    EXPECT_EQ(examinePictureFile(archive + "/three.jpg", buffer).verdict, PictureVerdict::Damaged);

    // Walked, the broken rest comes after the members reached, once.
    QStringList visited;
    QStringList brokenCalls;
    walkFolder(
        archive, [&visited](const QString& folder, const QString& name) { visited << folder + name; },
        [&brokenCalls](const QString& a, const QString& reason) { brokenCalls << a + " " + reason; });
    // Each of the three members is visited, and the broken callback fires once with the listing's
    // error.
    EXPECT_EQ(visited.size(), 3);
    EXPECT_EQ(brokenCalls, QStringList{archive + " " + error});

    FolderStream stream;
    ASSERT_TRUE(stream.open(archive, false));
    QStringList streamed;
    QString entry;
    int folderError = 0;
    // After the members the stream yields the archive itself with error -1.
    while (stream.next(entry, folderError))
        streamed << entry + QLatin1Char(' ') + QString::number(folderError);
    EXPECT_EQ(streamed, (QStringList{archive + "/one.jpg 0", archive + QLatin1Char('/') + files::nameFromBytes(zhangSanGbk) + " 0",
                                     archive + "/three.jpg 0", archive + " -1"}));
    EXPECT_EQ(stream.brokenReason(), error);

    // Cut inside its first local header, nothing can be reached: no archive at all.
    ASSERT_TRUE(cutFile(archive, 20));
    EXPECT_FALSE(files::ArchiveListing().open(archive));
    EXPECT_FALSE(stream.open(archive, false));
    EXPECT_FALSE(stream.errorText().isEmpty());
}

TEST_F(ArchiveMembers, walksListAnArchiveLikeAFolder)
{
    const QString archive = path("photos.zip");
    // The last member has no folder entries of its own; its folders come only from its path.
    ASSERT_TRUE(writeZip(archive, {{"b.jpg", "b"},
                                   {idPhotoFolderGbk, {}},
                                   {idPhotoFolderGbk + zhangSanGbk, "z"},
                                   {"A.jpg", "a"},
                                   {"sub/deeper/c.jpg", "c"}}));
    // Keeps the stored trailing slash, so appending a name gives the member's path.
    const QString gbkFolder = files::nameFromBytes(idPhotoFolderGbk);
    QStringList visited;
    // The callback gets each member's folder, ending in a slash, and its name; the folder entry
    // itself is never visited.
    EXPECT_EQ(walkFolder(archive, [&visited](const QString& f, const QString& name) { visited << f + "|" + name; }),
              archive + "/");
    // Name order over the members' whole paths, as the pages list a folder.
    EXPECT_EQ(visited, (QStringList{archive + "/|A.jpg", archive + "/|b.jpg", archive + "/sub/deeper/|c.jpg",
                                    archive + "/" + gbkFolder + "|" + files::nameFromBytes(zhangSanGbk)}));

    // Streams keep the archive's order, unlike the walk's name order.
    struct Case {
        bool recursive;
        QStringList members; // archive order
    } cases[] = {
        {false, {"b.jpg", "A.jpg"}},
        {true, {"b.jpg", gbkFolder + files::nameFromBytes(zhangSanGbk), "A.jpg", "sub/deeper/c.jpg"}},
    };
    for (const Case& c : cases) {
        FolderStream stream;
        ASSERT_TRUE(stream.open(archive, c.recursive));
        QStringList streamed;
        QString entry;
        int error = 0;
        // An intact archive gives error 0 for every entry.
        while (stream.next(entry, error)) {
            EXPECT_EQ(error, 0);
            streamed << entry.mid(archive.size() + 1);
        }
        EXPECT_EQ(streamed, c.members) << "recursive " << c.recursive;
    }
}

TEST_F(ArchiveMembers, noMemberIsEverRemovedOrTrashedAndAnArchiveOfNothingCannotBeOpened)
{
    const QString archive = path("keep.zip");
    ASSERT_TRUE(writeZip(archive, {{"x.jpg", "x"}}));
    // The archive's bytes before the attempts, to prove neither call changed them.
    const QByteArray before = readAllOf(archive);
    EXPECT_FALSE(files::removeFile(archive + "/x.jpg"));
    EXPECT_EQ(moveToTrash(archive + "/x.jpg"), TrashOutcome::Failed);
    EXPECT_EQ(readAllOf(archive), before);
    EXPECT_EQ(readAllOf(archive + "/x.jpg"), "x");

    // Starting with the zip signature letters is not enough to open.
    ASSERT_TRUE(files::writeWhole(path("fake.zip"), "PK but not really an archive"));
    files::ArchiveListing list;
    EXPECT_FALSE(list.open(path("fake.zip")));
    EXPECT_FALSE(list.error().isEmpty());
}

TEST_F(ArchiveMembers, aChangedArchiveIsReadAgain)
{
    const QString archive = path("changing.zip");
    ASSERT_TRUE(writeZip(archive, {{"first.jpg", "1"}}));
    EXPECT_EQ(readAllOf(archive + "/first.jpg"), "1");
    // Rewritten immediately, so the new archive may carry the same modification second as the old
    // one.
    ASSERT_TRUE(writeZip(archive, {{"second.jpg", "22"}}));
    // The same second: the size and the nanoseconds still tell the archives apart.
    EXPECT_EQ(readAllOf(archive + "/second.jpg"), "22");
    // The old member is gone, so the old listing was not reused.
    EXPECT_EQ(readAllOf(archive + "/first.jpg"), "<unreadable>");
}

} // namespace
