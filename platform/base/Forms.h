#pragma once
// The form: a main window whose create handler runs once it is fully built
// and whose close handler runs before it closes. Closing the main form ends
// the message loop.
#include "platform/base/Events.h"

#include <QMainWindow>
#include <memory>
#include <new>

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

// Builds a form the way the application creates its forms: `variable` names
// the form before its constructor runs (its components and create handler
// may refer to it), and the create handler runs once it is fully built.
template <class Form>
std::unique_ptr<Form> ConstructForm(Form*& variable)
{
    void* memory = ::operator new(sizeof(Form));
    variable = static_cast<Form*>(memory);
    try {
        new (memory) Form();
    } catch (...) {
        variable = nullptr;
        ::operator delete(memory);
        throw;
    }
    std::unique_ptr<Form> form(variable);
    form->DoCreate();
    return form;
}
