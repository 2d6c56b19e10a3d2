// A program that loads Qt's core library, prints one line through it and ends: the least any
// program on Qt takes to start, beside which bench_command_line puts the command line's.
#include <QString>
#include <cstdio>

int main(int, char** argv)
{
    std::puts(QString::fromLocal8Bit(argv[0]).toLocal8Bit().constData());
    return 0;
}
