#pragma once
// A grid that shows an in-memory table through a data source: one row per
// record in table order, its current row the table's current record.
#include "platform/base/Events.h"
#include "platform/data/MemData.h"

#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DBGridModel;

// One stored column: the field it shows, its width in pixels, whether it is
// shown, and whether it is read only. The header is the field's display label.
class TdxDBGridColumn {
public:
    TdxDBGridColumn(std::string fieldName, int width, bool visible, bool readOnly)
        : fieldName_(std::move(fieldName)), width_(width), visible_(visible), readOnly_(readOnly)
    {
    }
    std::string FieldName() const { return fieldName_; }
    int Width() const { return width_; }
    bool Visible() const { return visible_; }
    bool ReadOnly() const { return readOnly_; }

private:
    std::string fieldName_;
    int width_;
    bool visible_;
    bool readOnly_;
};

class TdxDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TdxDBGrid(QWidget* parent = nullptr);
    ~TdxDBGrid() override;

    // Columns in stored order. A width of 0 or less keeps the default width.
    TdxDBGridColumn* AddColumn(const std::string& fieldName, int width, bool visible, bool readOnly);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TdxDBGridColumn* Columns(int index) const { return columns_.at(static_cast<size_t>(index)).get(); }

    void SetDataSource(TDataSource* dataSource);
    TDataSource* DataSource() const { return dataSource_; }
    TdxMemData* DataSet() const;

    // Whole-row highlight of the current record, or its one cell.
    void SetRowSelect(bool rowSelect);
    bool RowSelect() const { return rowSelect_; }
    void SetShowHeader(bool show);
    bool ShowHeader() const;
    void SetShowGrid(bool show) { setShowGrid(show); }
    // Tooltips with the cell's text; on by default.
    void SetShowHint(bool show);
    bool ShowHint() const;

    TNotifyEvent OnDblClick;

    // Asked before Ctrl+Delete deletes the current record; true for OK.
    // The default is an OK/Cancel message box.
    std::function<bool(const QString& question)> ConfirmDelete;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void bindDataSet();
    void showCurrent(int row);
    void applyColumns();
    int firstShownColumn() const;

    std::vector<std::unique_ptr<TdxDBGridColumn>> columns_;
    QPointer<TDataSource> dataSource_;
    QPointer<TdxMemData> boundTable_;
    std::vector<QMetaObject::Connection> tableConnections_;
    DBGridModel* model_;
    bool rowSelect_ = false;
    bool following_ = false;   // set while the grid follows the table, so the move is not echoed back
    bool followLater_ = false;   // the next follow comes from a post
    bool followQueued_ = false;  // a follow waits for the event loop
};
