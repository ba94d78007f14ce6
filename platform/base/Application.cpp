#include "platform/base/Application.h"

#include "platform/base/CodePage.h"
#include "platform/base/Events.h"

#include <QMessageBox>
#include <clocale>

TApplication* Application = nullptr;

namespace {
TApplication::ErrorReport errorReport;

// The idle event needs a dispatcher that announces "about to block" only when
// nothing is queued; Qt's plain Unix dispatcher does, the GLib one does not.
int& preferUnixDispatcher(int& argc)
{
    qputenv("QT_NO_GLIB", "1");
    return argc;
}
}  // namespace

TApplication::TApplication(int& argc, char** argv) : qt_(preferUnixDispatcher(argc), argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    mainForm_.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    // Byte strings follow the user's locale: its collation orders the tables
    // and its codeset is the code page of lyric files and names.
    std::setlocale(LC_ALL, "");
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->show();
    return qt_.exec();
}

void TApplication::ShowException(const std::string& message)
{
    if (errorReport) {
        errorReport(message);
        return;
    }
    QMessageBox::critical(mainForm_.get(), QApplication::applicationDisplayName(), FromSystemBytes(message));
}

void TApplication::SetErrorReport(ErrorReport report)
{
    errorReport = std::move(report);
}

void ReportError(const std::string& message)
{
    if (Application) {
        Application->ShowException(message);
    } else if (errorReport) {
        errorReport(message);
    } else {
        QMessageBox::critical(nullptr, QString(), FromSystemBytes(message));
    }
}

void RaiseEvent(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown error");
    }
}
