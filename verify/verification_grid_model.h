#pragma once
// The rows of the verification grid: texts, per-cell text colours and alignments. Row 0
// of the grid (the titles) lives in the header; data rows 1..N are the model's rows 0..N-1.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QVector>
#include <cstdint>
#include <vector>

class VerificationGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int statusColumn = 3;

    explicit VerificationGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Grid rows count the header row: row 0 is the titles, rows 1.. the data.
    int gridRowCount() const { return int(rows.size() + pending.size()) + 1; }
    void clearRows();
    void setColumns(int count);
    int appendRow();
    QString text(int gridRow, int column) const;
    void setText(int gridRow, int column, const QString& text);
    // Colours are the grid's own 0x00BBGGRR values.
    void setColour(int gridRow, int column, std::uint32_t bbggrr);
    bool hasColour(int gridRow, int column) const;
    QColor colour(int gridRow, int column) const;
    // 1 left, 2 centre, 3 right; always vertically centred.
    void setAlignment(int gridRow, int column, int mode);
    int alignment(int gridRow, int column) const;
    // A reason the row fails with, whatever is at its path: a broken archive's members that
    // could not be reached stand in one row of their own. Empty for a file's row.
    void setStandingFailure(int gridRow, const QString& reason);
    QString standingFailure(int gridRow) const;

    // Rows whose status cell is empty, kept as cells change, so a run asks in constant time.
    int emptyStatusCount() const { return emptyStatus; }
    // Bumped whenever the rows are cleared: late writes meant for older rows are dropped.
    std::uint64_t generation() const { return rowsGeneration; }

    // Rows appended between these two calls reach the view in one insertion, which keeps
    // loading tens of thousands of entries fast.
    void beginAppend();
    void endAppend();
    bool isAppending() const { return appending; }

    static QColor colourFromBgr(std::uint32_t bbggrr);

private:
    struct Row {
        QVector<QString> texts;
        QVector<std::uint32_t> colours; // 0xFF000000 marks "no colour of its own"
        QVector<std::uint8_t> aligns;
        QString standingFailure;
    };
    Row* rowAt(int gridRow);
    const Row* rowAt(int gridRow) const;
    Row makeRow() const;

    std::vector<Row> rows;
    std::vector<Row> pending; // appended inside beginAppend/endAppend, not yet shown
    bool appending = false;
    QVector<QString> titles;
    QVector<std::uint8_t> titleAligns;
    int columns = 0;
    int emptyStatus = 0;
    std::uint64_t rowsGeneration = 0;
};
