#pragma once
// Frontal faces in a picture, found with dlib's face detector (gradient histograms and a linear
// model built into the program, no model file). A search takes tens of milliseconds on an
// 800-pixel picture: call it from a worker, never on the GUI thread. Safe from several threads
// at once: each thread searches with a detector of its own.
#include <QImage>
#include <QRect>

#include <vector>

// The longest side searched: a larger picture is searched on a reduced copy.
constexpr int faceSearchSide = 800;
// The longest side of a second, closer search of a picture where faceSearchSide found no face:
// faces down to a twentieth of the picture's longer side, as in a half-figure shot, are found
// there, for four times the search's time.
constexpr int closerFaceSearchSide = 1600;

// The boxes of the frontal faces in `picture` (each about as wide as tall, from the brows to
// the chin), in the picture's own pixels; a box may reach past the picture's edges. A picture
// whose longer side exceeds `side` is searched on a copy reduced to it. Faces smaller than about
// 80 pixels on the searched copy are not found. Empty for a null picture.
std::vector<QRect> findFaces(const QImage& picture, int side = faceSearchSide);

// Builds the detector from the model stored in the program, a few milliseconds the first time in
// the process; later calls, and searches, find it built. A worker may call it early so that the
// first picture does not wait.
void prepareFaceFinder();
