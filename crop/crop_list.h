#pragma once
// The crop list's operations as the page's handlers use them, on the GUI thread. Once the list
// is gone they change nothing and answer as an empty list would.
#include <QPointer>
#include <QString>

#include "crop/crop_list_model.h"

class CropList {
public:
    explicit CropList(CropListModel* model = nullptr) : model(model) {}

    int appendItem() const;
    void setText(int position, int column, const QString& text) const;
    QString text(int position, int column) const;
    int count() const;
    void removeItem(int position) const;
    void removeAll() const;
    int find(const QString& text, int column) const;

private:
    QPointer<CropListModel> model;
};
