#pragma once
// Picture decoders talk: libpng warns about every odd colour profile, libtiff and libjpeg
// about every damaged file. A desktop program keeps that out of its output; whatever else
// the program or the toolkit reports still goes through.
void quietDecoderChatter();
