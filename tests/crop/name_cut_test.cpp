// Cutting names at ".": the pieces, the first piece, and names that are not UTF-8.
#include <gtest/gtest.h>

#include "base/files.h"
#include "crop/name_cut.h"
#include "qt_print.h"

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
        QString first = "stale";
        EXPECT_EQ(firstDotPiece(r.text, first), !r.pieces.isEmpty()) << r.text.toStdString();
        EXPECT_EQ(first, r.pieces.value(0)) << r.text.toStdString();
    }
}

TEST(NameCut, namesThatAreNotUtf8KeepTheirBytes)
{
    const QString name = files::nameFromBytes("\xD5\xD5\xC6\xAC.2020.jpg"); // GBK "照片"
    QString first;
    ASSERT_TRUE(firstDotPiece(name, first));
    EXPECT_EQ(files::nameToBytes(first), QByteArray("\xD5\xD5\xC6\xAC"));
    EXPECT_EQ(files::nameToBytes(cutAtDots(name).value(0)), QByteArray("\xD5\xD5\xC6\xAC"));
}
