#pragma once
// What the stage holds of the picture it was last asked to show, once its load has ended:
// "裁剪图片" saves only from a whole picture, and says why it does not otherwise.

enum class StageHolding {
    Whole,      // the picture with every one of its pixels
    Reduced,    // shown from fewer pixels: it cannot be held whole within the decode budget
    TooLarge,   // not shown: too large to hold, in a format that cannot be read reduced
    Unreadable, // not shown: no file, or no picture in it
    Nothing,    // nothing asked for (several files dropped at once)
};
