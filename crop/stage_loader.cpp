#include "crop/stage_loader.h"

#include "files/files.h"
#include "crop/picture_decode.h"

#include <QThreadPool>

void StageLoader::load(const QString& path, int reduction)
{
    // Copies only: the path and the reduction. The loader itself is reached on the GUI thread
    // alone, by the calls the messenger carries there while the load is the wanted one.
    latest.start(*QThreadPool::globalInstance(), [this, path, reduction](WorkMessenger& messenger, std::stop_token superseded) {
        const auto send = [this, &messenger, &superseded](const StagePicture& picture) {
            if (!superseded.stop_requested())
                messenger.send([this, picture] {
                    if (picture.whole)
                        latest.finish(); // the load is over
                    emit pictureReady(picture);
                });
        };
        StagePicture whole;
        {
            files::ReadFile file;
            QByteArray bytes;
            if (!superseded.stop_requested() && file.open(path)) {
                // The camera's thumbnail from the file's first bytes, before the rest is read.
                const StagePicture thumbnail = decodeThumbnailPicture(PictureBytes{nullptr, &file}, superseded);
                if (!thumbnail.isNull())
                    send(thumbnail);
                // A file up to the cap is read whole; a larger one is streamed from the file.
                const bool inMemory = file.size() <= stagePictureReadCap && file.readAll(bytes, stagePictureReadCap);
                const PictureBytes picture = inMemory ? PictureBytes{&bytes, nullptr} : PictureBytes{nullptr, &file};
                // A progressive JPEG's scaled decode waits for its last scan; its first comes sooner.
                const StagePicture firstScan = decodeFirstScanPicture(picture, superseded);
                if (!firstScan.isNull())
                    send(firstScan);
                if (reduction > 1) {
                    const StagePicture first = decodeFirstPicture(picture, reduction, superseded);
                    if (!first.isNull())
                        send(first);
                }
                if (!superseded.stop_requested())
                    whole = decodeWholePicture(picture, superseded);
            }
        } // the file and its bytes go before the picture is handed over
        whole.whole = true; // the end of the load, with a picture or without
        send(whole);
    });
}
