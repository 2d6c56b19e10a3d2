// The grid's operations as the verification page relies on them.
#include <QHeaderView>
#include <QScrollBar>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "verify/folder_loading.h"
#include "verify/verification_grid.h"
#include "window_fixture.h"

// Gives the tests the window's grid plus a helper that appends numbered rows.
class VerificationGridTest : public WindowFixture {
protected:
    VerificationGrid* grid() { return window->grid(); }
    // appendRow returns the new row's grid index. Row 0 is the title row, so fill(3) on a fresh
    // grid numbers rows 1, 2, 3.
    void fill(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            const int r = grid()->appendRow();
            grid()->setCellText(r, 0, QString::number(r));
        }
    }
};

TEST_F(VerificationGridTest, ResetLeavesTheTitlesWithTheirWidthsAndAlignment)
{
    VerificationGrid* g = grid();
    // A reset grid holds only the title row, across 8 columns.
    ASSERT_EQ(g->rowCount(), 1);
    ASSERT_EQ(g->columnCount(), 8);
    const std::tuple<const char*, int, int> columns[] = {
        {"编号", 40, 1}, {"文件路径", 300, 1}, {"文件名", 90, 1}, {"状态", 60, 2},
        {"分辨率", 80, 2}, {"结果", 50, 2}, {"失败原因", 120, 1}, {"验证时间", 120, 1},
    };
    for (int c = 0; c < 8; ++c) {
        // Each column is checked for its title text, pixel width and alignment value in the title
        // row.
        const auto& [title, width, align] = columns[c];
        EXPECT_EQ(g->cellText(0, c), QString::fromUtf8(title));
        EXPECT_EQ(g->columnWidthPx(c), width);
        EXPECT_EQ(g->cellAlignment(0, c), align);
    }
    EXPECT_EQ(g->currentRow(), -1);
    // A reset grid has no current row, and its cells cannot be edited.
    EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(VerificationGridTest, ColourStaysWithTheCellThroughNewText)
{
    fill(2);
    grid()->setCellText(2, 6, QStringLiteral("分辨率过高"));
    // The colour is BGR: 0x0000FF has 0xFF in its low byte, which is red, so this reads back as
    // (255, 0, 0). The colour is set over the one-cell range (2,6)–(2,6).
    grid()->setCellColour(2, 6, 2, 6, 0x0000FF);
    grid()->setCellText(2, 6, QString());
    grid()->setCellText(2, 6, QStringLiteral("分辨率正常"));
    EXPECT_EQ(grid()->cellColour(2, 6), QColor(255, 0, 0));
    EXPECT_FALSE(grid()->cellColour(1, 6).isValid());
    // The model omits the title row, so model row 1 is grid row 2, the red cell.
    const QModelIndex cell = grid()->model()->index(1, 6);
    EXPECT_EQ(grid()->model()->data(cell, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    // 0x008000 has 0x80 in its middle byte, which is green, giving (0, 128, 0).
    EXPECT_EQ(VerificationGridModel::colourFromBgr(0x008000), QColor(0, 128, 0));
}

// Only rows with an empty status count as pending. Five new rows give 5. After the moves below,
// row 4 is "正在执行" and row 5 "已完成", giving 3; emptying row 5's status gives 4.
TEST_F(VerificationGridTest, PendingCountFollowsTheStatusColumn)
{
    fill(5);
    EXPECT_EQ(grid()->pendingRowCount(), 5);
    grid()->setCellText(5, 3, QStringLiteral("正在执行"));
    grid()->setCellText(4, 3, QStringLiteral("正在执行"));
    grid()->setCellText(5, 3, QStringLiteral("已完成"));
    EXPECT_EQ(grid()->pendingRowCount(), 3);
    grid()->setCellText(5, 3, QString());
    EXPECT_EQ(grid()->pendingRowCount(), 4);
    const auto generation = grid()->generation();
    grid()->setRowCount(1);
    EXPECT_EQ(grid()->pendingRowCount(), 0);
    // Cutting the grid back to its title row drops every pending row and changes the generation
    // value.
    EXPECT_NE(grid()->generation(), generation);
}

// During a batch, the grid's own reads see new rows at once. The model's row count catches up only
// at endAppend: 3 model rows for grid rows 1 to 3.
TEST_F(VerificationGridTest, RowsAppendedInABatchAreReadableBeforeTheyShow)
{
    grid()->beginAppend();
    fill(3);
    EXPECT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(grid()->cellText(3, 0), QStringLiteral("3"));
    grid()->endAppend();
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    EXPECT_EQ(grid()->model()->data(grid()->model()->index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("3"));
}

TEST_F(VerificationGridTest, CurrentCellEventFiresOnUserMovesOnly)
{
    fill(3);
    window->show();
    int events = 0;
    QObject::connect(grid(), &VerificationGrid::currentCellChanged, [&] { ++events; });
    // setCurrentIndex is the program's own move, so no signal fires. Model row 0 is grid row 1.
    grid()->setCurrentIndex(grid()->model()->index(0, 1)); // the program's own move: no event
    EXPECT_EQ(events, 0);
    EXPECT_EQ(grid()->currentRow(), 1);

    const QRect cell = grid()->visualRect(grid()->model()->index(1, 2));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(events, 1);
    EXPECT_EQ(grid()->currentRow(), 2);
    // Clicking the cell that is already current is not counted as a move.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center()); // same cell
    EXPECT_EQ(events, 1);

    QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(grid()->currentRow(), 3);
    // Enter moves right; from the last column to the next row's first unfixed cell.
    grid()->setCurrentIndex(grid()->model()->index(1, 7));
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(grid()->currentRow(), 3);
    EXPECT_EQ(grid()->currentIndex().column(), 1);
}

TEST_F(VerificationGridTest, RightButtonIsReportedWithItsScreenPosition)
{
    fill(1);
    window->show();
    QPoint reported;
    QObject::connect(grid(), &VerificationGrid::rightButtonPressed, [&](const QPoint& p) { reported = p; });
    const QPoint at = grid()->visualRect(grid()->model()->index(0, 1)).center();
    QTest::mousePress(grid()->viewport(), Qt::RightButton, {}, at);
    // The signal carries the screen position, mapped from the viewport point where the button was
    // pressed.
    EXPECT_EQ(reported, grid()->viewport()->mapToGlobal(at));
}

TEST_F(VerificationGridTest, PressAndDragIsAUserMove)
{
    fill(4);
    window->show();
    int events = 0;
    QObject::connect(grid(), &VerificationGrid::currentCellChanged, [&] { ++events; });
    const QPoint from = grid()->visualRect(grid()->model()->index(0, 1)).center();
    const QPoint to = grid()->visualRect(grid()->model()->index(2, 1)).center();
    QTest::mousePress(grid()->viewport(), Qt::LeftButton, {}, from);
    // The move is built by hand so that buttons() reports the left button as held, which makes it
    // count as a drag.
    QMouseEvent drag(QEvent::MouseMove, to, grid()->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(grid()->viewport(), &drag);
    QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(grid()->currentRow(), 3);
    // The press moves the current cell to grid row 1 and the drag moves it to grid row 3, so two
    // signals fire.
    EXPECT_EQ(events, 2) << "the press and the drag each moved the current cell";
}

TEST_F(VerificationGridTest, RightClickOnTheTitlesOrTheNumbersOpensTheMenuToo)
{
    fill(2);
    window->show();
    QList<QPoint> reported;
    QObject::connect(grid(), &VerificationGrid::rightButtonPressed, [&](const QPoint& p) { reported << p; });
    // Presses land on both header viewports, not on the cell area.
    QWidget* targets[] = {grid()->horizontalHeader()->viewport(), grid()->verticalHeader()->viewport()};
    for (QWidget* target : targets)
        QTest::mousePress(target, Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[0], targets[0]->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(reported[1], targets[1]->mapToGlobal(QPoint(5, 5)));
}

TEST_F(VerificationGridTest, FiveDigitNumbersFitAndTheCurrentCellReadsBlack)
{
    // The 12000 rows are added in one batch, so the model is updated once at endAppend.
    grid()->beginAppend();
    fill(12000);
    grid()->endAppend();
    window->show();
    const QFontMetrics metrics(grid()->verticalHeader()->font());
    // The number column must be wider than the advance of "12000", the widest number shown.
    EXPECT_GT(grid()->verticalHeader()->width(), metrics.horizontalAdvance(QStringLiteral("12000")));

    grid()->setCurrentIndex(grid()->model()->index(0, 1));
    // A run of wide glyphs puts text pixels all across the current cell, so the scan below is
    // bound to cross some of them.
    grid()->setCellText(1, 1, QStringLiteral("mmmmmmmm"));
    const QImage shot = grid()->viewport()->grab().toImage();
    const QRect cell = grid()->visualRect(grid()->model()->index(0, 1));
    int darkest = 255;
    // Scans one pixel row through the middle of the cell; a gray level below 80 on that row means
    // the current cell's text is drawn dark.
    for (int x = cell.left(); x < cell.right(); ++x)
        darkest = std::min(darkest, qGray(shot.pixel(x, cell.center().y())));
    EXPECT_LT(darkest, 80) << "the current cell's text is drawn dark, not white";
}

TEST_F(VerificationGridTest, NumberColumnStaysInPlaceWhenScrolledSideways)
{
    fill(3);
    window->show();
    QHeaderView* numbers = grid()->verticalHeader();
    const QRect before = numbers->geometry();
    // Scrolled fully right; the next assertion checks there was room to scroll at all.
    grid()->horizontalScrollBar()->setValue(grid()->horizontalScrollBar()->maximum());
    ASSERT_GT(grid()->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(numbers->isVisible());
    EXPECT_EQ(numbers->geometry(), before);
    EXPECT_EQ(numbers->width(), 40);
    // Model row 2 is numbered "3", the same number fill wrote into grid row 3's column 0.
    EXPECT_EQ(grid()->model()->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("3"));
    EXPECT_EQ(grid()->cellText(3, 0), QStringLiteral("3"));
}
