/*
 * Forwards each list operation to the model through a QPointer. Once the model is destroyed, every
 * call changes nothing and answers as an empty list would: -1, an empty string or 0.
 */
#include "crop/crop_list.h"

int CropList::appendItem() const
{
    return model ? model->appendItem() : -1;
}

void CropList::setText(int position, int column, const QString& text) const
{
    if (model)
        model->setText(position, column, text);
}

QString CropList::text(int position, int column) const
{
    return model ? model->text(position, column) : QString();
}

int CropList::count() const
{
    return model ? model->count() : 0;
}

void CropList::removeItem(int position) const
{
    if (model)
        model->removeItem(position);
}

void CropList::removeAll() const
{
    if (model)
        model->removeAll();
}

int CropList::find(const QString& text, int column) const
{
    return model ? model->find(text, column) : -1;
}
