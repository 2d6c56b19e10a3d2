#include "crop/crop_list.h"

#include "base/gui_call.h"

namespace {
// Runs `fn` with the model on the GUI thread; `fallback` when that cannot happen.
template <class F, class R>
R onModel(const QPointer<CropListModel>& model, F fn, R fallback)
{
    if (isGuiThread())
        return model ? fn(*model) : fallback;
    const std::optional<R> result = readOnGui([model, fn, fallback] { return model ? fn(*model) : fallback; });
    return result.value_or(fallback);
}
} // namespace

int CropList::appendItem() const
{
    return onModel(model, [](CropListModel& m) { return m.appendItem(); }, -1);
}

void CropList::setText(int position, int column, const QString& text) const
{
    onModel(model, [position, column, text](CropListModel& m) { return m.setText(position, column, text), true; }, false);
}

QString CropList::text(int position, int column) const
{
    return onModel(model, [position, column](CropListModel& m) { return m.text(position, column); }, QString());
}

int CropList::count() const
{
    return onModel(model, [](CropListModel& m) { return m.count(); }, 0);
}

void CropList::removeItem(int position) const
{
    onModel(model, [position](CropListModel& m) { return m.removeItem(position), true; }, false);
}

void CropList::removeAll() const
{
    onModel(model, [](CropListModel& m) { return m.removeAll(), true; }, false);
}

int CropList::find(const QString& text, int column) const
{
    return onModel(model, [text, column](CropListModel& m) { return m.find(text, column); }, -1);
}
