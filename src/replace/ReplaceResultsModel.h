#pragma once
// The rows of one find and replace run: the file's path and its result text, as the engine
// reported them (UTF-8 bytes, kept unchanged for the report).
//
// Rows and results arrive far faster than a view can repaint them, so they are gathered and
// announced to the view in batches by Publish(); until then the view keeps showing the rows it
// was told about.

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace parvane {

class ReplaceResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileColumn = 0, ResultColumn = 1 };

    struct Row {
        std::string path;
        std::string result;
        bool withoutMatch = false; // the file's result is known and it holds no match
    };

    // Whether a row's file is known to hold no match (data of every column under this role).
    static constexpr int WithoutMatchRole = Qt::UserRole + 1;

    explicit ReplaceResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Removes every row at once.
    void Clear();
    QString Caption(int column) const;
    void SetCaption(int column, const QString& caption);

    // A new row with an empty result; shown at the next Publish().
    void Append(std::string path);
    // The result of the row with this index, counting from 1 in order of adding. An index
    // without a row is ignored and answers false.
    bool SetResult(int32_t index, std::string text, bool withoutMatch = false);
    // Tells the view about the rows and results gathered since the last call.
    void Publish();

    // Every row gathered so far, published or not.
    const std::vector<Row>& Rows() const { return rows_; }

private:
    std::vector<Row> rows_;
    int shown_ = 0; // rows the view has been told about
    int dirtyFirst_ = -1; // rows whose result changed since the last Publish (inclusive)
    int dirtyLast_ = -1;
    std::array<QString, 2> captions_;
};

} // namespace parvane
