#pragma once
// Integer input for edit boxes: typed characters below code 32 pass, of the printable ones
// only "0"-"9" and "-"; text the program sets is not filtered. Numbers read as C's atoi.
#include <QObject>
#include <QString>

class QLineEdit;

class IntegerInputFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Installs the filter on the box; the filter lives as the box's child.
    static void attach(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Leading white space, an optional sign and the digits that follow; 0 when there are none.
// "12-" is 12, "" is 0, "-7x" is -7. Values beyond 32 bits are clamped.
int readInteger(const QString& text);
