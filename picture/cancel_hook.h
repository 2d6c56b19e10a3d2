#pragma once
// How a long check learns that its result is no longer wanted (the window is closing): a
// plain function, asked often, that must be cheap and take no lock.
using CancelHook = bool (*)();
