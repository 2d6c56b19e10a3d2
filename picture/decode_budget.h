#pragma once
// One memory budget for every decode in the process. Workers decode in parallel and one
// picture may take up to the decoder's limit, so without it memory grows with the number of
// workers: each decode first takes its estimated share and gives it back when it is done.
#include <stop_token>

#include <QtGlobal>

namespace decodeBudget {

constexpr qint64 defaultTotal = qint64(1) << 30;

// The budget's size (tests make it small); shares that wait are looked at again.
void setTotal(qint64 bytes);
qint64 total();
// Bytes granted now; the most granted at once since resetPeak(); shares waiting for room.
qint64 inUse();
// Bytes of the granted ones that hold a kept picture (BudgetShare::keep) rather than a decode.
qint64 kept();
qint64 peak();
void resetPeak();
int waiting();

} // namespace decodeBudget

// One decode's share of the budget, held for the object's life.
class BudgetShare {
public:
    enum class Outcome { Granted, TooLarge, Cancelled };

    // Waits until `bytes` are free. Shares are granted in the order they were asked for, so
    // a large one is not starved by a stream of small ones; a share asked `ahead` (the picture
    // on screen) goes first as soon as it fits. More than the whole budget is TooLarge at
    // once; the wait ends as Cancelled once `stop` is requested.
    // Kept pictures leave less room, but never for ever: a share larger than the room they
    // leave is granted once nothing but kept pictures is in use, so a decode that would fit
    // the budget alone still goes while a picture stays on screen (the budget is then passed
    // by at most what is kept).
    BudgetShare(qint64 bytes, std::stop_token stop, bool ahead = false);
    ~BudgetShare();
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    Outcome outcome() const { return outcome_; }
    bool granted() const { return outcome_ == Outcome::Granted; }

    // From a decode's share to a kept picture's: lowered to `bytes` (never raised, so it never
    // waits) and counted as kept from now on, until the share goes.
    void keep(qint64 bytes);

private:
    qint64 bytes_ = 0; // held; 0 unless granted
    bool kept_ = false;
    Outcome outcome_ = Outcome::Granted;
};
