#include "fonts/PageFiller.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>

namespace parvane {

namespace {

// How long one turn may fill; the window repaints and takes keys between turns.
constexpr qint64 kTurnMilliseconds = 12;

} // namespace

PageFiller::PageFiller(QTextBrowser* browser, QTextDocument* page, QObject* parent)
    : QObject(parent)
    , browser_(browser)
    , page_(page)
{
    page_->setParent(this);
    turns_.setSingleShot(true);
    turns_.setInterval(0);
    connect(&turns_, &QTimer::timeout, this, &PageFiller::Turn);
}

void PageFiller::Start()
{
    auto* shown = new QTextDocument(browser_);
    shown->setUndoRedoEnabled(false);
    shown->setDefaultFont(page_->defaultFont());
    shown->setDefaultStyleSheet(page_->defaultStyleSheet());
    shown->setDocumentMargin(page_->documentMargin());
    shown->setBaseUrl(page_->baseUrl());
    shown->setMetaInformation(
        QTextDocument::DocumentUrl, page_->metaInformation(QTextDocument::DocumentUrl));
    shown->setMetaInformation(
        QTextDocument::DocumentTitle, page_->metaInformation(QTextDocument::DocumentTitle));

    // The browser deletes the blank document it began with; the pages before are ours.
    const QPointer<QTextDocument> before = browser_->document();
    browser_->setDocument(shown);
    if (before && before->parent() == browser_)
        before->deleteLater();

    end_ = QTextCursor(shown);
    next_ = page_->begin();
    first_ = true;
    Turn();
}

void PageFiller::Stop()
{
    turns_.stop();
    next_ = QTextBlock();
}

void PageFiller::Turn()
{
    QElapsedTimer clock;
    clock.start();
    while (next_.isValid() && clock.elapsed() < kTurnMilliseconds) {
        CopyBlock(next_);
        next_ = next_.next();
    }
    if (next_.isValid())
        turns_.start();
    else
        Q_EMIT Filled();
}

void PageFiller::CopyBlock(const QTextBlock& block)
{
    // One edit per paragraph: the browser lays it out (and opens its fonts) as it comes.
    end_.beginEditBlock();
    if (first_) {
        end_.setBlockFormat(block.blockFormat());
        end_.setBlockCharFormat(block.charFormat());
        first_ = false;
    } else {
        end_.insertBlock(block.blockFormat(), block.charFormat());
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        end_.insertText(fragment.text(), fragment.charFormat());
    }
    end_.endEditBlock();
}

} // namespace parvane
