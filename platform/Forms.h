#pragma once
// The form: a main window whose create handler runs once it is fully built
// and whose close handler runs before it closes. Closing the main form ends
// the message loop.
#include "platform/Events.h"

#include <QMainWindow>

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    // Runs OnCreate; an error there is reported and the form stays.
    void DoCreate();

protected:
    void closeEvent(QCloseEvent* event) override;
};
