#pragma once
// The verification page's folder: the grid's set-up and the "选择" button that fills it.
#include <QString>

class VerificationGrid;
class VerificationPage;

// Brings the grid back to its titles alone, with every setting of its standing look.
void resetVerificationGrid(VerificationGrid& grid);

// Folder visitor of the verification page: appends one numbered row.
void addVerificationRow(VerificationPage& page, const QString& folder, const QString& name);

// After the members of a broken archive that could be reached: one row for the rest (the
// archive's path and name), which fails with `reason` when verified.
void addBrokenArchiveRow(VerificationPage& page, const QString& archive, const QString& reason);

// Click on "选择": asks for a folder or a .zip archive and lists its entries (an archive's
// members) in the grid.
void chooseVerificationFolder(VerificationPage& page);
