#pragma once
// Puts a page into a browser a few paragraphs at a time, each turn of the event loop bounded in
// time. Laying out a page of thousands of fonts at once would freeze the window for as long as
// the text engine takes to open every one of them; this way the top shows at once and the
// window answers while the rest comes.

#include <QObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

class QTextBrowser;
class QTextDocument;

namespace parvane {

class PageFiller : public QObject {
    Q_OBJECT
public:
    // Takes the page (a document of this thread); shows nothing until Start.
    PageFiller(QTextBrowser* browser, QTextDocument* page, QObject* parent = nullptr);

    // Gives the browser a new, empty document of the page's kind and puts in what the first
    // turn allows; the rest follows turn by turn.
    void Start();
    void Stop();
    bool IsFilling() const { return next_.isValid(); }

Q_SIGNALS:
    void Filled();

private:
    void Turn();
    void CopyBlock(const QTextBlock& block);

    QTextBrowser* browser_;
    QTextDocument* page_;
    QTextCursor end_;
    QTextBlock next_;
    bool first_ = true;
    QTimer turns_;
};

} // namespace parvane
