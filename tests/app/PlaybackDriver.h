#pragma once
// Drives the real window the way a user does: lists a folder by clicking it
// in the folder tree, clicks and double-clicks playlist rows, works the seek
// slider with the mouse, and waits on the real loop for what the idle pass
// and the ticks bring.
#include "tests/app/WindowFixture.h"
#include "app/SongText.h"
#include "platform/base/CodePage.h"
#include "platform/data/DBGrid.h"
#include "platform/docking/DockingAutoHide.h"
#include "platform/docking/DockingSites.h"
#include "platform/data/MemData.h"
#include "platform/data/ShellTreeView.h"
#include "tests/fixtures/Mp3Fixtures.h"
#include "tests/fixtures/FolderTreeDriving.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QEvent>
#include <QFileInfo>
#include <QStyle>
#include <QTest>
#include <functional>

namespace playback {

// Calls `painted` with each watched widget as it is painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<void(QWidget*)> painted) : painted_(std::move(painted)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted_(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> painted_;
};

// Runs the real loop until `done` holds when the loop is about to wait, that
// is right after an idle pass. It adds no wake-up of its own: only the
// program's timer, notices and repaints bring the next look. True when `done`
// held before the time ran out.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    bool held = false;
    // Connected after the window's idle event, so it looks after the pass.
    const auto look = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                       &loop, [&] {
                                           if (!held && done()) {
                                               held = true;
                                               loop.quit();
                                           }
                                       });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(look);
    return held;
}

// Slides the folder panel out from its tab and clicks the folder: the
// window's own click handler lists it.
inline bool ListFolder(TfrmMain& w, const QString& folder)
{
    if (TdxAutoHideTab* tab = w.dsHost->AutoHideStrip()->TabOf(w.dpnlExplorer))
        QTest::mouseClick(tab, Qt::LeftButton);
    TShellTreeView& tree = *w.ShellTreeView1;
    const std::string path = QFileInfo(folder).canonicalFilePath().toStdString();
    const QModelIndex node = FolderNode(tree, path);
    if (!node.isValid())
        return false;
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, FolderClickPoint(tree, node));
    return tree.Path() == path;
}

inline QPoint RowCentre(TdxDBGrid& grid, int row)
{
    int column = 0;
    while (grid.isColumnHidden(column))
        ++column;
    const QModelIndex index = grid.model()->index(row, column);
    grid.scrollTo(index);
    return grid.visualRect(index).center();
}

// A single click on a playlist row makes it the current record.
inline void ClickRow(TfrmMain& w, int row)
{
    QTest::mouseClick(w.dxDBGrid1->viewport(), Qt::LeftButton, {}, RowCentre(*w.dxDBGrid1, row));
}

inline void DoubleClickRow(TfrmMain& w, int row)
{
    const QPoint at = RowCentre(*w.dxDBGrid1, row);
    QTest::mouseClick(w.dxDBGrid1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.dxDBGrid1->viewport(), Qt::LeftButton, {}, at);
}

// Where on the slider the thumb's centre stands for `value`.
inline QPoint SliderPoint(TTrackBar& slider, int value)
{
    const int handle = slider.style()->pixelMetric(QStyle::PM_SliderLength, nullptr, &slider);
    const int x = QStyle::sliderPositionFromValue(slider.Min(), slider.Max(), value, slider.width() - handle) +
                  handle / 2;
    return {x, slider.height() / 2};
}

inline std::string Text(const char* utf8)
{
    return SystemText(utf8);
}

// The current record's field of a table, "" when it has none.
inline std::string Current(TdxMemData& table, const char* field)
{
    return table.RecordCount() > 0 ? table.FieldByName(field)->AsString() : std::string();
}

inline bool WriteText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace playback
