#pragma once
// Finding words in the help pages.

#include <QString>
#include <vector>

namespace parvane {

struct HelpPage {
    QString path; // the page's file
    QString title; // its <title>, or the file name when it has none
};

// The pages (*.html) of the folder whose text holds every word of the query, without regard to
// case, ordered by title. The search page itself is left out; an empty query finds nothing.
std::vector<HelpPage> SearchHelpPages(const QString& folder, const QString& query);

} // namespace parvane
