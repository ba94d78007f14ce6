#pragma once
// The application object: start-up, the form it creates, the message loop,
// the idle event, and the default error report.
#include "platform/base/Forms.h"

#include <QApplication>
#include <functional>
#include <memory>
#include <string>

class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();

    // Locale and code page set-up; run before any window exists.
    void Initialize();

    // Creates the main form (see ConstructForm); closing it ends Run.
    template <class Form>
    void CreateForm(Form*& variable)
    {
        mainForm_ = ConstructForm(variable);
    }

    // Shows the main form and runs the message loop until it is closed.
    int Run();

    // The default error report: a message box, unless a test replaced it.
    void ShowException(const std::string& message);
    using ErrorReport = std::function<void(const std::string& message)>;
    static void SetErrorReport(ErrorReport report);

private:
    QApplication qt_;
    std::unique_ptr<QWidget> mainForm_;
};

// The one application object, as the components reach it.
extern TApplication* Application;
