#pragma once
// A path box that a chooser fills. The box shows the chosen path as a person reads it (a
// GBK name decoded), and the path itself is kept with its real bytes: the shown text of a
// GBK "测试" cannot be told from a UTF-8 "测试" beside it, so reading the box back would
// pick the wrong folder. Only text the user typed over the box is read from the text.
#include <QString>

class QLineEdit;

class ChosenPath {
public:
    explicit ChosenPath(QLineEdit* box) : box(box) {}

    // Keeps `path` as the chooser handed it and shows it in the box.
    void choose(const QString& path);
    // The chosen path while the box still shows it; otherwise what the box holds, typed by
    // hand, its parts that name nothing matched back to real entries
    // (files::recoverChosenPath); empty for an empty box. GUI thread.
    QString path() const;

private:
    QLineEdit* const box; // the page's, living as long as it
    QString chosen;
    QString shown; // what the box showed for `chosen`
};
