/*
 * Answers every size probe with 0 by 0 and makes decoder configuration do nothing.
 */
#include "app/image_probe.h"
// Stub until the probe lands.
int probeImageWidth(const QByteArray& bytes) { return probeImageSize(bytes).width(); }
int probeImageHeight(const QByteArray& bytes) { return probeImageSize(bytes).height(); }
QSize probeImageSize(const QByteArray&) { return {0, 0}; }
void configureImageDecoding() {}
