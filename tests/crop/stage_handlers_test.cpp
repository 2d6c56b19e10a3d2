// The stage's handlers: the zoom's limits and their messages, and dropped files.
#include <QTemporaryDir>

#include "base/files.h"
#include "crop/stage_geometry.h"
#include "scripted_dialogs.h"
#include "stage_fixture.h"

namespace {

enum Act { In, Out, WheelUp, WheelDown, WheelNone };

class StageHandlers : public StageFixture {
protected:
    std::shared_ptr<ScriptedDialogs::Script> script = std::make_shared<ScriptedDialogs::Script>();
    ScriptedDialogs dialogs{script};

    void act(Act a)
    {
        switch (a) {
        case In: onZoomInClicked(stage, dialogs, nullptr); break;
        case Out: onZoomOutClicked(stage, dialogs, nullptr); break;
        case WheelUp: onStageWheelTurned(stage, dialogs, nullptr, 3); break;
        case WheelDown: onStageWheelTurned(stage, dialogs, nullptr, -2); break;
        case WheelNone: onStageWheelTurned(stage, dialogs, nullptr, 0); break;
        }
    }
};

const QString tooLarge = QStringLiteral("不能再大了，");
const QString tooSmall = QStringLiteral("不能再小了，");

} // namespace

TEST_F(StageHandlers, zoomStepsStayWithinTheirLimitsAndSayWhy)
{
    const QByteArray item = plainPicture(1000, 800);
    const struct {
        const char* what;
        bool fromItem; // start at 250 after showing an item, else at 1000 from start-up
        Act step;
        int times;
        int zoom;
        QStringList messages;
    } rows[] = {
        {"three out from 250", true, Out, 3, 100, {}},
        {"a fourth out is refused", true, Out, 4, 100, {tooSmall}},
        {"ten in from 1000", false, In, 10, 1500, {}},
        {"twenty in reach 2000", false, In, 20, 2000, {}},
        {"the next is refused", false, In, 22, 2000, {tooLarge, tooLarge}},
        {"a wheel turn away is one step in", false, WheelUp, 1, 1050, {}},
        {"a wheel turn back is one step out", false, WheelDown, 1, 950, {}},
        {"no wheel distance, no step", false, WheelNone, 1, 1000, {}},
        {"the wheel meets the same limit", true, WheelDown, 4, 100, {tooSmall}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        stage.destroySprite(gSpriteId);
        resetStageGlobals();
        setUpStage(stage);
        if (r.fromItem)
            showPictureOnStage(stage, item);
        script->log.messages.clear();
        for (int i = 0; i < r.times; ++i)
            act(r.step);
        EXPECT_EQ(gZoom, r.zoom);
        EXPECT_EQ(script->log.messages, r.messages);
        // The stage shows the zoom that stood, on both axes.
        const QSize picture = r.fromItem ? QSize(1000, 800) : QSize(460, 819);
        EXPECT_EQ(size(), QSize(stage_geometry::zoomedLength(picture.width(), r.zoom),
                                stage_geometry::zoomedLength(picture.height(), r.zoom)));
    }
}

TEST_F(StageHandlers, aDroppedFileReplacesOnlyThePicture)
{
    QTemporaryDir dir;
    const QString picture = dir.path() + "/" + files::nameFromBytes("\xB2\xE2.png");
    const QString text = dir.path() + "/note.txt";
    ASSERT_TRUE(files::writeWhole(picture, plainPicture(1000, 800)));
    ASSERT_TRUE(files::writeWhole(text, "not a picture"));
    const struct {
        const char* what;
        QString dropped;
        QSize size; // at the start-up angle and zoom
    } rows[] = {
        {"a picture, by its own bytes", picture, {800, 1000}},
        {"a file that is no picture", text, {0, 0}},
        {"several files", picture + "\r\n" + text + "\r\n", {0, 0}},
        {"one file of several", picture + "\r\n", {0, 0}},
        {"a missing file", dir.path() + "/gone.png", {0, 0}},
        {"a folder", dir.path(), {0, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        stage.moveSprite(gSpriteId, 7, -3);
        onFilesDropped(stage, r.dropped);
        EXPECT_EQ(size(), r.size);
        EXPECT_EQ(corner(), QPoint(7, -3));
        EXPECT_EQ(gZoom, 1000);
        EXPECT_EQ(gAngle, 90);
    }
    files::removeFile(picture); // QTemporaryDir cannot remove a name that is not UTF-8
}

TEST_F(StageHandlers, theEndRemovesTheSprite)
{
    onStageDestroying(stage);
    EXPECT_EQ(size(), QSize(0, 0));
    const QByteArray bmp = stage.snapshotArea(0, 0, 1, 1);
    EXPECT_EQ(QColor(quint8(bmp[56]), quint8(bmp[55]), quint8(bmp[54])), stage.backgroundColour());
}
