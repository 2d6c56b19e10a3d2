// The command line's standard error: decoder lines dropped however they are written, the
// program's own lines passed on at once, and what is written past the stream (a crash
// report) never held.
#include <gtest/gtest.h>

#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/decoder_chatter.h"

namespace {
struct ChildRun {
    QByteArray err; // what reached the descriptor
    int status = 0; // as waitpid gives it
};

// Runs `body` in a child whose standard error goes to `target` (a file the parent reads
// back, or /dev/full), with the filter in place.
template <class Body>
ChildRun inChild(const char* target, Body body)
{
    char file[] = "/tmp/decoder-line-filter-XXXXXX";
    const int caught = ::mkstemp(file);
    const pid_t child = ::fork();
    if (child == 0) {
        const int to = target ? ::open(target, O_WRONLY) : caught;
        ::dup2(to, STDERR_FILENO);
        DecoderLineFilterStream filter;
        body(filter);
        ::_exit(filter.finish() ? 0 : 1);
    }
    ChildRun run;
    ::waitpid(child, &run.status, 0);
    char chunk[4096];
    ::lseek(caught, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(caught, chunk, sizeof chunk)) > 0;)
        run.err.append(chunk, n);
    ::close(caught);
    ::unlink(file);
    return run;
}
} // namespace

TEST(DecoderLineFilter, DropsDecoderLinesHoweverTheyArePrinted)
{
    struct Case {
        const char* label;
        std::vector<const char*> prints; // each one fputs, as the decoders print a piece at a time
        QByteArray expected;
    };
    const Case cases[] = {
        // Two workers' libpng messages, each printed as its text and then its line end.
        {"interleaved libpng", {"libpng error: IDAT: CRC error", "libpng error: IDAT: CRC error", "\n", "\n", "the program's own line\n"},
         "the program's own line\n"},
        {"libjpeg and libtiff", {"Corrupt JPEG data: 3 extraneous bytes\n", "TIFFReadDirectory: bad\n", "成功：1 失败：0\n"},
         "成功：1 失败：0\n"},
        {"a beginning cut in two", {"Corr", "upt JPEG data: bad\n", "Corr", "ect\n", "Premature", " end of JPEG file\n"}, "Correct\n"},
        {"lines shorter than any beginning", {"TIF\n", "lib\n", "x\n"}, "TIF\nlib\nx\n"},
        {"several lines in one print", {"one\nlibpng warning: iCCP\ntwo\n"}, "one\ntwo\n"},
        {"a last line without its end", {"done\n", "TI"}, "done\nTI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ChildRun run = inChild(nullptr, [&c](DecoderLineFilterStream&) {
            for (const char* text : c.prints)
                std::fputs(text, stderr);
        });
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << "every line passed on was written";
        EXPECT_EQ(run.err, c.expected);
    }
}

// The program dies with its lines printed and a report written straight to the descriptor,
// as a crash handler or a sanitizer writes it: all of it is out, nothing waits in a filter.
TEST(DecoderLineFilter, ACrashReportComesThroughWhole)
{
    const ChildRun run = inChild(nullptr, [](DecoderLineFilterStream&) {
        std::fputs("libpng warning: iCCP: known incorrect sRGB profile\n", stderr);
        std::fputs("the program's own line\n", stderr);
        const char report[] = "crash report\n";
        (void)!::write(STDERR_FILENO, report, sizeof report - 1);
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    });
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
    EXPECT_EQ(run.err, QByteArray("the program's own line\ncrash report\n"));
}

TEST(DecoderLineFilter, FinishSaysWhetherTheProgramsLinesWereWritten)
{
    struct Case {
        const char* print;
        bool written;
    };
    const Case cases[] = {{"the program's own line\n", false}, {"libpng warning: iCCP\n", true}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.print);
        const ChildRun run = inChild("/dev/full", [&c](DecoderLineFilterStream&) { std::fputs(c.print, stderr); });
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status) == 0, c.written);
    }
}
