#pragma once
// The sample page in the window: a list view of its rows, drawn by SampleDelegate, that draws
// again on the next turn whatever a screenful left for later and lays the rows out again when
// the ones drawn turned out of another height.

#include "fonts/SampleRows.h"

#include <QListView>

namespace parvane {

class SampleDelegate;

class SampleView : public QListView {
    Q_OBJECT
public:
    explicit SampleView(QWidget* parent = nullptr);

    void SetContent(SampleContent content);
    const SampleContent& Content() const;
    // The font the sample of a row is drawn in.
    QFont SampleFont(int row) const;
    // The lines the sample of a row is broken into at the view's width.
    QStringList SampleLines(int row) const;
    // The page shown was painted, and every row in view was drawn whole the last time.
    bool InViewDrawn() const;

Q_SIGNALS:
    // A paint ended with every row in view drawn whole.
    void Drawn();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SampleRowsModel* rows_;
    SampleDelegate* delegate_;
    bool painted_ = false; // since the page was set; until then nothing was measured
};

} // namespace parvane
