#pragma once
// The verification page's folder: the grid's set-up and the "选择" button that fills it.
#include <QString>

class VerificationGrid;
class VerificationPage;

// Brings the grid back to its titles alone, with every setting of its standing look.
void resetVerificationGrid(VerificationGrid& grid);

// Folder visitor of the verification page: appends one numbered row.
void addVerificationRow(VerificationPage& page, const QString& folder, const QString& name);

// Click on "选择": asks for a folder and lists it in the grid.
void chooseVerificationFolder(VerificationPage& page);
