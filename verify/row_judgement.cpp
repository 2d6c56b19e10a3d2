/*
 * Turns a check's verdict and the resolution limit in force into a row's resolution text, result,
 * reason and failed flag.
 */
#include "verify/row_judgement.h"

#include "base/resolution_text.h"
#include "verify/verification_texts.h"

RowOutcome judgeRow(const PictureFacts& facts, bool limitOn, int limitWidth, int limitHeight)
{
    const QString resolution = resolutionText(facts.width, facts.height);
    // Always false with the limit off; one side over is enough: 5000x3000 against 4000x4000 is
    // over on width alone.
    const bool overLimit = limitOn && (facts.width > limitWidth || facts.height > limitHeight);
    switch (facts.verdict) {
    case PictureVerdict::NoPicture:
        return {resolution, vtext::failure(), vtext::noPicture(), true};
    case PictureVerdict::Damaged:
        return {resolution, vtext::failure(), vtext::damaged(), true};
    case PictureVerdict::Encrypted:
        return {resolution, vtext::failure(), vtext::encrypted(), true};
    case PictureVerdict::TooLargeToJudge:
        // Its header is sound: over the limit it fails as any picture that size does.
        return {resolution, vtext::failure(), overLimit ? vtext::tooLarge() : vtext::tooLargeToJudge(), true};
    case PictureVerdict::Picture:
        break;
    }
    // Reached only for Picture. With the limit on, a passing row names the limit as its reason.
    if (overLimit)
        return {resolution, vtext::failure(), vtext::tooLarge(), true};
    if (limitOn)
        return {resolution, vtext::success(), vtext::withinLimit(), false};
    return {resolution, vtext::success(), vtext::pictureSound(), false};
}
