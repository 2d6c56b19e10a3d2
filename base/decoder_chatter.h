#pragma once
// Picture decoders talk: libpng warns about every odd colour profile, libtiff and libjpeg
// about every damaged file. A desktop program keeps that out of its output; whatever else
// the program or the toolkit reports still goes through.
void quietDecoderChatter();

// libpng reports a damaged file on standard error by itself, past every handler of the
// toolkit's. The window's process lets standard error through a filter that drops those
// lines and passes everything else on. Not for tests: a crash report must never wait in it.
void filterDecoderLinesFromStandardError();
