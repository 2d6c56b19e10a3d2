#pragma once
// Picture decoders talk: libpng warns about every odd colour profile, libtiff and libjpeg
// about every damaged file. A desktop program keeps that out of its output; whatever else
// the program or the toolkit reports still goes through.
void quietDecoderChatter();

// libpng reports a damaged file on standard error by itself, past every handler of the
// toolkit's. The window's process lets standard error through a filter that drops those
// lines and passes everything else on. Not for tests: a crash report must never wait in it.
void filterDecoderLinesFromStandardError();

// The same filter for the command line, as a process of its own for the life of this object:
// a crash report written last still comes through when the program dies, and at the end
// standard error is put back and the filter waited for, so that every line is out before
// the program's status is. Make it first thing in main, before any thread starts.
class DecoderLineFilterProcess {
public:
    DecoderLineFilterProcess();
    ~DecoderLineFilterProcess();
    // Puts standard error back and waits for the filter; true when every line it passed on
    // was written (false on a full or broken standard error).
    bool finish();
    DecoderLineFilterProcess(const DecoderLineFilterProcess&) = delete;
    DecoderLineFilterProcess& operator=(const DecoderLineFilterProcess&) = delete;

private:
    int original_ = -1;
    int child_ = -1;
};
