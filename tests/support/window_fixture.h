#pragma once
// Builds the real main window the way start-up does, with scripted dialogs, and releases
// everything after the test.
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/frame.h"
#include "base/globals.h"
#include "app/main_window.h"
#include "qt_print.h"
#include "scripted_dialogs.h"
#include "verify/row_picture_loader.h"
#include "verify/verification_page.h"

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        configureProcess();
        constructGlobals();
        script = std::make_shared<ScriptedDialogs::Script>();
        window = createMainWindow(std::make_unique<ScriptedDialogs>(script));
    }
    void TearDown() override
    {
        if (window)
            onMainWindowDestroying(*window);
        window.reset();
        releaseGlobals();
    }

    // A control of the window by its name, as the user finds it.
    template <class T> T* control(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // Waits until the row picture asked for last is shown (20 s at most); false when it is not.
    bool rowPictureShown() const
    {
        return QTest::qWaitFor([this] { return !window->verificationPage()->rowPictures->busy(); }, 20000);
    }

    std::shared_ptr<ScriptedDialogs::Script> script;
    std::unique_ptr<MainWindow> window;
};
