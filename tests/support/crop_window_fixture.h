#pragma once
// The real window shown on its crop page, with the home folder (and so the desktop's trash)
// in a folder of the test's own, restored and emptied afterwards.
#include <QByteArray>
#include <QTemporaryDir>

#include "app/tab_control.h"
#include "files/files.h"
#include "scratch_folder.h"
#include "window_fixture.h"

class CropWindowFixture : public WindowFixture {
protected:
    QTemporaryDir home;

    void SetUp() override
    {
        savedHome = qgetenv("HOME");
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        WindowFixture::SetUp();
        window->show();
        window->tabs()->setCurrentIndex(1);
    }
    void TearDown() override
    {
        files::faults::clear();
        WindowFixture::TearDown();
        emptyFolder(home.path());
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
    }

private:
    QByteArray savedHome;
    QByteArray savedData;
};
