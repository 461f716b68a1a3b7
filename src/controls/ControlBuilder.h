#pragma once
// A tool window's controls made from one table: each row names a control and says what it shows,
// its tooltip, the heading that names it, its picture and its least size; the rows stand in tab
// order. The window keeps its layout in code and takes the controls from the builder:
//
//     const ControlDesign kControls[] = {
//         Control("txtFind").Heading("hdgFind", "Enter the phrase ..."),
//         Control("chkMatchCase").Text("Match case").Tip("Find the phrase only with ..."),
//         Control("cmdFind").Text("&Find Only").Least(1935, 375),
//         Control("lvwResults").Named("Results"),
//     };
//     ControlBuilder ui(this, kControls);
//     txtFind_ = ui.Make<QLineEdit>("txtFind");    // its heading: ui.HeadingOf("txtFind")
//     cmdFind_ = ui.Make<QPushButton>("cmdFind");  // a tool button: bold, never the default
//     ...
//     ui.SetTabOrder();                            // in row order, hand-made controls too
//
// A row named "chkExtension_*" stands for the numbered group chkExtension_0, chkExtension_1, ...
// (captions from data): each is made with that row, and they follow in the tab order by number.
//
// What a row gives each kind of control: a button, check box, radio button or group box shows
// Text; a field with a Heading gets a heading label (bold unless PlainHeading) that is its buddy
// and its accessible name; Named gives the accessible name of a control that has no caption (a
// list, a grid), Tip the tooltip (and the accessible name of a picture button); Icon a picture of
// the image store; Least the least size in twips (never below what the caption needs); Colour a
// button's background.

#include <QAnyStringView>
#include <QBoxLayout>
#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

class QLabel;
class QTreeView;

namespace parvane {

struct ControlDesign {
    const char* name = nullptr;
    const char* text = nullptr;
    const char* headingName = nullptr;
    const char* headingText = nullptr;
    const char* tip = nullptr;
    const char* accessibleName = nullptr;
    const char* iconKey = nullptr;
    QSize leastTwips;
    QColor colour;
    bool plainHeading = false;

    ControlDesign Text(const char* caption) const { return With(&ControlDesign::text, caption); }
    ControlDesign Heading(const char* objectName, const char* caption) const
    {
        return With(&ControlDesign::headingName, objectName)
            .With(&ControlDesign::headingText, caption);
    }
    ControlDesign PlainHeading() const { return With(&ControlDesign::plainHeading, true); }
    ControlDesign Tip(const char* tooltip) const { return With(&ControlDesign::tip, tooltip); }
    ControlDesign Named(const char* name) const
    {
        return With(&ControlDesign::accessibleName, name);
    }
    ControlDesign Icon(const char* key) const { return With(&ControlDesign::iconKey, key); }
    ControlDesign Least(int widthTwips, int heightTwips) const
    {
        return With(&ControlDesign::leastTwips, QSize(widthTwips, heightTwips));
    }
    ControlDesign Colour(int red, int green, int blue) const
    {
        return With(&ControlDesign::colour, QColor(red, green, blue));
    }

private:
    template<class T> ControlDesign With(T ControlDesign::*member, T value) const
    {
        ControlDesign row = *this;
        row.*member = std::move(value);
        return row;
    }
};

// A row for the control of that object name.
inline ControlDesign Control(const char* objectName)
{
    ControlDesign row;
    row.name = objectName;
    return row;
}

class ControlBuilder {
public:
    ControlBuilder(QWidget* window, std::span<const ControlDesign> rows);

    // The control of the row of that name, made as the row says, a child of parent (the window
    // when none is given). A name without a row is a fault of the window: the program stops.
    template<class T> T* Make(QAnyStringView name, QWidget* parent = nullptr)
    {
        static_assert(std::is_base_of_v<QWidget, T>);
        T* control = new T(parent ? parent : window_);
        Apply(control, Row(name), name.toString());
        return control;
    }
    // Gives a control made by hand (a composite, a view with a delegate) what its row says.
    void Apply(QWidget* control, QAnyStringView name);

    // The heading made for the field of that name.
    QLabel* HeadingOf(QAnyStringView name) const;

    // Chains the tab order through the rows' controls in row order; rows whose control was not
    // made are passed over.
    void SetTabOrder() const;

private:
    const ControlDesign& Row(QAnyStringView name) const;
    void Apply(QWidget* control, const ControlDesign& row, const QString& name);

    QWidget* window_;
    std::span<const ControlDesign> rows_;
};

// A tree view shaped as a list of rows over a model: flat, rows of one height (a long list stays
// cheap to lay out), not edited in place, and no stretching last column (the column rule sets
// every width). With ListRows::Whole a row is selected and focused as a whole.
enum class ListRows { Cells, Whole };
void ShapeAsList(QTreeView* view, ListRows rows);

// One place in a row or column of the layout: a control, a nested layout, a gap or a stretch.
struct BoxItem {
    BoxItem(QWidget* control, int stretch = 0, Qt::Alignment alignment = {})
        : widget(control)
        , factor(stretch)
        , align(alignment)
    { }
    BoxItem(QLayout* nested, int stretch = 0)
        : layout(nested)
        , factor(stretch)
    { }
    QWidget* widget = nullptr;
    QLayout* layout = nullptr;
    int gap = -1; // pixels of spacing, when neither widget nor layout
    int factor = 0;
    Qt::Alignment align;
};
BoxItem Gap(int pixels);
BoxItem Stretch(int factor = 1);

// A row or a column of items, with the spacing between them (-1: the style's) and its margins
// (none given: the style's).
//     auto* buttons = LayRow({Stretch(), cmdFind_, cmdReplace_, cmdStop_, cmdClose_}, px(240));
QHBoxLayout* LayRow(
    std::initializer_list<BoxItem> items, int spacing = -1, std::optional<QMargins> margins = {});
QVBoxLayout* LayColumn(
    std::initializer_list<BoxItem> items, int spacing = -1, std::optional<QMargins> margins = {});
// The same, set on a widget (the window, a frame) as its layout.
QHBoxLayout* LayRowOn(QWidget* widget, std::initializer_list<BoxItem> items, int spacing = -1,
    std::optional<QMargins> margins = {});
QVBoxLayout* LayColumnOn(QWidget* widget, std::initializer_list<BoxItem> items, int spacing = -1,
    std::optional<QMargins> margins = {});

} // namespace parvane
