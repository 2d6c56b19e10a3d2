// Integer boxes: what typing does, what the program may set, and how numbers are read.
#include <QLineEdit>
#include <QTest>

#include "base/integer_input.h"
#include "window_fixture.h"

// Tests reach the window's boxes by object name through the fixture's control lookup.
class IntegerInputTest : public WindowFixture {};

TEST_F(IntegerInputTest, TypingKeepsDigitsMinusAndControlKeysOnly)
{
    window->show();
    // These are the five boxes that the control table marks as integer input.
    for (const char* name : {"编辑框_线程数量", "编辑框1", "编辑框2", "编辑框3", "编辑框4"}) {
        SCOPED_TRACE(name);
        auto* box = window->control<QLineEdit>(QString::fromUtf8(name));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->clear();
        // Traced: from "1a2-b 3.x" the letters, the space and the dot are dropped, leaving "12-3".
        // A minus is kept even inside a number.
        QTest::keyClicks(box, QStringLiteral("1a2-b 3.x"));
        EXPECT_EQ(box->text(), QStringLiteral("12-3"));
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QStringLiteral("12-"));
        // Text the program sets is not filtered.
        box->setText(QStringLiteral("abc"));
        EXPECT_EQ(box->text(), QStringLiteral("abc"));
    }
}

TEST_F(IntegerInputTest, InputMethodTextIsFilteredToo)
{
    auto* box = window->control<QLineEdit>(QStringLiteral("编辑框1"));
    box->clear();
    QInputMethodEvent event;
    // The full-width digit and the Chinese numeral are dropped like letters, so only the ASCII
    // digit and the minus survive.
    event.setCommitString(QStringLiteral("４五6-"));
    QCoreApplication::sendEvent(box, &event);
    EXPECT_EQ(box->text(), QStringLiteral("6-"));
}

TEST(ReadInteger, ReadsLikeAtoi)
{
    // "12-" and "-7x" stop at the first character that is not a digit. "--3" reads 0 because a
    // second sign ends the read. Values past the int range clamp to its limits instead of
    // wrapping.
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"10", 10}, {"  42", 42}, {"12-", 12}, {"-7x", -7}, {"+5", 5}, {"--3", 0},
        {"abc", 0}, {"0500", 500}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(readInteger(QString::fromUtf8(text)), value) << text;
}
