// The manual page keeps up with the program: every option `batchpic --help` prints is
// described in it.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "qt_print.h"

TEST(ManualPage, DescribesEveryOptionTheHelpPrints)
{
    QProcess program;
    program.start(QStringLiteral(BATCHPIC_EXE), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitCode(), 0);
    const QString help = QString::fromUtf8(program.readAllStandardOutput());

    QFile file(QStringLiteral(BATCHPIC_MANUAL_PAGE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // roff writes a hyphen that must stay one as "\-".
    const QString page = QString::fromUtf8(file.readAll()).replace(QLatin1String("\\-"), QLatin1String("-"));

    QStringList options;
    const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    // The program's own options are on the usage lines and the lines that describe one; the
    // examples further on quote other programs' options (find, parallel, split).
    const QRegularExpression ownLine(QStringLiteral("^(Usage:|\\s+batchpic |OPTIONS:|\\s*--)"));
    for (const QString& line : help.split(QLatin1Char('\n')))
        if (ownLine.match(line).hasMatch())
            for (const QRegularExpressionMatch& m : option.globalMatch(line))
                options << m.captured(1);
    options.removeDuplicates();
    EXPECT_GE(options.size(), 6) << help.toStdString(); // --limit, --no-limit, --threads, --format, --help, --version
    for (const QString& o : options)
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("(?<![\\w-])") + QRegularExpression::escape(o) + QStringLiteral("(?![\\w-])"))))
            << o.toStdString();
    EXPECT_TRUE(page.contains(QLatin1String("batchpic verify")));
}
