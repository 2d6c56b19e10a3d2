#pragma once
// The program's one window: both pages with every control, built from the control table,
// and the two hidden menus that only ever pop up. Controls are found by their names.
#include <QHash>
#include <QWidget>
#include <memory>
#include <vector>

#include "base/dialogs.h"

class QMenu;
class TabControl;
class VerificationGrid;
class VerificationPage;
class CropPage;

// What kind of control a table row builds.
enum class ControlKind {
    PushButton, ImageButton, EditBox, Label, TransparentLabel, CheckBox, GroupBox, PictureBox,
    ShapeBox, Canvas, DataGrid, ReportList, ListBox, SpriteBox, Sprite, DropTarget, FileDialog,
};

enum ControlFlag : unsigned {
    NoFlags = 0,
    ReadOnly = 1,      // shows text the program sets; the user cannot edit it
    Disabled = 2,
    IntegerInput = 4,
    Hidden = 8,        // present, never shown
};

// One row of the control table. `parent` is "page0", "page1", "window" or a control's name.
struct ControlSpec {
    const char* name;
    ControlKind kind;
    const char* parent;
    int left, top, width, height;
    const char* text;
    unsigned flags;
};

const std::vector<ControlSpec>& controlTable();
// The Qt class that stands for a control kind.
const char* controlClassName(ControlKind kind);

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>());
    ~MainWindow() override;

    // The control of that name, or null when there is none of that type.
    template <class T> T* control(const QString& name) const { return qobject_cast<T*>(controls.value(name)); }
    QWidget* control(const QString& name) const { return controls.value(name); }

    VerificationGrid* grid() const { return verificationGrid; }
    // The pages, built by the frame once the controls exist; the window owns them.
    VerificationPage* verificationPage() const { return verification; }
    void setVerificationPage(VerificationPage* page) { verification = page; }
    CropPage* cropPage() const { return crop; }
    void setCropPage(CropPage* page) { crop = page; }
    TabControl* tabs() const { return tabControl; }
    QMenu* menu(const QString& title) const;
    Dialogs& dialogs() const { return *dialogSeam; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildMenus();
    void fitLabelsBesideTheirBoxes();

    std::unique_ptr<Dialogs> dialogSeam;
    QHash<QString, QWidget*> controls;
    TabControl* tabControl = nullptr;
    VerificationGrid* verificationGrid = nullptr;
    VerificationPage* verification = nullptr;
    CropPage* crop = nullptr;
    QMenu* paramMenu = nullptr;
    QMenu* cropMenu = nullptr;
};
