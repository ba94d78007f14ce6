// The data grid on real widgets: rows and columns from the table, the
// current row both ways, options, double click, Ctrl+Delete, and the
// suspended updates.
#include "platform/data/DBGrid.h"
#include "platform/data/MemData.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QSignalSpy>
#include <QtTest>
#include <clocale>

namespace {

// Builds a shown grid over a sorted in-memory table so the tests drive real widgets; members are
// destroyed in reverse order, so the grid goes before the source and the table it reads.
struct Fixture {
    TdxMemData table{nullptr};
    TDataSource source{nullptr};
    TdxDBGrid grid;
    std::vector<std::string> scrolls;

    explicit Fixture(int records = 0)
    {
        // The third argument is the caption, which comes back as the grid's header text.
        table.AddStringField("FileName", 40, "檔案名稱", 28);
        table.AddStringField("FileLeng", 6, " 時 間", 9);
        table.AddStringField("FileName2", 120, "檔案路徑", 168);
        // Rows appear ordered by FileName with case ignored; columnsAndRows shows "apple", "Rain",
        // "Zoo".
        table.SetSortedField("FileName");
        table.Open();
        source.SetDataSet(&table);
        // In these tests the third flag decides visibility (RecId and FileLeng pass false and are
        // hidden), and the fourth marks the column read-only.
        grid.AddColumn("RecId", 26, false, false);
        grid.AddColumn("FileName", 144, true, true);
        grid.AddColumn("FileLeng", 38, false, true);
        grid.AddColumn("FileName2", 319, true, true);
        grid.SetDataSource(&source);
        grid.SetRowSelect(true);
        grid.resize(500, 200);
        grid.show();
        // Records are posted from the highest number down, so the posting order is the reverse of
        // the sorted order; Fixture(60) still shows song001 at row 0.
        for (int i = records; i > 0; --i)
            add(name(i));
        table.First();
        // Hooked last, so the fixture's own appends and First() leave scrolls empty; from then on
        // it records the current FileName each time AfterScroll fires.
        table.AfterScroll = [this](TdxMemData* t) { scrolls.push_back(t->FieldByName("FileName")->AsString()); };
    }
    static std::string name(int i)
    {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "song%03d", i);
        return buffer;
    }
    void add(const std::string& n)
    {
        table.Append();
        table.FieldByName("FileName")->SetAsString(n);
        table.FieldByName("FileName2")->SetAsString("/m/" + n + ".mp3");
        table.Post();
    }
    QString cell(int row, int column) const { return grid.model()->index(row, column).data().toString(); }
    // Column 1 is used because column 0 is hidden and has no area to click.
    QPoint rowCenter(int row) const { return grid.visualRect(grid.model()->index(row, 1)).center(); }
};

// The tooltip that pointing at a cell brings up, or "" for none.
QString tooltipAt(QAbstractItemView& view, const QModelIndex& index)
{
    // Hides any leftover tooltip and waits for it to fade, so an old tooltip with the same text
    // cannot pass for a new one; the returned text flags a tooltip that never goes away.
    QToolTip::hideText();   // it fades out a moment later
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
        return "(a tooltip stays up)";
    const QPoint at = view.visualRect(index).center();
    // Sends the help event straight to the viewport at the cell's centre, as a mouse resting there
    // would.
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class TestDBGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fixes the Qt default locale and the C locale so results do not depend on the machine's
        // locale settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        std::setlocale(LC_ALL, "C.UTF-8");
    }

    void columnsAndRows()
    {
        Fixture f;
        for (const char* n : {"Zoo", "apple", "Rain"})
            f.add(n);
        QAbstractItemModel* model = f.grid.model();
        QCOMPARE(model->columnCount(), 4);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("檔案名稱"));
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QString("檔案路徑"));
        QVERIFY(f.grid.isColumnHidden(0));
        QVERIFY(!f.grid.isColumnHidden(1));
        QVERIFY(f.grid.isColumnHidden(2));
        QCOMPARE(f.grid.columnWidth(1), 144);
        QCOMPARE(f.grid.columnWidth(3), 319);
        QCOMPARE(f.cell(0, 1), QString("apple"));
        QCOMPARE(f.cell(1, 1), QString("Rain"));
        QCOMPARE(f.cell(2, 3), QString("/m/Zoo.mp3"));
        // RecId counts in posting order: "Zoo", posted first, has RecId 1 even though it sorts
        // last at row 2.
        QCOMPARE(f.cell(2, 0), QString("1"));   // RecId in posting order
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(f.grid.Columns(1)->ReadOnly());
        QVERIFY(!f.grid.Columns(0)->Visible());
    }

    void currentRowFollowsTable()
    {
        Fixture f(60);
        QCOMPARE(f.grid.currentIndex().row(), 0);
        // Moving the table moves the grid: song055 is 55th in sorted order, so it sits at row 54,
        // and the selection covers all four columns, hidden ones included.
        QVERIFY(f.table.Locate("FileName", Fixture::name(55)));
        QCOMPARE(f.grid.currentIndex().row(), 54);
        // Scrolled into view.
        QVERIFY(f.grid.viewport()->rect().intersects(f.grid.visualRect(f.grid.currentIndex())));
        // The whole row is highlighted.
        QCOMPARE(f.grid.selectionModel()->selectedIndexes().size(), 4);
        // Prior steps the table back one record, and the grid's current row follows to 53.
        f.table.Prior();
        QCOMPARE(f.grid.currentIndex().row(), 53);
    }

    void clickMovesCursor()
    {
        Fixture f(5);
        // Row 2 holds the third record in sorted order, so the table lands on RecNo 3, which
        // counts from 1, and AfterScroll fires once.
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.rowCenter(2));
        QCOMPARE(f.table.RecNo(), 3);
        QCOMPARE(f.scrolls, std::vector<std::string>{Fixture::name(3)});
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.rowCenter(2));   // same row: no move
        QCOMPARE(f.scrolls.size(), size_t(1));
        // Keyboard moves go through the table too: Down moves it to RecNo 4.
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.table.RecNo(), 4);
        QCOMPARE(f.scrolls.back(), Fixture::name(4));
    }

    void lyricGridOptions()
    {
        TdxMemData table(nullptr);
        table.AddStringField("ID", 12, "ID", 12);
        table.AddStringField("Desc", 120, "Desc", 120);
        table.SetSortedField("ID");
        table.Open();
        TDataSource source(nullptr);
        source.SetDataSet(&table);
        TdxDBGrid grid;
        // RecId and ID are hidden and given no width, so Desc, at width 500, is the only column
        // shown.
        grid.AddColumn("RecId", 0, false, false);
        grid.AddColumn("ID", 0, false, false);
        grid.AddColumn("Desc", 500, true, false);
        grid.SetDataSource(&source);
        grid.SetShowHeader(false);
        grid.SetShowGrid(false);
        grid.show();
        QVERIFY(!grid.ShowHeader());
        QVERIFY(grid.horizontalHeader()->isHidden());
        QVERIFY(!grid.showGrid());
        QCOMPARE(grid.columnWidth(2), 500);
        // Posted as "00:20" and then "00:10"; sorting by ID puts "00:10" at row 0.
        for (const char* id : {"00:20", "00:10"}) {
            table.Append();
            table.FieldByName("ID")->SetAsString(id);
            table.FieldByName("Desc")->SetAsString(std::string("line ") + id);
            table.Post();
        }
        table.First();
        QCOMPARE(grid.currentIndex().row(), 0);
        QCOMPARE(grid.currentIndex().column(), 2);   // the one shown cell
        // Without row selection only the current cell is selected, so there is one index rather
        // than three.
        QCOMPARE(grid.selectionModel()->selectedIndexes().size(), 1);
        QCOMPARE(grid.currentIndex().data().toString(), QString("line 00:10"));
    }

    // Pointing at a cell shows its text while the grid shows hints, and
    // nothing once they are switched off.
    void hints()
    {
        Fixture f(3);
        QVERIFY(f.grid.ShowHint());
        const QModelIndex cell = f.grid.model()->index(1, 3);
        // Row 1 of the sorted table is song002, and column 3 holds its path.
        QCOMPARE(tooltipAt(f.grid, cell), QString("/m/song002.mp3"));
        f.grid.SetShowHint(false);
        QVERIFY(!f.grid.ShowHint());
        QCOMPARE(tooltipAt(f.grid, cell), QString());
        QCOMPARE(cell.data().toString(), QString("/m/song002.mp3"));   // the cell still shows it
        f.grid.SetShowHint(true);
        QCOMPARE(tooltipAt(f.grid, cell), QString("/m/song002.mp3"));
    }

    void doubleClick()
    {
        Fixture f(3);
        QObject* sender = nullptr;
        int calls = 0;
        // The handler receives the grid as its sender, and the double click also moves the table
        // to the record under the pointer: RecNo 2 for row 1.
        f.grid.OnDblClick = [&](TObject* s) {
            sender = s;
            ++calls;
        };
        QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.rowCenter(1));
        QCOMPARE(calls, 1);
        QCOMPARE(sender, &f.grid);
        QCOMPARE(f.table.RecNo(), 2);
    }

    void ctrlDelete_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK deletes") << true;
        QTest::newRow("Cancel keeps") << false;
    }
    void ctrlDelete()
    {
        QFETCH(bool, ok);
        Fixture f(3);
        // The table moves from song001 to song002 at row 1, and scrolls is cleared so only the
        // delete's own move is counted.
        f.table.Next();
        f.scrolls.clear();
        QStringList asked;
        f.grid.ConfirmDelete = [&](const QString& q) {
            asked << q;
            return ok;
        };
        QTest::keyClick(&f.grid, Qt::Key_Delete);   // without Ctrl: nothing
        QCOMPARE(asked.size(), 0);
        QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(asked, QStringList{"Delete record?"});
        QCOMPARE(f.table.RecordCount(), ok ? 2 : 3);
        QCOMPARE(f.grid.model()->rowCount(), ok ? 2 : 3);
        if (ok) {
            // After song002 is deleted the table moves on to song003, which now sits at row 1; on
            // Cancel the table does not move at all.
            QCOMPARE(f.scrolls, std::vector<std::string>{Fixture::name(3)});
            QCOMPARE(f.grid.currentIndex().row(), 1);
        } else {
            QVERIFY(f.scrolls.empty());
        }
    }

    void ctrlDeleteOnEmptyAsksNothing()
    {
        Fixture f;
        bool asked = false;
        // Returns true when called, so a prompt on an empty table would also let a delete go
        // ahead.
        f.grid.ConfirmDelete = [&](const QString&) { return asked = true; };
        QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(!asked);
    }

    // While controls are disabled the grid keeps what it showed; the enable
    // updates it once.
    void disabledControls()
    {
        Fixture f(2);
        QSignalSpy resets(f.grid.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(f.grid.model(), &QAbstractItemModel::rowsInserted);
        // Close and Open empty the table; resets is cleared so only resets after the disable are
        // counted.
        f.table.Close();
        f.table.Open();
        QCOMPARE(f.grid.model()->rowCount(), 0);
        resets.clear();
        // Disables nest: two calls need two EnableControls before the grid refreshes.
        f.table.DisableControls();
        f.table.DisableControls();
        for (int i = 1; i <= 5; ++i)
            f.add("x" + std::to_string(i));
        f.table.First();
        QCOMPARE(f.grid.model()->rowCount(), 0);
        QCOMPARE(f.cell(0, 1), QString());
        f.table.EnableControls();
        QCOMPARE(f.grid.model()->rowCount(), 0);   // still inside the outer pair
        QCOMPARE(resets.size(), 0);
        f.table.EnableControls();
        // The outer enable refreshes the grid with exactly one model reset and no row-by-row
        // inserts, and sets the current row where First() left the table.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserts.size(), 0);
        QCOMPARE(f.grid.model()->rowCount(), 5);
        QCOMPARE(f.grid.currentIndex().row(), 0);
        f.table.EnableControls();   // unbalanced: nothing happens
        QCOMPARE(resets.size(), 1);
    }

    // A listing with the grid attached inserts rows one by one; the model is
    // never reset per record.
    void attachedListingInsertsRows()
    {
        Fixture f;
        QSignalSpy resets(f.grid.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(f.grid.model(), &QAbstractItemModel::rowsInserted);
        for (const char* n : {"c", "a", "b"})
            f.add(n);
        QCOMPARE(resets.size(), 0);
        // Each posted record gives one rowsInserted, and sorting still places "a", posted second,
        // at row 0.
        QCOMPARE(inserts.size(), 3);
        QCOMPARE(f.cell(0, 1), QString("a"));
        // The grid catches up with the posted record once events run.
        QTRY_COMPARE(f.grid.currentIndex().row(), 1);   // "b"
        // A move before that wins over the waiting follow.
        f.add("d");
        // First() moves the grid at once, and the follow queued by posting "d" must not pull it
        // back when events run.
        f.table.First();
        QCOMPARE(f.grid.currentIndex().row(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(f.grid.currentIndex().row(), 0);
    }

    void dataSourceChangesAndGoesAway()
    {
        Fixture f(3);
        TdxMemData other(nullptr);
        other.AddStringField("FileName", 40, "Other", 10);
        other.Open();
        // Switching the source to another open dataset rebuilds the model from that dataset's rows
        // and field caption.
        f.source.SetDataSet(&other);
        QCOMPARE(f.grid.model()->rowCount(), 0);
        QCOMPARE(f.grid.model()->headerData(1, Qt::Horizontal).toString(), QString("Other"));
        f.source.SetDataSet(&f.table);
        QCOMPARE(f.grid.model()->rowCount(), 3);
        // The dataset is deleted while the source still holds it; the grid is then expected to
        // show no rows, and the repaint draws it in that state.
        auto* doomed = new TdxMemData(nullptr);
        doomed->Open();
        f.source.SetDataSet(doomed);
        delete doomed;
        QCOMPARE(f.grid.model()->rowCount(), 0);
        f.grid.repaint();
    }
};

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
