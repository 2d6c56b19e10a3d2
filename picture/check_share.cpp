/*
 * Turns a budget share's outcome into the check's verdict.
 */
#include "picture/check_share.h"

PictureVerdict takeCheckShare(std::optional<BudgetShare>& share, qint64 need, std::stop_token stop)
{
    // emplace first destroys any share already held, giving its bytes back before the new wait.
    share.emplace(need, stop);
    switch (share->outcome()) {
    case BudgetShare::Outcome::Granted:
        return PictureVerdict::Picture;
    case BudgetShare::Outcome::TooLarge:
        return PictureVerdict::TooLargeToJudge;
    case BudgetShare::Outcome::Cancelled:
        break;
    }
    return PictureVerdict::NoPicture;
}
