/*
 * Shows a TdxMemData table in a QTableView. DBGridModel reads each cell by looking up its column's
 * field name in the table, and its row count changes only in the begin/end pairs that the grid
 * calls from the table's insert, remove and reset signals. The grid binds to its data source's
 * table and follows the table's current record with showCurrent. It turns a user's move of the
 * current cell into MoveTo on the table. following_ marks the moves the grid makes itself, so they
 * are not sent back. After an insert the follow is queued to the event loop, so a burst of posts
 * is followed once.
 */
#include "platform/data/DBGrid.h"

#include "platform/base/CodePage.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>

// The table's records as rows and the grid's stored columns as columns. It
// keeps its own row count, changed only by the table's notices, so that the
// view never sees rows it was not told about while controls are disabled.
class DBGridModel : public QAbstractTableModel {
public:
    // Holds the grid's column vector by reference, so an added column counts at once in
    // columnCount; columnsChanged tells the view.
    DBGridModel(const std::vector<std::unique_ptr<TdxDBGridColumn>>& columns, QObject* parent)
        : QAbstractTableModel(parent), columns_(columns)
    {
    }

    void setTable(TdxMemData* table)
    {
        beginResetModel();
        table_ = table;
        // A snapshot: after this the count changes only through endReset, endInsert and endRemove.
        rows_ = table ? table->RecordCount() : 0;
        endResetModel();
    }
    void beginReset() { beginResetModel(); }
    void endReset()
    {
        rows_ = table_ ? table_->RecordCount() : 0;
        endResetModel();
    }
    void beginInsert(int row) { beginInsertRows({}, row, row); }
    void endInsert()
    {
        // Each insert notice adds exactly one row, matching the single-row beginInsertRows.
        ++rows_;
        endInsertRows();
    }
    void beginRemove(int row) { beginRemoveRows({}, row, row); }
    void endRemove()
    {
        --rows_;
        endRemoveRows();
    }
    void setShowHint(bool show) { showHint_ = show; }
    bool showHint() const { return showHint_; }
    void columnsChanged()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Tooltips give the cell's text as well, but only while showHint_ is set; every other role
        // is empty.
        if (!table_ || !index.isValid() || (role != Qt::DisplayRole && (role != Qt::ToolTipRole || !showHint_)))
            return {};
        const TField* field = fieldOf(index.column());
        if (!field)
            return {};
        return FromSystemBytes(table_->Value(index.row(), field->Index()));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        const TField* field = fieldOf(section);
        if (field)
            return FromSystemBytes(field->DisplayLabel());
        // Without a bound table, or when the table has no such field, the header falls back to the
        // column's stored field name.
        if (section >= 0 && section < columnCount())
            return FromSystemBytes(columns_[static_cast<size_t>(section)]->FieldName());
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // No editing in place: the tables are filled by the program only.
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    const TField* fieldOf(int column) const
    {
        if (!table_ || column < 0 || column >= columnCount())
            return nullptr;
        // Looked up by name on every call, so a field the table lacks gives an empty cell.
        return table_->FindField(columns_[static_cast<size_t>(column)]->FieldName());
    }

    const std::vector<std::unique_ptr<TdxDBGridColumn>>& columns_;
    QPointer<TdxMemData> table_;
    int rows_ = 0;
    bool showHint_ = true;
};

// model_ is declared after columns_, so the vector the model references is already constructed
// here.
TdxDBGrid::TdxDBGrid(QWidget* parent) : QTableView(parent), model_(new DBGridModel(columns_, this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    // Fixed row heights: no per-row size queries when thousands of rows arrive.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font's line height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    // Can be replaced, for example by a function that always returns true, which deletes without
    // asking.
    ConfirmDelete = [this](const QString& question) {
        return QMessageBox::question(this, QString(), question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
}

TdxDBGrid::~TdxDBGrid()
{
    // These connections call back into the grid through a captured this; cutting them keeps a
    // table that outlives the grid from reaching it.
    for (const auto& connection : tableConnections_)
        disconnect(connection);
}

TdxDBGridColumn* TdxDBGrid::AddColumn(const std::string& fieldName, int width, bool visible, bool readOnly)
{
    columns_.push_back(std::make_unique<TdxDBGridColumn>(fieldName, width, visible, readOnly));
    // The model reset drops the view's hidden columns, widths and current index, so every column
    // is applied again and the current record is shown again.
    model_->columnsChanged();
    applyColumns();
    if (boundTable_)
        showCurrent(boundTable_->RecNo() - 1);
    return columns_.back().get();
}

void TdxDBGrid::applyColumns()
{
    for (int i = 0; i < ColumnCount(); ++i) {
        const TdxDBGridColumn* column = Columns(i);
        setColumnHidden(i, !column->Visible());
        if (column->Width() > 0)
            setColumnWidth(i, column->Width());
    }
}

void TdxDBGrid::SetDataSource(TDataSource* dataSource)
{
    // Only the old source's links to this grid are cut.
    if (dataSource_)
        disconnect(dataSource_, nullptr, this, nullptr);
    dataSource_ = dataSource;
    if (dataSource_)
        connect(dataSource_, &TDataSource::dataSetChanged, this, &TdxDBGrid::bindDataSet);
    // Binds at once, also to no table when dataSource is null.
    bindDataSet();
}

TdxMemData* TdxDBGrid::DataSet() const
{
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

void TdxDBGrid::bindDataSet()
{
    // The previous table's links are dropped first, so its notices no longer reach the model.
    for (const auto& connection : tableConnections_)
        disconnect(connection);
    tableConnections_.clear();
    boundTable_ = DataSet();
    model_->setTable(boundTable_);
    if (!boundTable_)
        return;
    TdxMemData* table = boundTable_;
    DBGridModel* model = model_;
    // While the table changes its rows the view may move its own current
    // index; that is not a user's move, so it is not sent back to the table.
    tableConnections_ = {
        connect(table, &TdxMemData::rowAboutToBeInserted, model,
                [this, model](int row) {
                    // following_ is set before the model changes, because the view may move its
                    // current index during the change.
                    following_ = true;
                    model->beginInsert(row);
                }),
        connect(table, &TdxMemData::rowInserted, model,
                [this, model](int) {
                    model->endInsert();
                    following_ = false;
                    // Marks the currentChanged that follows this post to be followed later rather
                    // than at once.
                    followLater_ = true;
                }),
        connect(table, &TdxMemData::rowAboutToBeRemoved, model,
                [this, model](int row) {
                    following_ = true;
                    model->beginRemove(row);
                }),
        connect(table, &TdxMemData::rowRemoved, model,
                [this, model](int) {
                    model->endRemove();
                    following_ = false;
                }),
        connect(table, &TdxMemData::aboutToReset, model,
                [this, model] {
                    following_ = true;
                    model->beginReset();
                }),
        connect(table, &TdxMemData::reset, model,
                [this, model] {
                    model->endReset();
                    following_ = false;
                }),
        connect(table, &TdxMemData::currentChanged, this, &TdxDBGrid::showCurrent),
        connect(table, &QObject::destroyed, this,
                [this] {
                    // The model's QPointer clears itself, but setTable(nullptr) also resets its
                    // row count to 0.
                    boundTable_ = nullptr;
                    model_->setTable(nullptr);
                }),
    };
    // RecNo counts from 1: the first record gives row 0, and a RecNo of 0 gives -1, which clears
    // the selection.
    showCurrent(table->RecNo() - 1);
}

int TdxDBGrid::firstShownColumn() const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (Columns(i)->Visible())
            return i;
    // When no column is shown, column 0 still serves as the current cell.
    return 0;
}

// Follows the table's current record and brings it into view. After a post
// the follow waits for the event loop: a listing posts thousands of records,
// and each follow costs the view a pass over all its rows.
void TdxDBGrid::showCurrent(int row)
{
    if (followLater_) {
        followLater_ = false;
        // With 1000 posts in a row, each post's follow lands here but only the first queues a
        // call. That call runs once afterwards, reads RecNo at that time and ignores the row
        // passed in.
        if (!followQueued_) {
            followQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // A direct follow in between clears followQueued_, and this queued call then
                    // does nothing.
                    if (followQueued_ && boundTable_)
                        showCurrent(boundTable_->RecNo() - 1);
                    followQueued_ = false;
                },
                Qt::QueuedConnection);
        }
        return;
    }
    followQueued_ = false;
    // Saved and restored rather than cleared, as this may run inside a row change that has already
    // set following_.
    const bool wasFollowing = following_;
    following_ = true;
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = model_->index(row, firstShownColumn());
        // When the view is already on the row, the selection is left as it is and the view only
        // scrolls to it.
        if (currentIndex().row() != row) {
            const auto flags = QItemSelectionModel::ClearAndSelect |
                               (rowSelect_ ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
            selectionModel()->setCurrentIndex(index, flags);
        }
        scrollTo(index);
    }
    following_ = wasFollowing;
}

void TdxDBGrid::SetRowSelect(bool rowSelect)
{
    rowSelect_ = rowSelect;
    setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // The current cell is selected again so the highlight matches the new mode at once.
    const QModelIndex current = currentIndex();
    if (current.isValid())
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                              (rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
}

void TdxDBGrid::SetShowHeader(bool show)
{
    horizontalHeader()->setVisible(show);
}

void TdxDBGrid::SetShowHint(bool show)
{
    model_->setShowHint(show);
}

bool TdxDBGrid::ShowHint() const
{
    return model_->showHint();
}

bool TdxDBGrid::ShowHeader() const
{
    return !horizontalHeader()->isHidden();
}

// A move by mouse or keyboard moves the table's cursor, which fires its
// scroll event.
void TdxDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Nothing is sent for moves the grid makes itself, or when the table is already on that record
    // (RecNo is 1-based).
    if (following_ || !boundTable_ || !current.isValid() || current.row() == boundTable_->RecNo() - 1)
        return;
    TdxMemData* table = boundTable_;
    const int row = current.row();
    RaiseEvent([table, row] { table->MoveTo(row); });
}

void TdxDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        RaiseEvent([this] { OnDblClick(this); });
}

void TdxDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        // Accepted even when nothing is deleted, so the key does not go on to QTableView.
        event->accept();
        TdxMemData* table = boundTable_;
        // An inactive or empty table has nothing to delete.
        if (!table || !table->Active() || table->RecordCount() == 0)
            return;
        // With no ConfirmDelete set, the record is deleted without asking.
        if (ConfirmDelete && !ConfirmDelete(QStringLiteral("Delete record?")))
            return;
        RaiseEvent([table] { table->Delete(); });
        return;
    }
    QTableView::keyPressEvent(event);
}
