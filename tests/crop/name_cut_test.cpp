// Cutting names at ".": the pieces, the first piece, names that are not UTF-8, and the names
// that never name an output.
#include <gtest/gtest.h>

#include "files/files.h"
#include "crop/name_cut.h"
#include "qt_print.h"

// A dot closes the piece before it even when that piece is empty, while the text after the last
// dot counts only when it is not empty: "a." gives {"a"}, "." gives {""}, and empty text gives no
// pieces.
TEST(NameCut, piecesBeforeADotCountEvenWhenEmptyTheLastOnlyWhenNot)
{
    const struct {
        QString text;
        QStringList pieces;
    } rows[] = {
        {"photo.2020.png", {"photo", "2020", "png"}},
        {".png", {"", "png"}},
        {"a.", {"a"}},
        {"a..b", {"a", "", "b"}},
        {".", {""}},
        {"..", {"", ""}},
        {"name", {"name"}},
        {"", {}},
        {QStringLiteral("照片.备份.jpg"), {QStringLiteral("照片"), QStringLiteral("备份"), "jpg"}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(cutAtDots(r.text), r.pieces) << r.text.toStdString();
        // Starting from "stale" shows that firstDotPiece always overwrites its output: for "" it
        // returns false and still leaves the string empty, matching value(0) of an empty list.
        QString first = "stale";
        EXPECT_EQ(firstDotPiece(r.text, first), !r.pieces.isEmpty()) << r.text.toStdString();
        EXPECT_EQ(first, r.pieces.value(0)) << r.text.toStdString();
    }
}

TEST(NameCut, namesThatAreNotUtf8KeepTheirBytes)
{
    // The four bytes before the first dot must come back unchanged through firstDotPiece and
    // through the first piece of cutAtDots.
    const QString name = files::nameFromBytes("\xD5\xD5\xC6\xAC.2020.jpg"); // GBK "照片"
    QString first;
    ASSERT_TRUE(firstDotPiece(name, first));
    EXPECT_EQ(files::nameToBytes(first), QByteArray("\xD5\xD5\xC6\xAC"));
    EXPECT_EQ(files::nameToBytes(cutAtDots(name).value(0)), QByteArray("\xD5\xD5\xC6\xAC"));
}

// Only "." and "..", and names holding "/", are rejected; "..." and a name with backslashes are
// accepted.
TEST(NameCut, onlyANameOfItsOwnNamesAnOutput)
{
    const struct {
        QString name;
        bool serves;
    } rows[] = {
        {"a.jpg", true},
        {".png", true},
        {"...", true},
        {"..jpg", true},
        {"C:\\x\\a.jpg", true}, // a backslash is a byte of the name here
        {".", false},
        {"..", false},
        {"x/a.jpg", false},
        {"/", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(servesAsOutputName(r.name), r.serves) << r.name.toStdString();
}
