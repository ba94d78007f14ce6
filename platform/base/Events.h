#pragma once
// Event types shared by the components, and the one place where an event
// handler's error is caught: every component raises its events through
// RaiseEvent, so an error ends that handler only and reaches the report.
#include <QObject>
#include <functional>
#include <string>

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = Qt::KeyboardModifiers;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// Runs one event handler dispatched by the message loop (a click, a tick, a
// scroll by the user); an error it raises goes to the application's error
// report instead of unwinding through Qt's event loop. An event set off by the
// program itself (a write of a slider's position) calls its handler directly,
// so that an error goes on to the code that made the write.
void RaiseEvent(const std::function<void()>& handler) noexcept;

// Reports an error the way the application does (its message box, or the
// report a test put in its place), also where no application object exists.
void ReportError(const std::string& message);

// Binds a member handler to an event, checked by the compiler:
//   btnPlay->OnClick = Bind(this, &TfrmMain::btnPlayClick);
template <class Form, class... Args>
auto Bind(Form* form, void (Form::*handler)(Args...))
{
    return [form, handler](Args... args) { (form->*handler)(std::forward<Args>(args)...); };
}
