// Writes dlib's frontal face model in its plain serialised form, the bytes the program embeds
// (face_model.S): dlib ships the model compressed in a header, and unpacking it costs most of a
// second of every process that finds faces, while reading it plain takes a few milliseconds.
// Run once at build time.
#include <dlib/image_processing/frontal_face_detector.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    // Serialised anew rather than copied from the header's text, so that the bytes are the
    // plain form whatever dlib stores.
    std::ostringstream plain;
    dlib::serialize(dlib::get_frontal_face_detector(), plain);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << plain.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
