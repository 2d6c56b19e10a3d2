#pragma once
#include <cstdio>

// Picture decoders talk: libpng warns about every odd colour profile, libtiff and libjpeg
// about every damaged file. A desktop program keeps that out of its output; whatever else
// the program or the toolkit reports still goes through. Call it again once libtiff has been
// loaded later (by a module), so that libtiff is quieted too.
void quietDecoderChatter();

// libpng reports a damaged file on standard error by itself, past every handler of the
// toolkit's. The window's process lets standard error through a filter that drops those
// lines and passes everything else on. Not for tests: a crash report must never wait in it.
void filterDecoderLinesFromStandardError();

// The same filter for the command line, without a process or a pipe: for the life of this
// object the C library's standard error stream (which the decoders and the toolkit print to)
// is a filtering stream in front of the descriptor. The descriptor itself is left alone, so
// whatever is written to it directly, a crash report above all, goes straight out and is
// never held. A line is held only while it still begins like a decoder's, a few bytes at
// most. Make it first thing in main, before any thread starts.
class DecoderLineFilterStream {
public:
    DecoderLineFilterStream();
    ~DecoderLineFilterStream();
    // Puts the stream back; true when every line it passed on was written (false on a full
    // or broken standard error).
    bool finish();
    DecoderLineFilterStream(const DecoderLineFilterStream&) = delete;
    DecoderLineFilterStream& operator=(const DecoderLineFilterStream&) = delete;

private:
    std::FILE* original_ = nullptr;
    std::FILE* filtered_ = nullptr;
};
