#include "platform/base/Forms.h"

#include <QCloseEvent>
#include <QCoreApplication>

TForm::TForm(QWidget* parent) : QMainWindow(parent) {}

void TForm::DoCreate()
{
    if (OnCreate)
        RaiseEvent([this] { OnCreate(this); });
}

void TForm::closeEvent(QCloseEvent* event)
{
    // The main form's default action ends the application; an error in the
    // handler keeps the window open, as nothing after it may run.
    TCloseAction action = TCloseAction::caFree;
    bool failed = false;
    if (OnClose) {
        try {
            OnClose(this, action);
        } catch (const std::exception& e) {
            failed = true;
            ReportError(e.what());
        } catch (...) {
            failed = true;   // nothing may escape into Qt's event dispatch
            ReportError("Unknown error");
        }
    }
    if (failed || action == TCloseAction::caNone) {
        event->ignore();
        return;
    }
    event->accept();
    if (!parentWidget())
        QCoreApplication::quit();
}
