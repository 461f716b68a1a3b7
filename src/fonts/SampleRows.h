#pragma once
// The sample page as the window's view shows it: a row per font of the page, in page order,
// with the font's face and name and the note of the characters its face lacks; the text, the
// size and the styles are the page's, shared by every row. Made on a worker thread from the
// request the page was written from, so the view shows exactly what the file holds.

#include "fonts/SamplePage.h"

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <vector>

namespace parvane {

class FontList;
struct FontListItem;
struct FontSampleRequest;

struct SampleContent {
    struct Row {
        const FontListItem* face = nullptr; // lives as long as fonts
        QString name; // the list's name: the page's caption and CSS family
        QString lacks; // "Lacks 12 characters: ..." or empty
    };
    QString captionFamily; // what the captions' Arial is drawn in
    // The text as typed, every line end (CR LF, CR, LF) a line separator.
    QString text;
    // The size the page asks for in points; a size the page cannot use (0, negative) is the
    // browser's default, 12.
    double points = 12;
    SampleStyle style;
    std::vector<Row> rows;
    std::shared_ptr<const FontList> fonts;
};

// The content of the page request writes, for these faces of fonts (the checked ones, in list
// order); nothing when a stop was asked for.
std::optional<SampleContent> MakeSampleContent(const FontSampleRequest& request,
    std::shared_ptr<const FontList> fonts, const std::vector<const FontListItem*>& faces,
    const RunHooks& hooks = {});

class SampleRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: "name: text" (what a screen reader reads); tooltip: the note of what the face
    // lacks.
    QVariant data(const QModelIndex& index, int role) const override;

    void SetContent(SampleContent content);
    const SampleContent& Content() const { return content_; }

private:
    SampleContent content_;
};

} // namespace parvane
