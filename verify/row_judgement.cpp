#include "verify/row_judgement.h"

#include "base/resolution_text.h"
#include "verify/verification_texts.h"

RowOutcome judgeRow(const PictureFacts& facts, bool limitOn, int limitWidth, int limitHeight)
{
    const QString resolution = resolutionText(facts.width, facts.height);
    if (facts.verdict == PictureVerdict::NoPicture)
        return {resolution, vtext::failure(), vtext::noPicture(), true};
    if (facts.verdict == PictureVerdict::Damaged)
        return {resolution, vtext::failure(), vtext::damaged(), true};
    if (limitOn && (facts.width > limitWidth || facts.height > limitHeight))
        return {resolution, vtext::failure(), vtext::tooLarge(), true};
    if (limitOn)
        return {resolution, vtext::success(), vtext::withinLimit(), false};
    return {resolution, vtext::success(), vtext::pictureSound(), false};
}
