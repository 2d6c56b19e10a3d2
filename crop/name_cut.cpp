#include "crop/name_cut.h"

QStringList cutAtDots(const QString& text)
{
    QStringList pieces = text.split(QLatin1Char('.'));
    // split leaves one empty piece after a trailing "." (and one for the empty text).
    if (!pieces.isEmpty() && pieces.back().isEmpty())
        pieces.removeLast();
    return pieces;
}

bool firstDotPiece(const QString& text, QString& piece)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (text.isEmpty()) {
        piece.clear();
        return false;
    }
    piece = dot < 0 ? text : text.left(dot);
    return true;
}

bool servesAsOutputName(const QString& name)
{
    return name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'));
}
