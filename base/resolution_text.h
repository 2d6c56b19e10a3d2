#pragma once
// How a picture's size reads wherever the program shows it: width "*" height, as in 1024*768.
#include <QString>

inline QString resolutionText(int width, int height)
{
    return QString::number(width) + QLatin1Char('*') + QString::number(height);
}
