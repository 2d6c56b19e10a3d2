#pragma once
// A read-only device over one file's bytes for Qt's decoders. It stops giving bytes once the
// check is cancelled, so a long decode ends at its next read instead of running to the end.
#include "picture/picture_bytes.h"

#include <QIODevice>

#include <stop_token>

class PictureDevice final : public QIODevice {
public:
    // `bytes` must outlive the device.
    PictureDevice(const PictureBytes& bytes, std::stop_token stop);
    ~PictureDevice() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    PictureBytes bytes_;
    std::stop_token stop_;
};
