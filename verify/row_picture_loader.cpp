#include "verify/row_picture_loader.h"

#include "base/worker_hold.h"
#include "picture/display_decode.h"
#include "picture/picture_check.h"

WorkerHold& rowPictureHold()
{
    static WorkerHold hold;
    return hold;
}

RowPictureLoader::RowPictureLoader(QSize box, QObject* parent) : QObject(parent), box(box)
{
    pool.setMaxThreadCount(1);
}

void RowPictureLoader::load(const QString& path, const QString& name)
{
    // Copies only: the path, the name and the box. The loader itself is reached on the GUI
    // thread alone, by the call the messenger carries there while the load is the wanted one.
    latest.start(pool, [this, path, name, box = box](WorkMessenger& messenger, std::stop_token superseded) {
        rowPictureHold().pass();
        if (superseded.stop_requested())
            return;
        DisplayRequest request;
        request.box = box;
        RowPicture shown{path, name, decodeFileForDisplay(path, request, superseded).image, {}};
        if (!superseded.stop_requested())
            shown.measured = probePictureFile(path);
        if (!superseded.stop_requested())
            messenger.send([this, shown] {
                latest.finish(); // the load is over
                emit pictureReady(shown);
            });
    });
}
