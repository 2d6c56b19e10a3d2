#pragma once
// How a decode within the budget ended.
enum class DecodeOutcome {
    Decoded,
    Refused,   // no decoder could read it
    Broken,    // the decoder read it and reported its data broken
    TooLarge,  // over the decoder's limit, or more than the whole budget
    Cancelled,
};
