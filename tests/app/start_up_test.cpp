// Start-up outside a build folder: without a display the program says what to do instead of
// aborting, and an installed program's path box starts at the home folder.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/frame.h"
#include "files/files.h"
#include "qt_print.h"

namespace {
QProcessEnvironment environmentWith(std::initializer_list<std::pair<const char*, const char*>> values)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : values)
        env.insert(QLatin1String(name), QLatin1String(value));
    return env;
}
} // namespace

TEST(StartUp, AGraphicalSessionIsADisplayOrAChosenPlatform)
{
    const std::pair<QProcessEnvironment, bool> cases[] = {
        {environmentWith({}), false},
        {environmentWith({{"HOME", "/root"}, {"TERM", "xterm"}}), false},
        {environmentWith({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}), false},
        {environmentWith({{"DISPLAY", ":0"}}), true},
        {environmentWith({{"WAYLAND_DISPLAY", "wayland-0"}}), true},
        {environmentWith({{"QT_QPA_PLATFORM", "offscreen"}}), true},
    };
    for (const auto& [env, expected] : cases) {
        SCOPED_TRACE(env.toStringList().join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(hasGraphicalSession(env), expected);
    }
}

TEST(StartUp, WithoutADisplayTheWindowSaysSoInOneLineAndExitsWithTwo)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(BATCHPIC_EXE), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit); // not the toolkit's abort
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    EXPECT_TRUE(err.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(err.contains(QLatin1String("graphical session"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("batchpic verify FOLDER"))) << err.toStdString();
}

TEST(StartUp, AnInstalledProgramsPathBoxStartsAtTheHomeFolder)
{
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    const QString home = QStringLiteral("/home/someone");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/usr/bin"), home},
        {QStringLiteral("/usr/local/bin"), home},
        {QStringLiteral("/bin"), home},
        {QStringLiteral("/opt/batchpic/bin"), home},
        {own.path(), own.path()},
        // A folder merely named like a system one is the user's.
        {own.path() + QStringLiteral("/usr"), own.path() + QStringLiteral("/usr")},
    };
    ASSERT_TRUE(QDir(own.path()).mkdir(QStringLiteral("usr")));
    for (const auto& [runDir, expected] : cases) {
        SCOPED_TRACE(runDir.toStdString());
        EXPECT_EQ(startFolder(runDir, home), expected);
    }
    // A folder the user may not write is not the user's; root writes anywhere, hence the seam.
    files::faults::deny(own.path());
    EXPECT_EQ(startFolder(own.path(), home), home);
    files::faults::clear();
}
